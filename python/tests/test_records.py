"""The package's record declarations and result codes against the C header,
and how a failing result code reaches the caller."""

import ctypes
import os
import shutil
import subprocess

import pytest

import veduz
from veduz import _library
from veduz import _native
from veduz import _records as rec
from veduz._results import ARRAY_COLUMNS
from conftest import SOURCE_DIR


# The helper's structures and constants under their C names.
BINDING_RECORDS = {"VeduzBindingFrame": _native.Frame, "VeduzBindingObject": _native.BindingObject}
BINDING_CONSTANTS = {
    "TLBR": _native.TLBR, "TLWH": _native.TLWH, "CXCYWH": _native.CXCYWH, "DETS": _native.DETS,
    "NUMBER_GIVEN": _native.NUMBER_GIVEN, "TAG_GIVEN": _native.TAG_GIVEN,
    "DET_COLUMNS": _native.DET_COLUMNS, "TRACK_COLUMNS": len(ARRAY_COLUMNS),
    "INVALID_CALL": _native.INVALID_CALL,
    "LABELS_BEYOND_32_BITS": _native.LABELS_BEYOND_32_BITS,
    "BOXES_NOT_FINITE": _native.BOXES_NOT_FINITE, "SCORES_NOT_FINITE": _native.SCORES_NOT_FINITE,
    "CLASSES_NOT_FINITE": _native.CLASSES_NOT_FINITE,
    "CLASSES_NOT_WHOLE": _native.CLASSES_NOT_WHOLE, "PROCESS_FAILED": _native.PROCESS_FAILED,
    "COUNT_BEYOND_INPUT": _native.COUNT_BEYOND_INPUT,
    "ROW_BEYOND_INPUT": _native.ROW_BEYOND_INPUT, "TAG_NOT_FINITE": _native.TAG_NOT_FINITE,
}


def _layout_program():
    """C source printing "name value" for every record's size, every field's
    offset and every result code, straight from the headers."""
    lines = ['#include <stdio.h>', '#include "MotAlgoInterface.h"', '#include "VeDuzBinding.h"',
             "int main(void) {"]
    records = {record.__name__: record for record in rec.RECORDS}
    for name, record in {**records, **BINDING_RECORDS}.items():
        lines.append('printf("%s %%zu\\n", sizeof(%s));' % (name, name))
        for field in record._fields_:
            lines.append('printf("%s.%s %%zu\\n", offsetof(%s, %s));' % (name, field[0], name,
                                                                         field[0]))
    for name in rec.RESULT_CODE_NAMES.values():
        lines.append('printf("%s %%d\\n", (int)%s);' % (name, name))
    for name in BINDING_CONSTANTS:
        lines.append('printf("VEDUZ_BINDING_%s %%d\\n", (int)VEDUZ_BINDING_%s);' % (name, name))
    for name in ("MOT_OBJECT_LIST_CAPACITY", "MOT_TRACKED_PER_CLASS", "MOT_KEYPOINT_BYTES",
                 "MOT_LABEL_HUMAN", "MOT_LABEL_CAT", "MOT_LABEL_DOG"):
        lines.append('printf("%s %%d\\n", (int)%s);' % (name, name))
    lines.append("return 0; }")
    return "\n".join(lines)


@pytest.fixture(scope="module")
def header_values(tmp_path_factory):
    compiler = os.environ.get("CC") or shutil.which("cc") or shutil.which("gcc")
    if compiler is None:
        pytest.skip("no C compiler to read the header with")
    work = tmp_path_factory.mktemp("layout")
    (work / "layout.c").write_text(_layout_program())
    subprocess.run([compiler, "-std=c11", "-I", str(SOURCE_DIR / "include"), "-I",
                    str(SOURCE_DIR / "python" / "native"), "-o",
                    str(work / "layout"), str(work / "layout.c")], check=True)
    output = subprocess.run([str(work / "layout")], check=True, stdout=subprocess.PIPE,
                            text=True).stdout
    return {name: int(value) for name, value in (line.split() for line in output.splitlines())}


@pytest.mark.parametrize("name, record", [(record.__name__, record) for record in rec.RECORDS] +
                         list(BINDING_RECORDS.items()))
def test_records_match_the_c_header_field_by_field(header_values, name, record):
    assert ctypes.sizeof(record) == header_values[name], name
    for field in record._fields_:
        key = "%s.%s" % (name, field[0])
        assert getattr(record, field[0]).offset == header_values[key], key


def test_the_helpers_forms_and_statuses_match_its_header(header_values):
    for name, value in BINDING_CONSTANTS.items():
        assert value == header_values["VEDUZ_BINDING_" + name], name


def test_result_codes_and_limits_match_the_c_header(header_values):
    for code, name in rec.RESULT_CODE_NAMES.items():
        assert code == header_values[name], name
    assert rec.OBJECT_LIST_CAPACITY == header_values["MOT_OBJECT_LIST_CAPACITY"]
    assert rec.TRACKED_PER_CLASS == header_values["MOT_TRACKED_PER_CLASS"]
    assert rec.KEYPOINT_BYTES == header_values["MOT_KEYPOINT_BYTES"]
    assert (rec.LABEL_HUMAN, rec.LABEL_CAT, rec.LABEL_DOG) == (
        header_values["MOT_LABEL_HUMAN"], header_values["MOT_LABEL_CAT"],
        header_values["MOT_LABEL_DOG"])


@pytest.mark.parametrize("code, text", [
    (-(2**31) + 7, "MotAlgoProcess returned RC_InvalidArgument (0x80000007)"),
    (-(2**31) + 0xE, "MotAlgoProcess returned RC_InitFailed (0x8000000E)"),
    (1, "MotAlgoProcess returned RC_NG (0x00000001)"),
    (-1, "MotAlgoProcess returned unnamed result code -1 (0xFFFFFFFF)"),
    (-(2**31) + 0xB, "MotAlgoProcess returned unnamed result code -2147483637 (0x8000000B)"),
])
def test_a_result_code_other_than_ok_raises_naming_it(code, text):
    with pytest.raises(veduz.MotError) as raised:
        _library.check("MotAlgoProcess", code)
    assert str(raised.value) == text
    assert raised.value.code == code


def test_a_call_the_library_refuses_raises_its_code():
    library = _library.load()
    param = rec.MotProcessParam()
    code = library.process(None, ctypes.addressof(param), ctypes.sizeof(param))
    with pytest.raises(veduz.MotError, match="RC_InvalidArgument"):
        _library.check("MotAlgoProcess", code)

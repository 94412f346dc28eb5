"""The host records of MotAlgoInterface.h, declared once as packed ctypes
structures, and the result codes the exported functions return.

Everything else in the package takes sizes and offsets from these
declarations; a test compares them with the C header field by field.
"""

import ctypes
from typing import Dict

OBJECT_LIST_CAPACITY = 60
TRACKED_PER_CLASS = 15
KEYPOINT_BYTES = 168
# The largest image side, in pixels, as veduz-replay limits it.
MAX_IMAGE_SIDE = 8192

LABEL_HUMAN = 1
LABEL_CAT = 2
LABEL_DOG = 3
TRACKED_LABELS = (LABEL_HUMAN, LABEL_CAT, LABEL_DOG)
CLASS_NAMES = {LABEL_HUMAN: "human", LABEL_CAT: "cat", LABEL_DOG: "dog"}


class MotPoint(ctypes.LittleEndianStructure):
    _pack_ = 1
    _fields_ = [("x", ctypes.c_int32), ("y", ctypes.c_int32), ("score", ctypes.c_float)]


class MotObjectInfo(ctypes.LittleEndianStructure):
    _pack_ = 1
    _fields_ = [
        ("left", ctypes.c_int32),
        ("top", ctypes.c_int32),
        ("right", ctypes.c_int32),
        ("bottom", ctypes.c_int32),
        ("conf", ctypes.c_float),
        ("label", ctypes.c_int32),
        ("id", ctypes.c_int32),
        ("mass", MotPoint),
        ("headCenter", MotPoint),
        ("kypts", ctypes.c_uint8 * KEYPOINT_BYTES),
        ("extra", ctypes.c_uint8),
    ]


class MotObjectList(ctypes.LittleEndianStructure):
    _pack_ = 1
    _fields_ = [
        ("count", ctypes.c_int32),
        ("objs", MotObjectInfo * OBJECT_LIST_CAPACITY),
        ("reserved", ctypes.c_uint8 * 16),
    ]


class MotImage(ctypes.LittleEndianStructure):
    _pack_ = 1
    _fields_ = [
        ("pixelData", ctypes.c_void_p),
        ("reserved0", ctypes.c_uint8 * 16),
        ("width", ctypes.c_int32),
        ("height", ctypes.c_int32),
        ("reserved1", ctypes.c_uint8 * 16),
    ]


class MotInitParam(ctypes.LittleEndianStructure):
    _pack_ = 1
    _fields_ = [("reservedArea", ctypes.c_void_p), ("reserved", ctypes.c_uint8 * 56)]


class MotProcessParam(ctypes.LittleEndianStructure):
    _pack_ = 1
    _fields_ = [
        ("frameNumber", ctypes.c_uint64),
        ("frameTag", ctypes.c_uint64),
        ("ibuf", ctypes.POINTER(MotImage)),
        ("frameExtra", ctypes.c_int32),
        ("objects", ctypes.POINTER(MotObjectList)),
        ("reserved", ctypes.c_uint8 * 20),
    ]


RECORDS = (MotPoint, MotObjectInfo, MotObjectList, MotImage, MotInitParam, MotProcessParam)

# The leading 13 four-byte fields of MotObjectInfo (box, conf, label, id,
# mass, head centre), in order; the binding fills and reads them as one block.
OBJECT_WORD_FIELDS = 13
OBJECT_WORDS_BYTES = MotObjectInfo.kypts.offset
OBJECTS_OFFSET = MotObjectList.objs.offset
OBJECT_SIZE = ctypes.sizeof(MotObjectInfo)

RC_OK = 0
RC_NG = 1


def _failure(n: int) -> int:
    return -(2**31) + n


RESULT_CODE_NAMES: Dict[int, str] = {
    RC_OK: "RC_OK",
    RC_NG: "RC_NG",
    _failure(0x0): "RC_Error",
    _failure(0x1): "RC_NoImplementation",
    _failure(0x2): "RC_NullPointer",
    _failure(0x3): "RC_OutOfMemory",
    _failure(0x4): "RC_NoEntity",
    _failure(0x5): "RC_NoInterface",
    _failure(0x6): "RC_Busy",
    _failure(0x7): "RC_InvalidArgument",
    _failure(0x8): "RC_IndexOutOfRange",
    _failure(0x9): "RC_OutOfTime",
    _failure(0xA): "RC_Retry",
    _failure(0xC): "RC_OpenFailed",
    _failure(0xD): "RC_RWFailed",
    _failure(0xE): "RC_InitFailed",
}


def result_code_text(code: int) -> str:
    """Name and hexadecimal value of a result code, e.g.
    "RC_InvalidArgument (0x80000007)"; unnamed codes show the value only."""
    value = "0x%08X" % (code & 0xFFFFFFFF)
    name = RESULT_CODE_NAMES.get(code)
    return "%s (%s)" % (name, value) if name else "unnamed result code %d (%s)" % (code, value)

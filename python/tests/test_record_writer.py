"""The records the binding hands the library, against two plain references,
byte for byte: one that builds each record field by field as the replay tool
does (exact rational rounding, C integer division), and the binding's former
pure-numpy path (numpy_reference). The records are taken from a tracker
whose MotAlgoProcess is replaced by one that keeps a copy of what it is
handed, so that they come from the whole production path."""

import math
import zlib
from fractions import Fraction

import numpy as np
import pytest

import numpy_reference
import veduz
from conftest import Recorder
from veduz import _records as rec

# Frames of other objects only are among the cases.
pytestmark = pytest.mark.filterwarnings("ignore:veduz.Tracker. no detection of the first frame")

COCO = {0: veduz.LABEL_HUMAN, 15: veduz.LABEL_CAT, 16: veduz.LABEL_DOG}


def lround(value: float) -> int:
    exact = Fraction(value)
    return int(math.floor(abs(exact) + Fraction(1, 2))) * (1 if exact >= 0 else -1)


def c_divide(numerator: int, divisor: int) -> int:
    quotient = abs(numerator) // divisor
    return quotient if numerator >= 0 else -quotient


def reference_record(box, score, label, image_size) -> bytes:
    """The first 52 bytes of the MotObjectInfo the replay tool builds."""
    width, height = image_size
    limits = (width, height, width, height)
    left, top, right, bottom = (lround(min(max(v, 0.0), limit)) for v, limit in zip(box, limits))
    info = rec.MotObjectInfo(left=left, top=top, right=right, bottom=bottom, conf=score,
                             label=label, id=-1)
    info.mass.x = left + c_divide(right - left, 2)
    info.mass.y = top + c_divide(bottom - top, 2)
    info.mass.score = score
    if label == rec.LABEL_HUMAN:
        info.headCenter.x = info.mass.x
        info.headCenter.y = top + c_divide(bottom - top, 8)
        info.headCenter.score = score
    return bytes(info)[:rec.OBJECT_WORDS_BYTES]


def handed_records(image_size, boxes, scores, labels, form="arrays", class_map=None,
                   **options) -> np.ndarray:
    """The object list's 60 x 221 bytes as a new tracker hands them to
    MotAlgoProcess, from update's three arrays or from update_array's N x 6
    array of the same values."""
    with veduz.Tracker(image_size=image_size, class_map=class_map) as tracker:
        recorder = Recorder(tracker)
        if form == "arrays":
            tracker.update(boxes, scores, labels, **options)
        else:
            dets = np.column_stack([np.asarray(boxes, dtype=np.float64).reshape(-1, 4), scores,
                                    labels])
            tracker.update_array(dets, **options)
    [records] = recorder.handed
    return records


def written_records(image_size, boxes, scores, labels, form="arrays", **options):
    """The records' leading words; each record's `extra` names its row."""
    records = handed_records(image_size, boxes, scores, labels, form, **options)
    n = len(scores)
    assert records[:n, -1].tolist() == list(range(n))
    assert not records[:n, rec.OBJECT_WORDS_BYTES:-1].any() and not records[n:].any()
    return [records[k, :rec.OBJECT_WORDS_BYTES].tobytes() for k in range(n)]


# Both forms of input, whatever the frame's size.
FORMS = pytest.mark.parametrize("form", ["arrays", "dets"])


EDGE_BOXES = [
    [10.5, 20.49, 30.5, 40.51],        # halves away from zero
    [0.49999999999999994, 1.5, 2.5, 3.5],
    [-5.0, -0.4, 30, 40],              # clipped at zero
    [600, 400, 700.6, 480.4],          # clipped at the image
    [50, 50, 49, 60],                  # invalid: right < left, odd extent
    [50, 60, 80, 51],                  # invalid: bottom < top
    [7, 7, 7, 7],
    [1e12, -1e12, 3e12, 1e300],
]


@FORMS
@pytest.mark.parametrize("labels", [[1] * 8, [1, 2, 3, 0, 1, 7, -4, 3], [2] * 8])
@pytest.mark.parametrize("count, image_size", [(48, (640, 480)), (60, (8192, 8192)), (1, None),
                                               (15, None)])
def test_records_match_the_reference_byte_for_byte(labels, count, image_size, form):
    rng = np.random.default_rng(count)
    boxes = np.concatenate([EDGE_BOXES, rng.uniform(-20, 700, size=(60, 4))])[:count]
    if image_size is None:
        # No image: only the 32-bit range limits the boxes.
        boxes[-1] = [2**31 - 0.5, 2**31 - 1.5, 2**31 + 0.5, 2**31 - 0.51]
    labels = np.resize(labels, count)
    scores = rng.uniform(-1, 1, size=count)
    written = written_records(image_size, boxes, scores, labels, form)
    limits = image_size or (2**31 - 1, 2**31 - 1)
    for k, record in enumerate(written):
        assert record == reference_record(boxes[k], np.float32(scores[k]), int(labels[k]),
                                          limits), "row %d: %s" % (k, boxes[k])


# Values where rounding, clipping, float32 and the formats' arithmetic have
# edges: halves, the double just below a half, signed zeros, the smallest
# subnormal, the 32-bit limits, numbers beyond every image.
EDGE_VALUES = [0.5, 1.5, -0.5, 0.49999999999999994, 2.5000000000000004, -0.0, 0.0, 5e-324,
               -5e-324, 639.5, 640.4999999999999, 480.5, 8191.5, 2**31 - 1.5, 2**31 - 0.5,
               2**31, 2**52 + 1, -(2**31), 1e300, -1e300]
# The largest float32, and the largest double that still rounds to it.
FLOAT32_MAX = float(np.finfo(np.float32).max)
EDGE_SCORES = [0.9, -0.0, 1e-46, FLOAT32_MAX, -FLOAT32_MAX, float(np.nextafter(float.fromhex("0x1.ffffffp127"), 0)),
               5e-324, 1.0, 0.30000000000000004]
# With COCO's map, 17 is the table's last entry and 18 the first beyond it.
LABEL_VALUES = [-(2**31), -1, 0, 1, 2, 3, 4, 15, 16, 17, 18, 2**31 - 1]


def edge_frame(seed: int, n: int, label_values=LABEL_VALUES):
    """n detections whose numbers are drawn from the edges and from a wide
    random spread."""
    rng = np.random.default_rng(seed)
    spread = rng.uniform(-50, 9000, size=(n, 4)) * rng.choice([1, 0.5, 1e-3, 1e6], size=(n, 4))
    boxes = np.where(rng.random((n, 4)) < 0.5, rng.choice(EDGE_VALUES, size=(n, 4)), spread)
    scores = np.where(rng.random(n) < 0.5, rng.choice(EDGE_SCORES, size=n),
                      rng.uniform(-1, 2, size=n))
    labels = rng.choice(label_values, size=n)
    return boxes, scores, labels


# (form, box dtype, score dtype, label dtype): the arrays' own types reach
# the records through numpy's casts as they did through the numpy path.
DTYPE_CASES = [
    ("tlbr", "f8", "f8", "i8"),
    ("tlwh", "f8", "f8", "i4"),
    ("cxcywh", "f8", "f4", "i8"),
    ("tlbr", "f4", "f4", "i2"),
    ("tlwh", "i8", "f8", "u8"),
    ("cxcywh", "i4", "i4", "u1"),
    ("dets", "f8", "f8", "f8"),
    ("dets", "f4", "f4", "f4"),
    ("dets", "i8", "i8", "i8"),
]


def cast_frame(form, boxes, scores, labels, box_type, score_type, label_type):
    """The frame in the given dtypes, its values kept within what each type
    holds (and cls within its magnitude below 2**31, as float32 too)."""
    if label_type == "f4":
        labels = np.clip(labels, -(2**24), 2**24)
    elif form == "dets":
        labels = np.clip(labels, -(2**31) + 1, 2**31 - 1)
    else:
        info = np.iinfo(label_type)
        labels = np.clip(labels, max(info.min, -(2**31)), min(info.max, 2**31 - 1))
    if np.dtype(box_type).kind in "iu":
        boxes = np.clip(boxes, -(2**31), 2**31 - 1)
    elif box_type == "f4":
        boxes = np.clip(boxes, -FLOAT32_MAX, FLOAT32_MAX)
    if np.dtype(score_type).kind in "iu":
        scores = np.round(np.clip(scores, -5, 5) * 3)
    return (boxes.astype(box_type), scores.astype(score_type), labels.astype(label_type))


def reference_list(image_size, form, boxes, scores, labels, class_map) -> np.ndarray:
    """The object list as the numpy path wrote it, from the same arrays."""
    records = np.zeros((rec.OBJECT_LIST_CAPACITY, rec.OBJECT_SIZE), dtype=np.uint8)
    if form == "dets":
        # update_array's path read every column as float64 first.
        boxes, scores, labels = (np.asarray(a, dtype=np.float64) for a in (boxes, scores, labels))
    if class_map is not None:
        labels = numpy_reference.mapped_labels(veduz._classes.ClassMap(class_map).table, labels)
    numpy_reference.write_records(records, image_size, boxes, scores, labels,
                                  "tlbr" if form == "dets" else form)
    return records


@pytest.mark.filterwarnings("ignore:overflow encountered")
@pytest.mark.parametrize("form, box_type, score_type, label_type", DTYPE_CASES)
@pytest.mark.parametrize("image_size", [None, (640, 480), (8192, 8192), (1, 1)])
@pytest.mark.parametrize("class_map", [None, COCO], ids=["labels", "class_map"])
@pytest.mark.parametrize("n", [0, 1, 15, 45, 60])
def test_records_match_the_numpy_path_byte_for_byte(form, box_type, score_type, label_type,
                                                     image_size, class_map, n):
    seed = zlib.crc32(repr((form, box_type, score_type, label_type, image_size, n)).encode())
    boxes, scores, labels = cast_frame(form, *edge_frame(seed, n), box_type, score_type,
                                       label_type)
    if form == "dets":
        dets = np.column_stack([boxes, scores, labels]) if n else np.zeros((0, 6), box_type)
        with veduz.Tracker(image_size=image_size, class_map=class_map) as tracker:
            recorder = Recorder(tracker)
            tracker.update_array(dets)
        [handed] = recorder.handed
    else:
        handed = handed_records(image_size, boxes, scores, labels, class_map=class_map,
                                box_format=form)
    expected = reference_list(image_size, form, boxes, scores, labels, class_map)
    assert handed.tobytes() == expected.tobytes()


@pytest.mark.parametrize("box_format, given, corners", [
    ("tlwh", [10.25, 20, 30.5, 40.5], [10.25, 20, 40.75, 60.5]),
    ("cxcywh", [50.5, 60, 21, 30.5], [40, 44.75, 61, 75.25]),
])
def test_other_box_formats_give_the_records_of_their_corners(box_format, given, corners):
    assert written_records((640, 480), [given], [0.5], [1], box_format=box_format) == \
        written_records((640, 480), [corners], [0.5], [1])


def test_given_centres_replace_the_computed_ones():
    [record] = written_records(None, [[10, 20, 50, 100]], [0.75], [1],
                               mass_centers=[[31.5, 40.4]], head_centers=[[29, 22, 0.25]])
    info = rec.MotObjectInfo.from_buffer_copy(record + bytes(rec.OBJECT_SIZE - len(record)))
    assert (info.mass.x, info.mass.y, info.mass.score) == (32, 40, 0.75)
    assert (info.headCenter.x, info.headCenter.y, info.headCenter.score) == (29, 22, 0.25)


def returned_keypoints(tracker, objects):
    # The returned records as the library left them in the tracker's list.
    return {int(obj["index"]): bytes(tracker._objects[k, rec.OBJECT_WORDS_BYTES:
                                                      rec.OBJECT_SIZE - 1])
            for k, obj in enumerate(objects)}


def test_keypoints_reach_the_library_and_do_not_linger(tracker):
    boxes = [[10, 10, 50, 90], [100, 10, 140, 90], [200, 10, 240, 90]]
    keypoints = np.arange(3 * 42, dtype="<f4").reshape(3, 14, 3)
    objects = tracker.update(boxes, [0.9] * 3, [1, 1, 2], keypoints=keypoints)
    carried = returned_keypoints(tracker, objects)
    assert carried[0] == keypoints[0].tobytes() and carried[1] == keypoints[1].tobytes()
    assert carried[2] == bytes(rec.KEYPOINT_BYTES)  # cats carry none
    later = tracker.update(boxes, [0.9] * 3, [1, 1, 2])
    assert set(returned_keypoints(tracker, later).values()) == {bytes(rec.KEYPOINT_BYTES)}


def test_the_frame_values_reach_the_process_record():
    with veduz.Tracker(frame_rate=30) as tracker:
        tracker.update([[10, 10, 50, 90]], [0.9], [1])
        first = (tracker._param.frameNumber, tracker._param.frameTag)
        tracker.update([[10, 10, 50, 90]], [0.9], [1], frame_number=90, frame_tag=5)
        given = (tracker._param.frameNumber, tracker._param.frameTag)
        tracker.update([[10, 10, 50, 90]], [0.9], [1])
        following = (tracker._param.frameNumber, tracker._param.frameTag)
    assert first == (1, 33333) and given == (90, 5) and following == (91, 3033333)


@pytest.mark.parametrize("frame_rate", [25, 30, 29.97, 1e-6, 1e-280])
@pytest.mark.parametrize("number", [0, 1, 2**53 + 1, 2**63, 2**64 - 1])
def test_a_frame_given_only_its_number_is_tagged_with_its_time(frame_rate, number):
    # The tag is the frame's time in microseconds, truncated, modulo 2**64.
    with veduz.Tracker(frame_rate=frame_rate) as tracker:
        tracker.update_array([[10, 10, 50, 90, 0.9, 1]], frame_number=number)
        tag = tracker._param.frameTag
        tracker.update_array([[10, 10, 50, 90, 0.9, 1]], frame_tag=7)
        following = tracker._param.frameNumber
    assert tag == int(number * (1e6 / frame_rate)) % 2**64
    assert following == (number + 1) % 2**64  # the count wraps as the host's does


@pytest.mark.parametrize("frame_rate, number, error, message", [
    (1e-300, 2**64 - 1, OverflowError, "infinity"),
    (5e-324, 0, ValueError, "NaN"),
])
def test_a_default_tag_beyond_every_number_is_refused(frame_rate, number, error, message,
                                                      ):
    with veduz.Tracker(frame_rate=frame_rate) as tracker:
        with pytest.raises(error, match=message):
            tracker.update([[10, 10, 50, 90]], [0.9], [1], frame_number=number)
        assert len(tracker.update([[10, 10, 50, 90]], [0.9], [1], frame_tag=1)) == 1


@pytest.mark.filterwarnings("ignore:overflow encountered")
@FORMS
@pytest.mark.parametrize("boxes, scores, message", [
    ([[np.nan, 0, 10, 10]], [0.5], "boxes must be finite"),
    ([[0, 0, 10, np.inf]], [0.5], "boxes must be finite"),
    ([[0, 0, 10, 10]], [1e300], "scores must be finite"),      # beyond float32
    ([[0, 0, 10, 10]], [np.nan], "scores must be finite"),
    ([[0, 0, 10, 10]], [3.4028235677973366e38], "scores must be finite"),  # rounds to inf
    ([[np.nan, 0, 10, 10]], [np.nan], "boxes must be finite"),  # boxes are named first
])
def test_values_that_are_not_finite_are_refused(boxes, scores, message, form):
    with pytest.raises(ValueError, match=message):
        written_records(None, boxes, scores, [1], form)


@pytest.mark.filterwarnings("ignore:overflow encountered")
@pytest.mark.parametrize("boxes, box_format", [
    ([[1e308, 0, 1e308, 10]], "tlwh"),        # right overflows
    ([[0, 1e308, 10, 1e308]], "tlwh"),        # bottom overflows
    ([[1.5e308, 0, 1e308, 10]], "cxcywh"),    # right overflows
    ([[-1.5e308, 0, 1e308, 10]], "cxcywh"),   # left overflows
])
def test_boxes_whose_corners_overflow_are_refused(boxes, box_format):
    with pytest.raises(ValueError, match="boxes must be finite"):
        written_records(None, boxes, [0.5], [1], box_format=box_format)


def shuffled_answer(seed):
    """A stand-in's answer: some of the records, reordered, with ids and
    confidences of its own, as the library returns them."""
    rng = np.random.default_rng(seed)

    def answer(tracker):
        n = tracker._list.count
        order = rng.permutation(n)[:max(n - 2, 0)]
        objects = tracker._objects
        objects[:len(order)] = objects[order].copy()
        words = np.ndarray((len(order), rec.OBJECT_WORD_FIELDS), dtype="<i4",
                           buffer=objects.reshape(-1), strides=(rec.OBJECT_SIZE, 4))
        words[:, 6] = rng.choice([-1, 1, 7, 2**31 - 1, -(2**31)], size=len(order))
        confs = np.array([0.5, -0.0, np.inf, 1e-45, np.nan], dtype="<f4")
        words[:, 4] = rng.choice(confs, size=len(order)).view("<i4")
        tracker._list.count = len(order)
        return rec.RC_OK

    return answer


@pytest.mark.parametrize("class_map", [None, COCO], ids=["labels", "class_map"])
@pytest.mark.parametrize("n", [0, 1, 3, 15, 60])
@FORMS
def test_results_match_the_numpy_paths_reading_byte_for_byte(n, class_map, form):
    boxes, scores, labels = edge_frame(n, n, label_values=[-1, 0, 1, 2, 3, 15, 16, 2**31 - 1])
    with veduz.Tracker(class_map=class_map) as tracker:
        recorder = Recorder(tracker, shuffled_answer(n))
        for _ in range(3):
            if form == "arrays":
                got = tracker.update(boxes, scores, labels)
                expected = numpy_reference.read_objects(
                    recorder.returned[-1], len(got), labels if class_map else None)
            else:
                dets = np.column_stack([boxes, scores, labels]) if n else np.zeros((0, 6))
                got = tracker.update_array(dets)
                expected = numpy_reference.read_tracks(recorder.returned[-1], len(got),
                                                       dets if class_map else None)
            assert len(got) == max(n - 2, 0)
            assert got.dtype == expected.dtype and got.tobytes() == expected.tobytes()

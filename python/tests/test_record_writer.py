"""The records the binding hands the library, against a plain reference that
builds each one field by field as the replay tool does (exact rational
rounding, C integer division), compared byte for byte."""

import math
from fractions import Fraction

import numpy as np
import pytest

import veduz
from veduz import _detections as det
from veduz import _records as rec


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


def written_records(image_size, boxes, scores, labels, form="arrays", **options):
    """The records' leading words as written from update's three arrays or
    from update_array's N x 6 array; each record's `extra` names its row."""
    records = np.zeros((rec.OBJECT_LIST_CAPACITY, rec.OBJECT_SIZE), dtype=np.uint8)
    writer = det.RecordWriter(image_size, records)
    if form == "arrays":
        n = writer.write(*det.frame_arrays(boxes, scores, labels), **options)
    else:
        dets = np.column_stack([np.asarray(boxes, dtype=np.float64).reshape(-1, 4), scores,
                                labels])
        n = writer.write_array(det.detection_array(dets))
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


@pytest.mark.filterwarnings("ignore:overflow encountered")
@pytest.mark.parametrize("boxes, scores, message", [
    ([[np.nan, 0, 10, 10]], [0.5], "boxes must be finite"),
    ([[0, 0, 10, np.inf]], [0.5], "boxes must be finite"),
    ([[1e308, 0, 1e308, 10]], [0.5], "boxes must be finite"),  # tlwh: right overflows
    ([[0, 0, 10, 10]], [1e300], "scores must be finite"),      # beyond float32
    ([[0, 0, 10, 10]], [np.nan], "scores must be finite"),
])
def test_values_that_are_not_finite_are_refused(boxes, scores, message):
    with pytest.raises(ValueError, match=message):
        written_records(None, boxes, scores, [1], box_format="tlwh")

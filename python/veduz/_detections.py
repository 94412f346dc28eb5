"""The detections' arrays checked for shape and dtype before the helper
(_native) checks their values and builds the records, and the carried data
that only some frames give: centres and keypoints."""

from typing import Tuple

import numpy as np

from . import _records as rec

INT32_MAX = 2**31 - 1
INT32_MIN = -(2**31)

_CAPACITY = rec.OBJECT_LIST_CAPACITY
# The dtype kinds of numbers and of integers.
_NUMBERS, _INTEGERS = "iuf", "iu"

# The word of the mass centre's and the head centre's x among the record's
# 13 leading 32-bit words.
MASS_X, HEAD_X = 7, 10


def _array(name: str, value, kinds: str, what: str) -> np.ndarray:
    array = np.asarray(value)
    if array.dtype.kind not in kinds:
        raise TypeError("%s must be %s, not %s" % (name, what, array.dtype))
    return array


def _require_one_per_box(name: str, array: np.ndarray, n: int) -> None:
    if array.shape != (n,):
        raise ValueError("%s must hold one value per box: shape (%d,), got %s" %
                         (name, n, array.shape))


def _require_capacity(n: int) -> None:
    if n > rec.OBJECT_LIST_CAPACITY:
        raise ValueError("at most %d detections per frame, got %d" %
                         (rec.OBJECT_LIST_CAPACITY, n))


def frame_arrays(boxes, scores, labels) -> Tuple[np.ndarray, np.ndarray, np.ndarray]:
    """boxes (N x 4 numbers), scores (N numbers) and labels (N integers;
    the helper checks that they fit in 32 bits) as arrays; update([], [], [])
    is an empty frame."""
    boxes, scores, labels = np.asarray(boxes), np.asarray(scores), np.asarray(labels)
    # A well-formed frame passes one test; the rest are told what is wrong.
    shape = boxes.shape
    if len(shape) == 2 and shape[1] == 4 and shape[0] <= _CAPACITY and \
            scores.shape == labels.shape == (shape[0],) and boxes.dtype.kind in _NUMBERS and \
            scores.dtype.kind in _NUMBERS and labels.dtype.kind in _INTEGERS:
        return boxes, scores, labels
    boxes = _array("boxes", boxes, _NUMBERS, "an array of numbers")
    if boxes.shape == (0,):
        boxes = boxes.reshape(0, 4)
    if boxes.ndim != 2 or boxes.shape[1] != 4:
        raise ValueError("boxes must have shape Nx4, got %s" % (boxes.shape,))
    n = boxes.shape[0]
    _require_capacity(n)
    scores = _array("scores", scores, _NUMBERS, "an array of numbers")
    _require_one_per_box("scores", scores, n)
    if n == 0 and labels.shape == (0,):
        return boxes, scores, labels.astype(np.int32)
    labels = _array("labels", labels, _INTEGERS, "an array of integers")
    _require_one_per_box("labels", labels, n)
    return boxes, scores, labels


def detection_array(dets) -> np.ndarray:
    """An N x 6 array of numbers [x1, y1, x2, y2, conf, cls]; [] is an
    empty frame."""
    dets = np.asarray(dets)
    shape = dets.shape
    if len(shape) == 2 and shape[1] == 6 and shape[0] <= _CAPACITY and \
            dets.dtype.kind in _NUMBERS:
        return dets
    dets = _array("dets", dets, _NUMBERS, "an array of numbers")
    if dets.shape == (0,):
        dets = dets.reshape(0, 6)
    if dets.ndim != 2 or dets.shape[1] != 6:
        raise ValueError("dets must have shape Nx6 [x1, y1, x2, y2, conf, cls], got %s" %
                         (dets.shape,))
    _require_capacity(dets.shape[0])
    return dets


def round_half_away(values: np.ndarray) -> np.ndarray:
    """lround() of finite doubles, as an int64 array: halves away from zero.
    floor(x + 0.5) would round 0.49999999999999994 up; x - floor(x) is exact."""
    magnitude = np.abs(values)
    whole = np.floor(magnitude)
    rounded = whole + (magnitude - whole >= 0.5)
    return (np.copysign(rounded, values)).astype(np.int64)


def _points(name: str, value, n: int):
    """(x, y) rounded to int64 and the scores (None without a score column)
    of an Nx2 or Nx3 array of points."""
    points = _array(name, value, "iuf", "an array of numbers")
    if points.ndim != 2 or points.shape[0] != n or points.shape[1] not in (2, 3):
        raise ValueError("%s must have shape Nx2 or Nx3 for N = %d, got %s" % (name, n,
                                                                               points.shape))
    points = np.array(points, dtype=np.float64)
    if not np.isfinite(points).all():
        raise ValueError("%s must be finite numbers (found NaN or infinity)" % name)
    xy = round_half_away(points[:, :2])
    if (xy < INT32_MIN).any() or (xy > INT32_MAX).any():
        raise ValueError("%s: coordinates beyond the 32-bit range" % name)
    return xy, points[:, 2] if points.shape[1] == 3 else None


def set_points(fields: np.ndarray, column: int, name: str, value, n: int) -> None:
    # x, y and, when given, the score of a point, from its own array.
    xy, score = _points(name, value, n)
    fields[:, column:column + 2] = xy
    if score is not None:
        fields[:, column + 2] = score.astype(np.float32).view("<i4")


def keypoint_bytes(keypoints, n: int) -> np.ndarray:
    """N x 168 bytes from any numeric array whose rows hold 168 bytes each
    (for example N x 168 uint8, or N x 14 x 3 float32)."""
    array = _array("keypoints", keypoints, "biuf", "a numeric array")
    if array.ndim < 1 or array.shape[0] != n:
        raise ValueError("keypoints must have one row per detection (%d), got shape %s" %
                         (n, array.shape))
    if n == 0:
        return np.zeros((0, rec.KEYPOINT_BYTES), dtype=np.uint8)
    rows = np.ascontiguousarray(array).reshape(n, -1).view(np.uint8)
    if rows.shape[1] != rec.KEYPOINT_BYTES:
        raise ValueError("each keypoints row must hold %d bytes, got %d" % (rec.KEYPOINT_BYTES,
                                                                            rows.shape[1]))
    return rows

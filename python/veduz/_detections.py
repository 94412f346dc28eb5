"""Writing detection arrays into MotObjectInfo records exactly as veduz-replay
builds them, and reading the returned records back as a result array.

Frames hold at most 60 rows, so every numpy call costs mostly its fixed
overhead: the steps below are few, write in place, and take their constants
as arrays rather than Python numbers.
"""

import math
from typing import Optional, Tuple

import numpy as np

from . import _records as rec

BOX_FORMATS = ("tlbr", "tlwh", "cxcywh")
INT32_MAX = 2**31 - 1
INT32_MIN = -(2**31)

# Column of each field in the block of the record's 13 leading 32-bit words.
_LEFT, _TOP, _RIGHT, _BOTTOM, _CONF, _LABEL, _ID = range(7)
_MASS_X, _MASS_Y, _MASS_SCORE, _HEAD_X, _HEAD_Y, _HEAD_SCORE = range(7, 13)

# A returned object: the record's first 28 bytes as they are (box, conf,
# label, id), then the input row, which travels in the carried byte `extra`.
RESULT_DTYPE = np.dtype([("box", "<i4", (4,)), ("score", "<f4"), ("label", "<i4"),
                         ("id", "<i4"), ("index", "<i4")])
RESULT_RECORD_BYTES = rec.MotObjectInfo.mass.offset


def read_results(objects: np.ndarray) -> np.ndarray:
    """The result array of returned records (rows of 221 bytes)."""
    count = objects.shape[0]
    result = np.empty(count, dtype=RESULT_DTYPE)
    result.view(np.uint8).reshape(count, RESULT_DTYPE.itemsize)[:, :RESULT_RECORD_BYTES] = \
        objects[:, :RESULT_RECORD_BYTES]
    result["index"] = objects[:, rec.MotObjectInfo.extra.offset]
    return result

_HALF = np.array(0.5)
_HUMAN = np.array(rec.LABEL_HUMAN)
_ONE = np.array(1.0)


def _array(name: str, value, kinds: str, what: str) -> np.ndarray:
    array = np.asarray(value)
    if array.dtype.kind not in kinds:
        raise TypeError("%s must be %s, not %s" % (name, what, array.dtype))
    return array


def _require_one_per_box(name: str, array: np.ndarray, n: int) -> None:
    if array.shape != (n,):
        raise ValueError("%s must hold one value per box: shape (%d,), got %s" %
                         (name, n, array.shape))


def _all_finite(values: np.ndarray) -> bool:
    flat = values.reshape(-1)
    # The sum is finite when every value is, unless it leaves the float range
    # (numpy warns of that overflow); only then is each value looked at.
    return math.isfinite(np.add.reduce(flat)) or bool(np.isfinite(flat).all())


def _require_finite(name: str, values: np.ndarray) -> None:
    if not _all_finite(values.astype(np.float64, copy=False)):
        raise ValueError("%s must be finite numbers (found NaN or infinity)" % name)


def round_half_away(values: np.ndarray) -> np.ndarray:
    """lround() of finite doubles, as an int64 array: halves away from zero.
    floor(x + 0.5) would round 0.49999999999999994 up; x - floor(x) is exact."""
    magnitude = np.abs(values)
    whole = np.floor(magnitude)
    rounded = whole + (magnitude - whole >= 0.5)
    return (np.copysign(rounded, values)).astype(np.int64)


def _labels(labels, n: int) -> Tuple[np.ndarray, bool]:
    """The labels, and whether they are all humans."""
    labels = _array("labels", labels, "iu", "an array of integers")
    _require_one_per_box("labels", labels, n)
    # At most 60 values: Python's list beats numpy's reductions here.
    values = labels.tolist()
    if n and (min(values) < INT32_MIN or max(values) > INT32_MAX):
        raise ValueError("labels must fit in 32 bits")
    return labels, values.count(rec.LABEL_HUMAN) == n


def _points(name: str, value, n: int):
    """(x, y) rounded to int64 and the scores (None without a score column)
    of an Nx2 or Nx3 array of points."""
    points = _array(name, value, "iuf", "an array of numbers")
    if points.ndim != 2 or points.shape[0] != n or points.shape[1] not in (2, 3):
        raise ValueError("%s must have shape Nx2 or Nx3 for N = %d, got %s" % (name, n,
                                                                               points.shape))
    points = np.array(points, dtype=np.float64)
    _require_finite(name, points)
    xy = round_half_away(points[:, :2])
    if (xy < INT32_MIN).any() or (xy > INT32_MAX).any():
        raise ValueError("%s: coordinates beyond the 32-bit range" % name)
    return xy, points[:, 2] if points.shape[1] == 3 else None


def _set_points(fields: np.ndarray, column: int, name: str, value, n: int) -> None:
    # x, y and, when given, the score of a point, from its own array.
    xy, score = _points(name, value, n)
    fields[:, column:column + 2] = xy
    if score is not None:
        fields[:, column + 2] = score.astype(np.float32).view("<i4")


# The work matrix: rows left, top, right, bottom, score, label and a
# constant 1, one column per detection. Rows, not columns: every step then
# runs over contiguous memory.
_WORK_ROWS = 7
_W_SCORE, _W_LABEL, _W_ONE = 4, 5, 6


def _field_matrices() -> Tuple[np.ndarray, np.ndarray]:
    """EXTENT @ work gives every integer field of the record, with the mass
    and head centres still as extents from their start (half the width, half
    the height, an eighth of the height); START @ work gives those starts.
    Every product is exact: whole pixels times 0, 1, 0.5 or 0.125."""
    extent = np.zeros((rec.OBJECT_WORD_FIELDS, _WORK_ROWS))
    start = np.zeros((rec.OBJECT_WORD_FIELDS, _WORK_ROWS))
    for corner in (_LEFT, _TOP, _RIGHT, _BOTTOM):
        extent[corner, corner] = 1
    extent[_LABEL, _W_LABEL] = 1
    extent[_ID, _W_ONE] = -1
    for field, (first, last, share) in ((_MASS_X, (_LEFT, _RIGHT, 0.5)),
                                        (_MASS_Y, (_TOP, _BOTTOM, 0.5)),
                                        (_HEAD_X, (_LEFT, _RIGHT, 0.5)),
                                        (_HEAD_Y, (_TOP, _BOTTOM, 0.125))):
        extent[field, first], extent[field, last] = -share, share
        start[field, first] = 1
    return extent, start


_EXTENT, _START = _field_matrices()


class RecordWriter:
    """Writes detections into the 13 leading 32-bit fields of the records
    (box, conf, label, id -1, mass and head centres; floats as their bits),
    as veduz-replay builds them: boxes clipped to [0, image size] and rounded
    to whole pixels, halves away from zero; the mass centre `left + (right -
    left) / 2, top + (bottom - top) / 2` and a person's head centre `mass x,
    top + (bottom - top) / 8`, in C's integer division, which truncates
    toward zero (an invalid box has a negative extent)."""

    def __init__(self, image_size: Optional[Tuple[int, int]]):
        width, height = image_size if image_size is not None else (INT32_MAX, INT32_MAX)
        # floor(x - 0.5) + 1 is lround(x) for 0 <= x < 2**52 (x - 0.5 is exact
        # there), so the clipping bounds are shifted by half a pixel.
        self._low = np.array(-0.5)
        self._high = np.array([[width], [height], [width], [height]], dtype=np.float64) - 0.5

    def write(self, fields: np.ndarray, boxes, scores, labels, box_format: str = "tlbr",
              mass_centers=None, head_centers=None) -> int:
        """Writes the first rows of `fields` (an int32 view of 60 x 13) and
        returns their count."""
        boxes = _array("boxes", boxes, "iuf", "an array of numbers")
        if boxes.ndim != 2 or boxes.shape[1] != 4:
            raise ValueError("boxes must have shape Nx4, got %s" % (boxes.shape,))
        n = boxes.shape[0]
        if n > rec.OBJECT_LIST_CAPACITY:
            raise ValueError("at most %d detections per frame, got %d" %
                             (rec.OBJECT_LIST_CAPACITY, n))
        if box_format not in BOX_FORMATS:
            raise ValueError("box_format must be one of %s, got %r" % (", ".join(BOX_FORMATS),
                                                                      box_format))
        scores = _array("scores", scores, "iuf", "an array of numbers")
        _require_one_per_box("scores", scores, n)
        labels, all_human = _labels(labels, n)

        work = np.empty((_WORK_ROWS, n))
        # Integers are exact in doubles up to 2**53; anything larger is clipped.
        work[:_W_SCORE] = boxes.T
        work[_W_SCORE] = scores
        if not _all_finite(work[:_W_LABEL]):
            raise ValueError("%s must be finite numbers (found NaN or infinity)" %
                             ("scores" if _all_finite(work[:_W_SCORE]) else "boxes"))
        work[_W_LABEL] = labels
        work[_W_ONE] = _ONE
        corners = work[:_W_SCORE]
        if box_format == "tlwh":
            corners[2:] += corners[:2]
        elif box_format == "cxcywh":
            half = corners[2:] * _HALF
            corners[2:] = corners[:2] + half
            corners[:2] -= half
        np.subtract(corners, _HALF, out=corners)
        np.maximum(corners, self._low, out=corners)
        np.minimum(corners, self._high, out=corners)
        np.floor(corners, out=corners)
        corners += _ONE

        values = _EXTENT @ work
        np.trunc(values, out=values)
        values += _START @ work
        fields = fields[:n]
        fields[...] = values.T
        score_bits = work[_W_SCORE].astype(np.float32).view("<i4")
        # conf and mass score are the detection's score, and so is a person's
        # head score.
        fields[:, _CONF:_MASS_SCORE + 1:_MASS_SCORE - _CONF] = score_bits[:, None]
        fields[:, _HEAD_SCORE] = score_bits
        if mass_centers is not None:
            _set_points(fields, _MASS_X, "mass_centers", mass_centers, n)
        if head_centers is not None:
            _set_points(fields, _HEAD_X, "head_centers", head_centers, n)
        elif not all_human:
            fields[labels != _HUMAN, _HEAD_X:] = 0
        return n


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

"""Writing detection arrays into MotObjectInfo records exactly as veduz-replay
builds them, and reading the returned records back as a result array.

Frames hold at most 60 rows, so a numpy call costs mostly its fixed
overhead: small frames are written record by record in plain Python, larger
ones in few numpy steps that write in place and take their constants as
arrays rather than Python numbers.
"""

import math
import struct
from typing import Optional, Tuple

import numpy as np

from . import _records as rec

BOX_FORMATS = ("tlbr", "tlwh", "cxcywh")
INT32_MAX = 2**31 - 1
INT32_MIN = -(2**31)

# Column of each field in the block of the record's 13 leading 32-bit words.
_LEFT, _TOP, _RIGHT, _BOTTOM, _CONF, _LABEL, _ID = range(7)
_MASS_X, _MASS_Y, _MASS_SCORE, _HEAD_X, _HEAD_Y, _HEAD_SCORE = range(7, 13)

# A returned object: box, conf, label and id of its record, and the input
# row, which travels in the record's carried byte `extra`.
RESULT_DTYPE = np.dtype([("box", "<i4", (4,)), ("score", "<f4"), ("label", "<i4"),
                         ("id", "<i4"), ("index", "<i4")])


# The same fields read in place from the returned 221-byte records.
_RETURNED_DTYPE = np.dtype({
    "names": list(RESULT_DTYPE.names),
    "formats": [("<i4", (4,)), "<f4", "<i4", "<i4", "u1"],
    "offsets": [0, rec.MotObjectInfo.conf.offset, rec.MotObjectInfo.label.offset,
                rec.MotObjectInfo.id.offset, rec.MotObjectInfo.extra.offset],
    "itemsize": rec.OBJECT_SIZE,
})


def returned_view(records: np.ndarray) -> np.ndarray:
    """The object list's 60 x 221 bytes seen as 60 returned objects."""
    return records.reshape(-1).view(_RETURNED_DTYPE)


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


def _labels(labels, n: int) -> Tuple[np.ndarray, list]:
    """The labels as an array and as a list."""
    labels = _array("labels", labels, "iu", "an array of integers")
    _require_one_per_box("labels", labels, n)
    # At most 60 values: Python's list beats numpy's reductions here.
    values = labels.tolist()
    if n and (min(values) < INT32_MIN or max(values) > INT32_MAX):
        raise ValueError("labels must fit in 32 bits")
    return labels, values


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


def _tlbr(boxes: np.ndarray, box_format: str) -> np.ndarray:
    """N x 4 float64 boxes (a writable array or view) turned into corners in
    place, in the same double arithmetic on either way of writing."""
    if box_format == "tlwh":
        boxes[:, 2:] += boxes[:, :2]
    elif box_format == "cxcywh":
        half = boxes[:, 2:] * _HALF
        boxes[:, 2:] = boxes[:, :2] + half
        boxes[:, :2] -= half
    return boxes


class RecordWriter:
    """Writes detections into the 13 leading 32-bit fields of the records
    (box, conf, label, id -1, mass and head centres; floats as their bits),
    as veduz-replay builds them: boxes clipped to [0, image size] and rounded
    to whole pixels, halves away from zero; the mass centre `left + (right -
    left) / 2, top + (bottom - top) / 2` and a person's head centre `mass x,
    top + (bottom - top) / 8`, in C's integer division, which truncates
    toward zero (an invalid box has a negative extent).

    Two ways, with the same bytes (a test compares both with a reference):
    plain Python per record for small frames, where each numpy call would
    cost more than the whole record, and numpy for the larger ones."""

    # Frames up to this size take the per-record path (the faster one below
    # 30 to 40 detections, by the machine).
    PER_RECORD_LIMIT = 32
    _LEADING = struct.Struct("<4ifii2if2if")

    def __init__(self, image_size: Optional[Tuple[int, int]], records: np.ndarray):
        """records: the object list's 60 x 221 bytes."""
        width, height = image_size if image_size is not None else (INT32_MAX, INT32_MAX)
        self._size = (width, height)
        # floor(x - 0.5) + 1 is lround(x) for 0 <= x < 2**52 (x - 0.5 is exact
        # there), so the clipping bounds are shifted by half a pixel.
        self._low = np.array(-0.5)
        self._high = np.array([[width], [height], [width], [height]], dtype=np.float64) - 0.5
        self._records = records
        self._bytes = memoryview(records.reshape(-1))
        # The 13 leading 32-bit fields of each record, in place (unaligned).
        self._fields = np.ndarray((rec.OBJECT_LIST_CAPACITY, rec.OBJECT_WORD_FIELDS),
                                  dtype="<i4", buffer=records.reshape(-1),
                                  strides=(rec.OBJECT_SIZE, 4))

    def write(self, boxes, scores, labels, box_format: str = "tlbr", mass_centers=None,
              head_centers=None, per_record: Optional[bool] = None) -> int:
        """Writes the first records and returns their count. per_record
        chooses the way (None: by the frame's size)."""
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
        labels, values = _labels(labels, n)
        if per_record is None:
            per_record = n <= self.PER_RECORD_LIMIT
        if per_record:
            self._write_per_record(boxes, scores, values, box_format)
        else:
            self._write_with_numpy(boxes, scores.astype(np.float32), labels, values, box_format)
        if mass_centers is not None:
            _set_points(self._fields[:n], _MASS_X, "mass_centers", mass_centers, n)
        if head_centers is not None:
            _set_points(self._fields[:n], _HEAD_X, "head_centers", head_centers, n)
        return n

    def _write_per_record(self, boxes: np.ndarray, scores: np.ndarray, labels, box_format):
        if box_format != "tlbr" or boxes.dtype != np.float64:
            boxes = _tlbr(boxes.astype(np.float64), box_format)
        # struct rounds each score to float32 as numpy does, and refuses one
        # beyond the float32 range.
        try:
            self._pack_records(boxes.tolist(), scores.tolist(), labels)
        except OverflowError:
            raise ValueError("scores must be finite numbers within the float32 range") from None

    def _pack_records(self, boxes, scores, labels) -> None:
        width, height = self._size
        pack, destination = self._LEADING.pack_into, self._bytes
        isfinite = math.isfinite
        offset = 0
        for (left, top, right, bottom), score, label in zip(boxes, scores, labels):
            # One sum tells unless it overflows; then each value is looked at.
            if not isfinite(left + top + right + bottom + score) and not all(
                    map(isfinite, (left, top, right, bottom, score))):
                raise ValueError("%s must be finite numbers (found NaN or infinity)" %
                                 ("scores" if not isfinite(score) else "boxes"))
            # Clipped, then rounded: below half a pixel is 0, and from there on
            # int(x + 0.5) is exact (0.49999999999999994 + 0.5 would round up).
            left = 0 if left < 0.5 else width if left > width else int(left + 0.5)
            top = 0 if top < 0.5 else height if top > height else int(top + 0.5)
            right = 0 if right < 0.5 else width if right > width else int(right + 0.5)
            bottom = 0 if bottom < 0.5 else height if bottom > height else int(bottom + 0.5)
            across, down = right - left, bottom - top
            mass_x = left + (across >> 1 if across >= 0 else -(-across >> 1))
            mass_y = top + (down >> 1 if down >= 0 else -(-down >> 1))
            if label == rec.LABEL_HUMAN:
                head_y = top + (down >> 3 if down >= 0 else -(-down >> 3))
                pack(destination, offset, left, top, right, bottom, score, label, -1, mass_x,
                     mass_y, score, mass_x, head_y, score)
            else:
                pack(destination, offset, left, top, right, bottom, score, label, -1, mass_x,
                     mass_y, score, 0, 0, 0.0)
            offset += rec.OBJECT_SIZE

    def _write_with_numpy(self, boxes: np.ndarray, scores: np.ndarray, labels: np.ndarray,
                          values, box_format):
        n = boxes.shape[0]
        work = np.empty((_WORK_ROWS, n))
        # Integers are exact in doubles up to 2**53; anything larger is clipped.
        work[:_W_SCORE] = boxes.T
        corners = work[:_W_SCORE]
        _tlbr(corners.T, box_format)
        work[_W_SCORE] = scores
        if not _all_finite(work[:_W_LABEL]):
            raise ValueError("%s must be finite numbers (found NaN or infinity)" %
                             ("boxes" if not _all_finite(corners) else "scores"))
        work[_W_LABEL] = labels
        work[_W_ONE] = _ONE
        np.subtract(corners, _HALF, out=corners)
        np.maximum(corners, self._low, out=corners)
        np.minimum(corners, self._high, out=corners)
        np.floor(corners, out=corners)
        corners += _ONE

        fields = self._fields[:n]
        centres = _EXTENT @ work
        np.trunc(centres, out=centres)
        centres += _START @ work
        fields[...] = centres.T
        score_bits = scores.view("<i4")
        # conf and mass score are the detection's score, and so is a person's
        # head score.
        fields[:, _CONF:_MASS_SCORE + 1:_MASS_SCORE - _CONF] = score_bits[:, None]
        fields[:, _HEAD_SCORE] = score_bits
        if values.count(rec.LABEL_HUMAN) != n:
            fields[labels != _HUMAN, _HEAD_X:] = 0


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

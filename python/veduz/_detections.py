"""Detections checked and written into the object list's MotObjectInfo
records exactly as veduz-replay builds them.

A frame holds at most 60 rows, so a numpy call costs mostly its fixed
overhead, which is lowest for contiguous operands of one dtype. The writer
therefore computes the record's 13 leading 32-bit words as the rows of a
float64 matrix, one contiguous row per word (each score as the integer
value of its float32 bits), and moves them into the strided records with a
single assignment. The work arrays of each frame size are made once.
"""

from typing import Optional, Tuple

import numpy as np
from numpy import add, equal, floor, fmod, isfinite, maximum, minimum, multiply, subtract, trunc

from . import _records as rec

BOX_FORMATS = ("tlbr", "tlwh", "cxcywh")
INT32_MAX = 2**31 - 1
INT32_MIN = -(2**31)

# Row of each word of the record's 13 leading 32-bit words.
_LEFT, _TOP, _RIGHT, _BOTTOM, _CONF, _LABEL, _ID = range(7)
_MASS_X, _MASS_Y, _MASS_SCORE, _HEAD_X, _HEAD_Y, _HEAD_SCORE = range(7, 13)

# The largest double below 1/2: for 0 <= x < 2**52, lround(x) is
# floor(x + _BELOW_HALF) (x + 0.5 would round 0.49999999999999994 up).
_BELOW_HALF = 0.49999999999999994
# The integer types whose every value fits a label's 32 bits.
_NARROW_INTEGERS = frozenset(np.dtype(t) for t in ("i1", "i2", "i4", "u1", "u2"))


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
    """boxes (N x 4 numbers), scores (N numbers) and labels (N integers
    within 32 bits) as arrays; update([], [], []) is an empty frame."""
    boxes = _array("boxes", boxes, "iuf", "an array of numbers")
    if boxes.shape == (0,):
        boxes = boxes.reshape(0, 4)
    if boxes.ndim != 2 or boxes.shape[1] != 4:
        raise ValueError("boxes must have shape Nx4, got %s" % (boxes.shape,))
    n = boxes.shape[0]
    _require_capacity(n)
    scores = _array("scores", scores, "iuf", "an array of numbers")
    _require_one_per_box("scores", scores, n)
    labels = np.asarray(labels)
    if n == 0 and labels.shape == (0,):
        return boxes, scores, labels.astype(np.int32)
    labels = _array("labels", labels, "iu", "an array of integers")
    _require_one_per_box("labels", labels, n)
    if labels.dtype not in _NARROW_INTEGERS and n:
        # At most 60 values: Python's min and max beat numpy's reductions here.
        values = labels.tolist()
        if min(values) < INT32_MIN or max(values) > INT32_MAX:
            raise ValueError("labels must fit in 32 bits")
    return boxes, scores, labels


def detection_array(dets) -> np.ndarray:
    """An N x 6 array of numbers [x1, y1, x2, y2, conf, cls]; [] is an
    empty frame."""
    dets = _array("dets", dets, "iuf", "an array of numbers")
    if dets.shape == (0,):
        dets = dets.reshape(0, 6)
    if dets.ndim != 2 or dets.shape[1] != 6:
        raise ValueError("dets must have shape Nx6 [x1, y1, x2, y2, conf, cls], got %s" %
                         (dets.shape,))
    _require_capacity(dets.shape[0])
    return dets


class _Plan:
    """The work arrays of frames of n detections and the views of the first
    n records that they are written into. Each step's operands are held as
    one tuple, unpacked into locals where it runs."""

    def __init__(self, n: int, records: np.ndarray, limits: Tuple[int, int]):
        work = np.zeros((rec.OBJECT_WORD_FIELDS, n))
        work[_ID] = -1
        corners = work[_LEFT:_CONF]
        top_left, bottom_right = work[_LEFT:_RIGHT], work[_RIGHT:_CONF]
        score_row, label_row = work[_CONF], work[_LABEL]
        scores32 = np.empty(n, dtype=np.float32)
        self.by_detection = work.T
        self.corners_by_detection = corners.T
        self.rows_of_dets = work[:_ID].T
        self.scores = (scores32, score_row)
        self.label_row = label_row
        self.corners = corners

        # Corners, scores and labels (or cls), checked for finite values.
        checked = work[:_ID].reshape(-1)
        self.check = (checked, np.empty(checked.size, dtype=bool), b"\x01" * checked.size)
        self.class_check = (label_row, np.full(n, 2.0**31), np.empty(n), np.empty(n),
                            np.empty(n, dtype=bool), b"\x01" * n)

        width, height = limits
        below_half = np.full((4, n), _BELOW_HALF)
        high = np.array([[width], [height], [width], [height]]) + below_half
        self.rounding = (corners, below_half, np.zeros((4, n)), high)
        extent, halves = np.empty((2, n)), np.full((2, n), 0.5)
        head_shares = np.array([[0.5], [0.125]]) * np.ones((2, n))
        self.sides = (top_left, bottom_right, extent, halves)
        self.centres = (top_left, bottom_right, extent, halves, work[_MASS_X:_MASS_SCORE],
                        head_shares, np.empty((2, n)), work[_HEAD_X:_HEAD_SCORE])
        # conf and mass score are the detection's score, and so is a
        # person's head score (zero with the head centre for the others).
        self.score_words = (scores32.view(np.int32), work[_CONF:_HEAD_X:_MASS_SCORE - _CONF],
                            work[_HEAD_SCORE])
        self.heads = (label_row, np.ones(n), np.empty(n, dtype=bool), b"\x01" * n,
                      np.empty((3, n)), work[_HEAD_X:])
        words = np.ndarray((n, rec.OBJECT_WORD_FIELDS), dtype="<i4",
                           buffer=records.reshape(-1), strides=(rec.OBJECT_SIZE, 4))
        self.records = (words, self.by_detection, records[:n, rec.OBJECT_SIZE - 1],
                        np.arange(n, dtype=np.uint8))

    def fill(self, boxes: np.ndarray, scores: np.ndarray, labels: np.ndarray,
             box_format: str) -> None:
        self.corners_by_detection[...] = boxes
        if box_format != "tlbr":
            self._to_corners(box_format)
        scores32, score_row = self.scores
        scores32[...] = scores
        score_row[...] = scores32
        self.label_row[...] = labels

    def fill_array(self, dets: np.ndarray) -> None:
        self.rows_of_dets[...] = dets
        # Scores are the library's float32, checked as such.
        scores32, score_row = self.scores
        scores32[...] = score_row
        score_row[...] = scores32

    def _to_corners(self, box_format: str) -> None:
        # In the replay tool's double arithmetic, before any rounding.
        top_left, bottom_right, half, halves = self.sides
        if box_format == "tlwh":
            add(bottom_right, top_left, bottom_right)
        else:
            multiply(bottom_right, halves, half)
            add(top_left, half, bottom_right)
            subtract(top_left, half, top_left)

    def all_finite(self) -> bool:
        """Whether corners, scores and labels (or cls) are finite."""
        checked, finite, all_true = self.check
        isfinite(checked, finite)
        # Comparing bytes is cheaper than a numpy reduction on so few values.
        return finite.tobytes() == all_true

    def classes_are_whole(self) -> bool:
        """Whether the (finite) cls row holds whole numbers of magnitude
        below 2**31: fmod leaves exactly those as they are, and trunc every
        whole number."""
        classes, span, remainder, truncated, whole, all_true = self.class_check
        fmod(classes, span, remainder)
        trunc(classes, truncated)
        equal(remainder, truncated, whole)
        return whole.tobytes() == all_true

    def write(self) -> None:
        """The records from the filled rows, once they are known finite."""
        corners, below_half, low, high = self.rounding
        add(corners, below_half, corners)
        maximum(corners, low, corners)
        minimum(corners, high, corners)
        floor(corners, corners)
        # Centres in C's integer division, which truncates toward zero (an
        # invalid box has a negative extent): mass x, y = left + width / 2,
        # top + height / 2; a person's head x, y = mass x, top + height / 8.
        top_left, bottom_right, extent, mass_share, mass, head_share, offset, head = self.centres
        subtract(bottom_right, top_left, extent)
        multiply(extent, mass_share, mass)
        trunc(mass, mass)
        add(mass, top_left, mass)
        multiply(extent, head_share, offset)
        trunc(offset, offset)
        add(offset, top_left, head)
        bits, conf_and_mass_score, head_score = self.score_words
        conf_and_mass_score[...] = bits
        head_score[...] = bits
        labels, one, human, all_human, head_mask, head_with_score = self.heads
        equal(labels, one, human)
        if human.tobytes() != all_human:
            head_mask[...] = human
            multiply(head_with_score, head_mask, head_with_score)
        words, by_detection, extra, rows = self.records
        words[...] = by_detection
        # The library carries `extra` through unchanged: it names the input row.
        extra[...] = rows


class RecordWriter:
    """Writes detections into the first records of the object list: the 13
    leading 32-bit words (box, conf, label, id -1, mass and head centres;
    floats as their bits) as veduz-replay builds them, and the carried byte
    `extra`, which names the input row. Boxes are clipped to [0, image size]
    and rounded to whole pixels, halves away from zero; the mass centre is
    `left + (right - left) / 2, top + (bottom - top) / 2` and a person's
    head centre `mass x, top + (bottom - top) / 8`, in C's integer
    division."""

    def __init__(self, image_size: Optional[Tuple[int, int]], records: np.ndarray):
        """records: the object list's 60 x 221 bytes."""
        self._records = records
        self._limits = image_size if image_size is not None else (INT32_MAX, INT32_MAX)
        self._plans = [None] * (rec.OBJECT_LIST_CAPACITY + 1)
        # The 13 leading words of every record, for the optional centres.
        self._fields = np.ndarray((rec.OBJECT_LIST_CAPACITY, rec.OBJECT_WORD_FIELDS),
                                  dtype="<i4", buffer=records.reshape(-1),
                                  strides=(rec.OBJECT_SIZE, 4))

    def _plan(self, n: int) -> _Plan:
        plan = self._plans[n]
        if plan is None:
            plan = self._plans[n] = _Plan(n, self._records, self._limits)
        return plan

    def write(self, boxes: np.ndarray, scores: np.ndarray, labels: np.ndarray,
              box_format: str = "tlbr", mass_centers=None, head_centers=None) -> int:
        """Writes the arrays of frame_arrays() (labels as sent to the
        library) and returns the number of records."""
        if box_format not in BOX_FORMATS:
            raise ValueError("box_format must be one of %s, got %r" % (", ".join(BOX_FORMATS),
                                                                      box_format))
        n = len(boxes)
        plan = self._plan(n)
        plan.fill(boxes, scores, labels, box_format)
        if not plan.all_finite():
            raise _not_finite(plan)
        plan.write()
        if mass_centers is not None:
            _set_points(self._fields[:n], _MASS_X, "mass_centers", mass_centers, n)
        if head_centers is not None:
            _set_points(self._fields[:n], _HEAD_X, "head_centers", head_centers, n)
        return n

    def write_array(self, dets: np.ndarray, class_map=None) -> int:
        """Writes an array of detection_array(), its cls column mapped by
        class_map (None: cls is the label), and returns the number of
        records."""
        n = len(dets)
        plan = self._plan(n)
        plan.fill_array(dets)
        if not plan.all_finite():
            raise _not_finite(plan, classes=True)
        if not plan.classes_are_whole():
            raise ValueError("cls (column 5 of dets) must be whole numbers below 2**31 in "
                             "magnitude")
        if class_map is not None:
            plan.label_row[...] = class_map.labels(plan.label_row.astype(np.int64))
        plan.write()
        return n


    def labels(self, n: int) -> np.ndarray:
        """The labels of the last frame of n records, as sent to the library
        (as float64)."""
        return self._plan(n).label_row


def _not_finite(plan: _Plan, classes: bool = False) -> ValueError:
    if not np.isfinite(plan.corners).all():
        name = "boxes"
    elif not np.isfinite(plan.scores[0]).all():
        name = "scores"
    else:
        name = "cls" if classes else "scores"
    detail = " within the float32 range" if name == "scores" else ""
    return ValueError("%s must be finite numbers%s (found NaN or infinity)" % (name, detail))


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


def _set_points(fields: np.ndarray, column: int, name: str, value, n: int) -> None:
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

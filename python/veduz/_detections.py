"""Turning detection arrays into the leading fields of MotObjectInfo records
exactly as veduz-replay builds them, and the returned records into a result
array."""

from typing import Optional, Tuple

import numpy as np

from . import _records as rec

BOX_FORMATS = ("tlbr", "tlwh", "cxcywh")
INT32_MAX = 2**31 - 1
INT32_MIN = -(2**31)

# Column of each field in the block of the record's 13 leading 32-bit words.
_LEFT, _TOP, _RIGHT, _BOTTOM, _CONF, _LABEL, _ID = range(7)
_MASS_X, _MASS_Y, _MASS_SCORE, _HEAD_X, _HEAD_Y, _HEAD_SCORE = range(7, 13)

RESULT_DTYPE = np.dtype([("id", "<i4"), ("label", "<i4"), ("box", "<i4", (4,)),
                         ("score", "<f4"), ("index", "<i4")])

# The same fields read in place from the returned 221-byte records; the
# index travels in the record's carried-through byte `extra`.
_INFO = rec.MotObjectInfo
RECORD_VIEW_DTYPE = np.dtype({
    "names": list(RESULT_DTYPE.names),
    "formats": ["<i4", "<i4", ("<i4", (4,)), "<f4", "u1"],
    "offsets": [_INFO.id.offset, _INFO.label.offset, _INFO.left.offset, _INFO.conf.offset,
                _INFO.extra.offset],
    "itemsize": rec.OBJECT_SIZE,
})


def _array(name: str, value, kinds: str, what: str) -> np.ndarray:
    array = np.asarray(value)
    if array.dtype.kind not in kinds:
        raise TypeError("%s must be %s, not %s" % (name, what, array.dtype))
    return array


def _require_one_per_box(name: str, array: np.ndarray, n: int) -> None:
    if array.shape != (n,):
        raise ValueError("%s must hold one value per box: shape (%d,), got %s" %
                         (name, n, array.shape))


def _finite(name: str, values: np.ndarray) -> np.ndarray:
    values = values.astype(np.float64, copy=False)
    if not np.isfinite(values).all():
        raise ValueError("%s must be finite numbers (found NaN or infinity)" % name)
    return values


def round_half_away(values: np.ndarray) -> np.ndarray:
    """lround() of finite doubles, as an int64 array: halves away from zero.
    floor(x + 0.5) would round 0.49999999999999994 up; x - floor(x) is exact."""
    magnitude = np.abs(values)
    whole = np.floor(magnitude)
    rounded = whole + (magnitude - whole >= 0.5)
    return (np.copysign(rounded, values)).astype(np.int64)


def _c_div(numerator: np.ndarray, divisor: int) -> np.ndarray:
    # C integer division truncates toward zero; numpy's // floors.
    return np.sign(numerator) * (np.abs(numerator) // divisor)


def box_corners(boxes, box_format: str, image_size: Optional[Tuple[int, int]]) -> np.ndarray:
    """N x 4 int64 corners (left, top, right, bottom): converted from
    box_format, clipped to the image (to x, y >= 0 without an image size) and
    rounded half away from zero, as the replay tool builds host boxes."""
    boxes = _array("boxes", boxes, "iuf", "an array of numbers")
    if boxes.ndim != 2 or boxes.shape[1] != 4:
        raise ValueError("boxes must have shape Nx4, got %s" % (boxes.shape,))
    if box_format not in BOX_FORMATS:
        raise ValueError("box_format must be one of %s, got %r" % (", ".join(BOX_FORMATS),
                                                                  box_format))
    width, height = image_size if image_size is not None else (INT32_MAX, INT32_MAX)
    limit = np.array([width, height, width, height], dtype=np.float64)
    # Integers are exact in doubles up to 2**53; anything larger is clipped.
    values = _finite("boxes", boxes)
    if box_format == "tlwh":
        values = np.concatenate([values[:, :2], values[:, :2] + values[:, 2:]], axis=1)
    elif box_format == "cxcywh":
        half = values[:, 2:] / 2
        values = np.concatenate([values[:, :2] - half, values[:, :2] + half], axis=1)
    return round_half_away(np.clip(values, 0.0, limit))


def _points(name: str, value, n: int, scores: np.ndarray) -> np.ndarray:
    """N x 3 (x, y, score) from an Nx2 or Nx3 array; without a score column
    the detection's score is used."""
    points = _array(name, value, "iuf", "an array of numbers")
    if points.ndim != 2 or points.shape[0] != n or points.shape[1] not in (2, 3):
        raise ValueError("%s must have shape Nx2 or Nx3 for N = %d, got %s" % (name, n,
                                                                               points.shape))
    points = _finite(name, points)
    xy = round_half_away(points[:, :2])
    if (xy < INT32_MIN).any() or (xy > INT32_MAX).any():
        raise ValueError("%s: coordinates beyond the 32-bit range" % name)
    score = points[:, 2] if points.shape[1] == 3 else scores
    return xy, score.astype(np.float32)


def build_words(boxes, scores, labels, box_format: str, image_size, mass_centers,
                head_centers) -> np.ndarray:
    """The N x 13 little-endian int32 block of the records' leading fields
    (box, conf, label, id -1, mass and head centres; floats as their bits)."""
    corners = box_corners(boxes, box_format, image_size)
    n = corners.shape[0]
    if n > rec.OBJECT_LIST_CAPACITY:
        raise ValueError("at most %d detections per frame, got %d" % (rec.OBJECT_LIST_CAPACITY, n))
    scores = _array("scores", scores, "iuf", "an array of numbers")
    _require_one_per_box("scores", scores, n)
    scores = _finite("scores", scores).astype(np.float32)
    labels = _array("labels", labels, "iu", "an array of integers")
    _require_one_per_box("labels", labels, n)
    if n and (labels.min() < INT32_MIN or labels.max() > INT32_MAX):
        raise ValueError("labels must fit in 32 bits")

    words = np.empty((n, rec.OBJECT_WORD_FIELDS), dtype="<i4")
    words[:, _LEFT:_BOTTOM + 1] = corners
    words[:, _CONF] = scores.view("<i4")
    words[:, _LABEL] = labels
    words[:, _ID] = -1
    if mass_centers is None:
        words[:, _MASS_X] = corners[:, 0] + _c_div(corners[:, 2] - corners[:, 0], 2)
        words[:, _MASS_Y] = corners[:, 1] + _c_div(corners[:, 3] - corners[:, 1], 2)
        words[:, _MASS_SCORE] = words[:, _CONF]
    else:
        xy, score = _points("mass_centers", mass_centers, n, scores)
        words[:, _MASS_X:_MASS_Y + 1] = xy
        words[:, _MASS_SCORE] = score.view("<i4")
    if head_centers is None:
        # The detector's head centre of a person: the mass centre's x, an
        # eighth of the box below its top.
        human = labels == rec.LABEL_HUMAN
        words[:, _HEAD_X] = np.where(human, words[:, _MASS_X], 0)
        words[:, _HEAD_Y] = np.where(human, corners[:, 1] + _c_div(corners[:, 3] - corners[:, 1], 8), 0)
        words[:, _HEAD_SCORE] = np.where(human, words[:, _CONF], 0)
    else:
        xy, score = _points("head_centers", head_centers, n, scores)
        words[:, _HEAD_X:_HEAD_Y + 1] = xy
        words[:, _HEAD_SCORE] = score.view("<i4")
    return words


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

"""The binding's former pure-numpy path, kept as the plain reference that the
helper's records and results are compared with byte for byte: the record's
13 leading 32-bit words computed as the rows of a float64 matrix (each score
as the integer value of its float32 bits) and moved into the strided records
with one assignment; the results read back through views of the records."""

from typing import Optional, Tuple

import numpy as np
from numpy import add, equal, floor, maximum, minimum, multiply, subtract, trunc

from veduz import _records as rec
from veduz._results import ARRAY_COLUMNS, RESULT_DTYPE

INT32_MAX = 2**31 - 1

# Row of each word of the record's 13 leading 32-bit words.
_LEFT, _TOP, _RIGHT, _BOTTOM, _CONF, _LABEL, _ID = range(7)
_MASS_X, _MASS_Y, _MASS_SCORE, _HEAD_X, _HEAD_Y, _HEAD_SCORE = range(7, 13)

# The largest double below 1/2: for 0 <= x < 2**52, lround(x) is
# floor(x + _BELOW_HALF) (x + 0.5 would round 0.49999999999999994 up).
_BELOW_HALF = 0.49999999999999994


def write_records(records: np.ndarray, image_size: Optional[Tuple[int, int]], boxes, scores,
                  labels, box_format: str = "tlbr") -> int:
    """Writes valid detections (finite, labels within 32 bits, as sent to the
    library) into the first records of the object list's 60 x 221 bytes;
    returns their count."""
    n = len(boxes)
    work = np.zeros((rec.OBJECT_WORD_FIELDS, n))
    work[_ID] = -1
    corners = work[_LEFT:_CONF]
    top_left, bottom_right = work[_LEFT:_RIGHT], work[_RIGHT:_CONF]
    corners.T[...] = boxes
    if box_format == "tlwh":
        add(bottom_right, top_left, bottom_right)
    elif box_format == "cxcywh":
        half = bottom_right * 0.5
        add(top_left, half, bottom_right)
        subtract(top_left, half, top_left)
    scores32 = np.asarray(scores).astype(np.float32)
    work[_LABEL] = labels
    width, height = image_size if image_size is not None else (INT32_MAX, INT32_MAX)
    high = np.array([[width], [height], [width], [height]]) + _BELOW_HALF
    add(corners, _BELOW_HALF, corners)
    maximum(corners, 0.0, corners)
    minimum(corners, high, corners)
    floor(corners, corners)
    # Centres in C's integer division, which truncates toward zero.
    extent = bottom_right - top_left
    mass = work[_MASS_X:_MASS_SCORE]
    multiply(extent, 0.5, mass)
    trunc(mass, mass)
    add(mass, top_left, mass)
    head = work[_HEAD_X:_HEAD_SCORE]
    offset = trunc(extent * np.array([[0.5], [0.125]]))
    add(offset, top_left, head)
    bits = scores32.view(np.int32)
    work[_CONF] = work[_MASS_SCORE] = work[_HEAD_SCORE] = bits
    human = work[_LABEL] == rec.LABEL_HUMAN
    work[_HEAD_X:] *= human
    words = np.ndarray((n, rec.OBJECT_WORD_FIELDS), dtype="<i4", buffer=records.reshape(-1),
                       strides=(rec.OBJECT_SIZE, 4))
    words[...] = work.T
    records[:n, rec.OBJECT_SIZE - 1] = np.arange(n, dtype=np.uint8)
    return n


def mapped_labels(table: np.ndarray, classes) -> np.ndarray:
    """A class map's labels of whole class numbers."""
    return table.take(np.asarray(classes).astype(np.int64) + 1, mode="clip")


def _words(records: np.ndarray, count: int) -> np.ndarray:
    return np.ndarray((count, rec.OBJECT_WORD_FIELDS), dtype="<i4", buffer=records.reshape(-1),
                      strides=(rec.OBJECT_SIZE, 4))


def read_objects(records: np.ndarray, count: int, classes=None) -> np.ndarray:
    """update()'s result of the first count returned records; classes: the
    input's classes with a class map."""
    objects = np.zeros(count, dtype=RESULT_DTYPE)
    words = _words(records, count)
    leading = objects.view(np.int32).reshape(count, RESULT_DTYPE.itemsize // 4)
    leading[:, :7] = words[:, :7]
    objects["index"] = records[:count, rec.OBJECT_SIZE - 1]
    if classes is not None:
        objects["label"] = np.asarray(classes)[objects["index"]]
    return objects


def read_tracks(records: np.ndarray, count: int, dets=None) -> np.ndarray:
    """update_array()'s result of the first count returned records; dets:
    the input with a class map."""
    tracks = np.zeros((count, len(ARRAY_COLUMNS)))
    words = _words(records, count)
    tracks[:, :4] = words[:, :4]
    tracks[:, 4] = words[:, 6]
    tracks[:, 5] = np.ndarray((count,), dtype="<f4", buffer=records.reshape(-1),
                              offset=rec.MotObjectInfo.conf.offset, strides=(rec.OBJECT_SIZE,))
    tracks[:, 6] = words[:, 5]
    tracks[:, 7] = records[:count, rec.OBJECT_SIZE - 1]
    if dets is not None:
        tracks[:, 6] = np.asarray(dets, dtype=np.float64)[tracks[:, 7].astype(np.intp), 5]
    return tracks

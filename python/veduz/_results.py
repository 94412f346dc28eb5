"""The records MotAlgoProcess returned, read back as a structured array
(Tracker.update) or as the M x 8 array of the common Python trackers
(Tracker.update_array).

Each result is assembled in a staging array by a few assignments from
views of the records, then copied out whole; the views of each count are
made once.
"""

import numpy as np

from . import _records as rec

# A returned object: box, conf, label and id of its record, and the input
# row, which travels in the record's carried byte `extra`. The first seven
# fields are the record's first seven 32-bit words, in their order.
RESULT_DTYPE = np.dtype([("box", "<i4", (4,)), ("score", "<f4"), ("label", "<i4"),
                         ("id", "<i4"), ("index", "<i4")])
_RECORD_WORDS_IN_RESULT = 7
_RESULT_WORDS = RESULT_DTYPE.itemsize // 4

# Columns of update_array's rows.
ARRAY_COLUMNS = ("x1", "y1", "x2", "y2", "id", "conf", "cls", "det_ind")
_ID_COLUMN, _CONF_COLUMN, _CLS_COLUMN, _INDEX_COLUMN = 4, 5, 6, 7


class _Views:
    """The first `count` returned records and the staging rows they are
    read into."""

    def __init__(self, count: int, records: np.ndarray, objects: np.ndarray,
                 array: np.ndarray):
        flat = records.reshape(-1)
        words = np.ndarray((count, rec.OBJECT_WORD_FIELDS), dtype="<i4", buffer=flat,
                           strides=(rec.OBJECT_SIZE, 4))
        self.extra = records[:count, rec.OBJECT_SIZE - 1]
        self.conf = np.ndarray((count,), dtype="<f4", buffer=flat,
                               offset=rec.MotObjectInfo.conf.offset, strides=(rec.OBJECT_SIZE,))
        self.leading_words = words[:, :_RECORD_WORDS_IN_RESULT]
        self.box = words[:, :4]
        # id and label, the record's words 6 and 5, go to columns 4 and 6.
        self.id_and_label = words[:, 6:4:-1]

        self.objects_bytes = objects.view(np.uint8)[:count * RESULT_DTYPE.itemsize]
        words_of_objects = objects[:count].view(np.int32).reshape(count, _RESULT_WORDS)
        self.objects_leading = words_of_objects[:, :_RECORD_WORDS_IN_RESULT]
        self.objects_index = words_of_objects[:, _RECORD_WORDS_IN_RESULT]

        self.array = array[:count]
        self.array_box = self.array[:, :4]
        self.array_id_and_cls = self.array[:, _ID_COLUMN:_INDEX_COLUMN:2]
        self.array_conf = self.array[:, _CONF_COLUMN]
        self.array_index = self.array[:, _INDEX_COLUMN]


class ResultReader:
    """Reads the object list's first `count` records after MotAlgoProcess."""

    def __init__(self, records: np.ndarray):
        """records: the object list's 60 x 221 bytes."""
        self._records = records
        self._objects = np.zeros(rec.OBJECT_LIST_CAPACITY, dtype=RESULT_DTYPE)
        self._array = np.zeros((rec.OBJECT_LIST_CAPACITY, len(ARRAY_COLUMNS)))
        self._views = [None] * (rec.OBJECT_LIST_CAPACITY + 1)

    def _views_of(self, count: int) -> _Views:
        views = self._views[count]
        if views is None:
            views = self._views[count] = _Views(count, self._records, self._objects,
                                                self._array)
        return views

    def objects(self, count: int) -> np.ndarray:
        """The returned objects as a RESULT_DTYPE array of its own."""
        views = self._views_of(count)
        views.objects_leading[...] = views.leading_words
        views.objects_index[...] = views.extra
        # A structured copy goes field by field; a copy of the bytes does not.
        return np.frombuffer(bytearray(views.objects_bytes), dtype=RESULT_DTYPE)

    def array(self, count: int) -> np.ndarray:
        """The returned objects as a float64 array of its own, one row
        [x1, y1, x2, y2, id, conf, cls, det_ind] each."""
        views = self._views_of(count)
        views.array_box[...] = views.box
        views.array_id_and_cls[...] = views.id_and_label
        views.array_conf[...] = views.conf
        views.array_index[...] = views.extra
        return views.array.copy()

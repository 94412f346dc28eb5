"""A detector's class ids mapped to the library's labels."""

from typing import Mapping

import numpy as np

from . import _records as rec

# Class ids are looked up in a table, so they are bounded (detectors number
# their classes from 0; the largest common sets have a few thousand).
MAX_CLASS_ID = 2**16 - 1
# The label sent for a class the map does not name: an object the library
# passes back untouched.
UNMAPPED_LABEL = 0


def _class_id(key) -> int:
    if isinstance(key, (bool, np.bool_)) or not isinstance(key, (int, np.integer)) \
            or not 0 <= key <= MAX_CLASS_ID:
        raise ValueError("class_map keys must be class ids from 0 to %d, got %r" %
                         (MAX_CLASS_ID, key))
    return int(key)


def _label(value) -> int:
    if isinstance(value, (bool, np.bool_)) or value not in rec.TRACKED_LABELS:
        raise ValueError("class_map values must be the library's labels 1 (human), 2 (cat) "
                         "or 3 (dog), got %r" % (value,))
    return int(value)


class ClassMap:
    """Maps class ids to labels; every class it does not name becomes label
    0, which the library passes back untouched."""

    def __init__(self, mapping: Mapping):
        if not isinstance(mapping, Mapping):
            raise TypeError("class_map must be a mapping of class ids to labels, e.g. "
                            "{0: 1, 15: 2, 16: 3}")
        self.mapping = {_class_id(key): _label(value) for key, value in mapping.items()}
        if not self.mapping:
            raise ValueError("class_map maps no class")
        # Entry id + 1 holds a class's label; the first and last entries
        # catch, by clipping, every id below 0 and above the largest key.
        self._table = np.full(max(self.mapping) + 3, UNMAPPED_LABEL, dtype=np.int32)
        for key, label in self.mapping.items():
            self._table[key + 1] = label

    def labels(self, classes: np.ndarray) -> np.ndarray:
        """The labels of an array of integer class ids (int64 or narrower)."""
        return self._table.take(classes.astype(np.int64) + 1, mode="clip")

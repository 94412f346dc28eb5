"""What the two forms of update return: the structured rows of
Tracker.update and the columns of Tracker.update_array's M x 8 array. The
helper (_native) fills both from the records MotAlgoProcess returned."""

import numpy as np

# A returned object: box, conf, label and id of its record, and the input
# row, which travels in the record's carried byte `extra`; VeduzBindingObject
# in C.
RESULT_DTYPE = np.dtype([("box", "<i4", (4,)), ("score", "<f4"), ("label", "<i4"),
                         ("id", "<i4"), ("index", "<i4")])

# Columns of update_array's rows.
ARRAY_COLUMNS = ("x1", "y1", "x2", "y2", "id", "conf", "cls", "det_ind")

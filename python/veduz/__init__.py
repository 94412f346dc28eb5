"""veduz: the libVeDuz.so multi-object tracker from Python.

The real library, loaded with ctypes and driven through its five exported
functions, so that what is measured here is what the camera gets::

    import veduz
    with veduz.Tracker() as tracker:
        for boxes, scores, labels in frames:
            objects = tracker.update(boxes, scores, labels)
            print(objects["id"], objects["box"], objects["index"])

or, as the common Python trackers take and give them, N x 6 detections
[x1, y1, x2, y2, conf, cls] in and M x 8 tracks [x1, y1, x2, y2, id, conf,
cls, det_ind] out: ``tracks = tracker.update_array(dets)``.
"""

from ._library import MotError
from ._records import CLASS_NAMES, LABEL_CAT, LABEL_DOG, LABEL_HUMAN, OBJECT_LIST_CAPACITY
from ._results import RESULT_DTYPE
from .host import (load_properties, set_log_file, set_log_logging, set_log_stderr, set_property,
                   version)
from .motchallenge import (Frame, SequenceInfo, keep_highest_scores, read_detections,
                           read_seqinfo, read_sequence, safe_file_name, write_results)
from .evaluation import evaluate
from .tracker import Tracker
from ._project import package_version

__version__ = package_version()

__all__ = [
    "CLASS_NAMES", "Frame", "LABEL_CAT", "LABEL_DOG", "LABEL_HUMAN", "MotError",
    "OBJECT_LIST_CAPACITY", "RESULT_DTYPE", "SequenceInfo", "Tracker", "evaluate",
    "keep_highest_scores", "load_properties", "read_detections", "read_seqinfo",
    "read_sequence", "safe_file_name", "set_log_file", "set_log_logging", "set_log_stderr",
    "set_property", "version", "write_results",
]

"""veduz.Tracker: one instance of libVeDuz.so's tracker, driven through its
exported functions exactly as a camera host drives it."""

import ctypes
import threading
import weakref
from typing import Optional, Tuple

import numpy as np

from . import _detections as det
from . import _library
from . import _records as rec

_UINT64_LIMIT = 2**64


def _uint64(name: str, value) -> int:
    if not isinstance(value, (int, np.integer)) or not 0 <= value < _UINT64_LIMIT:
        raise ValueError("%s must be an integer from 0 to 2**64 - 1" % name)
    return int(value)


def _release(library: _library.Library, handle: ctypes.c_void_p, lock: threading.Lock) -> None:
    with lock:
        library.deinit(ctypes.byref(handle))


class Tracker:
    """Tracks humans (label 1), cats (2) and dogs (3) frame by frame through
    libVeDuz.so; every other label is passed back untouched.

    library: path of libVeDuz.so; None searches $VEDUZ_LIBRARY, the library
    installed beside this package, the build trees (build/host, then
    build/run), then the loader's path.
    image_size: (width, height) in pixels. Boxes are clipped to it, and the
    library's frame dump (a host debug switch) gets a grey image of that size.
    frame_rate: frames per second, for the default frame tag (the frame's time
    in microseconds, as veduz-replay sets it).

    Track identifiers are counted per class by the whole process: two trackers
    alive at once draw from the same counters, so their ids never coincide.
    Use as a context manager or call close(); a forgotten tracker is released
    when it is garbage-collected.
    """

    def __init__(self, library: Optional[str] = None, *,
                 image_size: Optional[Tuple[int, int]] = None, frame_rate: float = 25.0):
        self._library = _library.load(library)
        self._image_size = self._checked_image_size(image_size)
        if not frame_rate > 0 or frame_rate == float("inf"):
            raise ValueError("frame_rate must be a positive number, got %r" % (frame_rate,))
        self._frame_micros = 1e6 / frame_rate
        self._frames = 0
        self._build_records()
        self._handle = ctypes.c_void_p()
        # Calls on one instance must not overlap, and ctypes lets go of the
        # interpreter lock during a call: each update holds this lock
        # throughout (other trackers may run at the same time).
        self._lock = threading.Lock()
        init = rec.MotInitParam()
        code = self._library.init(ctypes.byref(self._handle), ctypes.byref(init),
                                  ctypes.sizeof(rec.MotInitParam))
        _library.check("MotAlgoInit", code)
        if not self._handle.value:
            raise RuntimeError("MotAlgoInit returned RC_OK but no instance")
        self._finalizer = weakref.finalize(self, _release, self._library, self._handle,
                                           self._lock)

    @staticmethod
    def _checked_image_size(image_size) -> Optional[Tuple[int, int]]:
        if image_size is None:
            return None
        width, height = (int(v) for v in image_size)
        if not (0 < width <= 65536 and 0 < height <= 65536):
            raise ValueError("image_size must be two sizes from 1 to 65536, got %r" % (image_size,))
        return width, height

    def _build_records(self) -> None:
        # The host's records, owned by this tracker and reused every frame.
        raw = np.zeros(ctypes.sizeof(rec.MotObjectList), dtype=np.uint8)
        self._list = rec.MotObjectList.from_buffer(raw)
        self._count = raw[:4].view("<i4")
        objects = raw[rec.OBJECTS_OFFSET:rec.OBJECTS_OFFSET +
                      rec.OBJECT_LIST_CAPACITY * rec.OBJECT_SIZE]
        self._objects = objects.reshape(rec.OBJECT_LIST_CAPACITY, rec.OBJECT_SIZE)
        self._writer = det.RecordWriter(self._image_size, self._objects)
        self._returned = det.returned_view(self._objects)
        width, height = self._image_size or (0, 0)
        self._pixels = np.full(width * height * 3 // 2 + 1, 128, dtype=np.uint8)
        self._image = rec.MotImage(pixelData=self._pixels.ctypes.data, width=width, height=height)
        self._param = rec.MotProcessParam(ibuf=ctypes.pointer(self._image),
                                          objects=ctypes.pointer(self._list))
        self._param_address = ctypes.addressof(self._param)
        self._index_column = np.arange(rec.OBJECT_LIST_CAPACITY, dtype=np.uint8)
        self._keypoints_written = False

    @property
    def library_path(self) -> str:
        """The libVeDuz.so this tracker runs on."""
        return self._library.path

    @property
    def closed(self) -> bool:
        return not self._finalizer.alive

    def _require_open(self) -> None:
        if not self._finalizer.alive:
            raise RuntimeError("the tracker is closed")

    def update(self, boxes, scores, labels, *, box_format: str = "tlbr",
               frame_number: Optional[int] = None, frame_tag: Optional[int] = None,
               keypoints=None, mass_centers=None, head_centers=None) -> np.ndarray:
        """Tracks one frame and returns its objects.

        boxes: N x 4 numbers in pixels, in box_format "tlbr" (left, top,
        right, bottom), "tlwh" or "cxcywh"; clipped to the image and rounded
        to integer corners (halves away from zero). scores: N confidences.
        labels: N integers, 1 human, 2 cat, 3 dog, anything else passed
        through. At most 60 detections; the library tracks at most 15 of each
        class (the first in input order).
        frame_number, frame_tag: the host's frame values (log and dump only);
        by default the count of updates since creation or reset, and that
        frame's time in microseconds.
        keypoints: N rows of 168 bytes each (any numeric dtype), carried for
        humans. mass_centers, head_centers: N x 2 (x, y) or N x 3 (x, y,
        score); by default the box centre and, for humans, the point below
        the box's top by an eighth of its height at the centre's x, with the
        detection's score.

        Returns a structured array with one row per returned object, in the
        library's order (others first, then humans, cats, dogs): "box" (left,
        top, right, bottom), "score", "label", "id" (track id, -1 for
        passed-through others) and "index", the row of the input it came from.
        Detections that did not lead to a confirmed track are not returned.
        """
        with self._lock:
            return self._update(boxes, scores, labels, box_format, frame_number, frame_tag,
                                keypoints, mass_centers, head_centers)

    def _update(self, boxes, scores, labels, box_format, frame_number, frame_tag, keypoints,
                mass_centers, head_centers) -> np.ndarray:
        self._require_open()
        number, tag = self._frame_values(frame_number, frame_tag)
        # A failure leaves the records half written, which is harmless: they
        # are only handed to the library after a complete frame.
        n = self._writer.write(boxes, scores, labels, box_format, mass_centers, head_centers)
        objects = self._objects
        if keypoints is not None:
            keypoint_area = objects[:n, rec.OBJECT_WORDS_BYTES:rec.OBJECT_SIZE - 1]
            keypoint_area[:] = det.keypoint_bytes(keypoints, n)
            self._keypoints_written = True
        elif self._keypoints_written:
            # Returned records carry input keypoints or zeros: while none are
            # given, the areas stay zero once cleared.
            objects[:, rec.OBJECT_WORDS_BYTES:rec.OBJECT_SIZE - 1] = 0
            self._keypoints_written = False
        # The library carries `extra` through unchanged: it names the input row.
        objects[:n, rec.OBJECT_SIZE - 1] = self._index_column[:n]
        self._count[0] = n
        self._param.frameNumber = number
        self._param.frameTag = tag
        code = self._library.process(self._handle, self._param_address,
                                     ctypes.sizeof(rec.MotProcessParam))
        _library.check("MotAlgoProcess", code)
        self._frames = number
        return self._collect(n)

    def _frame_values(self, frame_number, frame_tag) -> Tuple[int, int]:
        number = self._frames + 1 if frame_number is None else _uint64("frame_number",
                                                                       frame_number)
        if frame_tag is not None:
            return number, _uint64("frame_tag", frame_tag)
        # The frame's time in microseconds, one frame interval per frame.
        return number, int(number * self._frame_micros) % _UINT64_LIMIT

    def _collect(self, fed: int) -> np.ndarray:
        count = int(self._count[0])
        if not 0 <= count <= fed:
            raise RuntimeError("MotAlgoProcess returned count %d for %d detections" % (count, fed))
        return self._returned[:count].astype(det.RESULT_DTYPE)

    def reset(self) -> None:
        """Forgets every track; frame numbers restart at 1. The identifier
        counters, shared by the whole process, restart only when no other
        instance of the library exists."""
        with self._lock:
            self._require_open()
            code = self._library.reset(self._handle)
            _library.check("MotAlgoReset", code)
            self._frames = 0

    def close(self) -> None:
        """Releases the instance (MotAlgoDeinit); closing again does nothing."""
        self._finalizer()

    def __enter__(self) -> "Tracker":
        self._require_open()
        return self

    def __exit__(self, *exc_info) -> None:
        self.close()

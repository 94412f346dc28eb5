"""MOTChallenge files as veduz-replay reads and writes them: seqinfo.ini,
detection files ("frame,id,left,top,width,height,conf,..." with frames from
1) and tracker result files."""

import itertools
import math
import os
import stat
from pathlib import Path
from typing import Iterable, List, NamedTuple, Optional, Tuple

import numpy as np

from . import _records as rec
from ._library import PathLike

_STORED_COLUMNS = 10
# The largest values veduz-replay reads.
_LARGEST = {"seqLength": 1000000, "imWidth": rec.MAX_IMAGE_SIDE, "imHeight": rec.MAX_IMAGE_SIDE}
_COLUMN_NAMES = ("frame", "id", "left", "top", "width", "height")
# Frame tags count microseconds in 64 bits up to the last frame.
_SMALLEST_FRAME_RATE = 0.001


class SequenceInfo(NamedTuple):
    """The [Sequence] section of seqinfo.ini (0 where a value is absent)."""
    name: str
    length: int
    width: int
    height: int
    frame_rate: float


class Frame(NamedTuple):
    """One frame's detections: boxes as N x 4 float64 corners (left, top,
    right, bottom), scores as float32 and labels as int32."""
    boxes: np.ndarray
    scores: np.ndarray
    labels: np.ndarray


def _error(path, line: int, message: str) -> ValueError:
    # A quoted field's bytes that are not UTF-8 show as U+FFFD, printable.
    message = message.encode("utf-8", "surrogateescape").decode("utf-8", "replace")
    return ValueError("%s:%d: %s" % (os.fspath(path), line, message) if line else
                      "%s: %s" % (os.fspath(path), message))


def _number(text: str) -> Optional[float]:
    # The tool's numbers are ASCII, without Python's other spaces.
    if not text.isascii() or text.strip() != text:
        return None
    try:
        value = float(text)
    except ValueError:
        return None
    return value if math.isfinite(value) and "_" not in text else None


def _text_lines(path):
    """The lines of a text file as the tool reads them: bytes that are not
    UTF-8 kept (as surrogates), the first line without its byte-order mark;
    UTF-16 text is refused."""
    with open(path, encoding="utf-8", errors="surrogateescape") as lines:
        for line_number, text in enumerate(lines, 1):
            if line_number == 1:
                if text[:2] in ("\udcff\udcfe", "\udcfe\udcff"):
                    raise _error(path, 1, "the file is UTF-16 text; save it as UTF-8")
                text = text[1:] if text[:1] == "\ufeff" else text
            yield line_number, text


def _positive_int(text: str) -> Optional[int]:
    value = _number(text)
    return int(value) if value is not None and value == int(value) and value >= 1 else None


def read_seqinfo(path: PathLike) -> SequenceInfo:
    """Reads the [Sequence] section; seqLength is required."""
    values = {"name": "", "seqLength": 0, "imWidth": 0, "imHeight": 0, "frameRate": 0.0}
    in_sequence = False
    for line_number, text in _text_lines(path):
        text = text.strip(" \t\r\n")
        if not text or text[0] in ";#":
            continue
        if text[0] == "[":
            if text[-1] != "]":
                raise _error(path, line_number, "malformed section header")
            in_sequence = text == "[Sequence]"
            continue
        key, eq, value = text.partition("=")
        if not eq:
            raise _error(path, line_number, "expected key=value")
        key, value = key.strip(" \t"), value.strip(" \t")
        if not in_sequence or key not in values:
            continue
        if key == "name":
            values[key] = value
        elif key == "frameRate":
            rate = _number(value)
            if rate is None or rate <= 0:
                raise _error(path, line_number, "frameRate must be a positive number")
            if rate < _SMALLEST_FRAME_RATE:
                raise _error(path, line_number, "frameRate %s is too small (at least %g)" %
                             (value, _SMALLEST_FRAME_RATE))
            values[key] = rate
        else:
            parsed = _positive_int(value)
            if parsed is None:
                raise _error(path, line_number, "%s must be a positive integer" % key)
            if parsed > _LARGEST[key]:
                raise _error(path, line_number, "%s %s is too large (at most %d)" %
                             (key, value, _LARGEST[key]))
            values[key] = parsed
    if values["seqLength"] == 0:
        raise _error(path, 0, "no seqLength in section [Sequence]")
    return SequenceInfo(values["name"], values["seqLength"], values["imWidth"],
                        values["imHeight"], values["frameRate"])


def _parse_row(text: str, class_column: int) -> Tuple[Optional[List[float]], str]:
    fields = [field.strip(" \t\r\n") for field in text.split(",")]
    # A trailing comma leaves an empty last column, not a missing value.
    if len(fields) > 1 and not fields[-1]:
        fields.pop()
    needed = max(7, class_column)
    if len(fields) < needed:
        return None, "expected at least %d comma-separated columns, found %d" % (needed,
                                                                                len(fields))
    values = []
    for column, field in enumerate(fields, 1):
        value = _number(field)
        if value is None:
            name = "column %d" % column
            if column <= len(_COLUMN_NAMES):
                name += " (%s)" % _COLUMN_NAMES[column - 1]
            return None, "%s is not a finite number: '%s'" % (name, field)
        values.append(value)
    if values[0] != int(values[0]) or values[0] < 1:
        return None, "frame must be an integer of at least 1, found '%s'" % fields[0]
    # A frame holds a list of its own: a far frame number would fill memory.
    if values[0] > _LARGEST["seqLength"]:
        return None, "frame %d is too large (at most %d)" % (values[0], _LARGEST["seqLength"])
    if values[1] != int(values[1]):
        return None, "id must be an integer, found '%s'" % fields[1]
    if values[4] < 0:
        return None, "negative width " + fields[4]
    if values[5] < 0:
        return None, "negative height " + fields[5]
    if class_column and values[class_column - 1] != int(values[class_column - 1]):
        return None, "class label in column %d must be an integer, found '%s'" % (
            class_column, fields[class_column - 1])
    return values, ""


def _is_header(text: str) -> bool:
    # A column header such as "frame,id,left,...": its first field is a
    # word, not a number ("nan" and "inf" are bad rows, not headers).
    first = text.split(",", 1)[0].strip(" \t\r\n")
    return first[:1].isascii() and first[:1].isalpha() and first[:3].lower() not in ("inf",
                                                                                       "nan")


def read_detections(path: PathLike, *, label: int = rec.LABEL_HUMAN,
                    class_column: Optional[int] = None,
                    length: Optional[int] = None) -> List[Frame]:
    """Reads a detection file into one Frame per frame (frame 1 at index 0).

    Every row is of class `label`, unless class_column (7 to 10, 1-based)
    names the column holding each row's label. length: the sequence's frame
    count (a later frame is an error); by default the last frame in the file.
    A bad line raises ValueError naming the file and line.
    """
    column = class_column or 0
    if column and not 7 <= column <= _STORED_COLUMNS:
        raise ValueError("class_column must be a column from 7 to 10, got %r" % (class_column,))
    rows = []
    last_frame = 0
    header_seen = False
    for line_number, text in _text_lines(path):
        if not text.strip(" \t\r\n"):
            continue
        if not rows and not header_seen and _is_header(text):
            header_seen = True
            continue
        values, problem = _parse_row(text, column)
        if values is None:
            raise _error(path, line_number, problem)
        frame = int(values[0])
        if frame < last_frame:
            raise _error(path, line_number, "frame %d comes after frame %d (frames must not "
                         "go backwards)" % (frame, last_frame))
        if length is not None and frame > length:
            raise _error(path, line_number, "frame %d is beyond the sequence's %d frames" %
                         (frame, length))
        last_frame = frame
        row_label = int(values[column - 1]) if column else label
        rows.append((frame, values[2], values[3], values[4], values[5], values[6], row_label))
    frames = length if length is not None else max(last_frame, 1)
    return _group_frames(rows, frames)


def _group_frames(rows, frames: int) -> List[Frame]:
    table = np.array([row[:6] for row in rows], dtype=np.float64).reshape(-1, 6)
    labels = np.array([row[6] for row in rows], dtype=np.int64).reshape(-1)
    if labels.size and (labels.min() < -(2**31) or labels.max() > 2**31 - 1):
        raise ValueError("class labels must fit in 32 bits")
    frame_of_row = table[:, 0].astype(np.int64)
    boxes = np.concatenate([table[:, 1:3], table[:, 1:3] + table[:, 3:5]], axis=1)
    scores = table[:, 5].astype(np.float32)
    starts = np.searchsorted(frame_of_row, np.arange(1, frames + 2))
    return [Frame(boxes[a:b], scores[a:b], labels[a:b].astype(np.int32))
            for a, b in zip(starts[:-1], starts[1:])]


def _extent(path: Path, boxes: np.ndarray, column: int) -> int:
    # An image just big enough for every box, at least 2 and even.
    extent = float(boxes[:, column].max()) if boxes.size else 0.0
    if extent > rec.MAX_IMAGE_SIDE:
        raise _error(path, 0, "boxes reach %s %g, beyond the largest image of %d pixels; give "
                     "the image size in seqinfo.ini" % ("xy"[column - 2], extent,
                                                       rec.MAX_IMAGE_SIDE))
    pixels = int(math.ceil(max(extent, 2.0)))
    return pixels + pixels % 2


def read_sequence(directory: PathLike, *, label: int = rec.LABEL_HUMAN,
                  class_column: Optional[int] = None) -> Tuple[SequenceInfo, List[Frame]]:
    """Reads a sequence directory's seqinfo.ini and det/det.txt. The sequence
    is named by its directory, as veduz-replay and the MOTChallenge
    evaluation name it (not by seqinfo.ini's name); without an image size,
    the smallest even size that holds every box."""
    directory = Path(directory)
    info = read_seqinfo(directory / "seqinfo.ini")
    frames = read_detections(directory / "det" / "det.txt", label=label,
                             class_column=class_column, length=info.length)
    info = info._replace(name=directory.resolve().name)
    if info.width <= 0 or info.height <= 0:
        boxes = np.concatenate([f.boxes for f in frames]) if frames else np.zeros((0, 4))
        detections = directory / "det" / "det.txt"
        info = info._replace(width=_extent(detections, boxes, 2),
                             height=_extent(detections, boxes, 3))
    return info, frames


_MAX_FILE_NAME_BYTES = 200


def safe_file_name(name: str) -> str:
    """A sequence name (from seqinfo.ini or anywhere else in the input) made
    one harmless file name, as veduz-replay names its outputs: separators
    ("/", "\\"), ":" and control characters become "_", a name of only dots
    gets a leading "_", an empty one becomes "unnamed", and it is cut to 200
    bytes of UTF-8. Nothing derived from it can lie outside the output
    directory."""
    safe = "".join("_" if c in "/\\:" or ord(c) < 0x20 or ord(c) == 0x7f else c for c in name)
    # Cut as the tool cuts, by bytes; a cut character is kept as its bytes.
    safe = safe.encode("utf-8", "surrogateescape")[:_MAX_FILE_NAME_BYTES].decode(
        "utf-8", "surrogateescape")
    if not safe:
        return "unnamed"
    return "_" + safe if safe.strip(".") == "" else safe


def keep_highest_scores(frame: Frame, capacity: int = rec.OBJECT_LIST_CAPACITY) -> Frame:
    """The frame's `capacity` highest-scoring detections (ties: the earlier
    first), in their original order: what veduz-replay hands the library
    when a frame has more than its list can carry."""
    if frame.scores.shape[0] <= capacity:
        return frame
    order = np.argsort(-frame.scores, kind="stable")[:capacity]
    kept = np.sort(order)
    return Frame(frame.boxes[kept], frame.scores[kept], frame.labels[kept])


def _tracked_rows(objects: np.ndarray, label: Optional[int]):
    """ids, labels, boxes (left, top, right, bottom) and scores of the
    tracked objects (id not -1) of a Tracker.update() or
    Tracker.update_array() result, only those of `label` when given."""
    if objects.dtype.names is None:
        table = np.asarray(objects).reshape(-1, 8)
        ids, labels = table[:, 4].astype(np.int64), table[:, 6].astype(np.int64)
        boxes, scores = table[:, :4].astype(np.int64), table[:, 5]
    else:
        ids, labels = objects["id"], objects["label"]
        boxes, scores = objects["box"], objects["score"]
    keep = (ids != -1) if label is None else (ids != -1) & (labels == label)
    return ids[keep], labels[keep], boxes[keep], scores[keep]


def format_result_rows(frame: int, ids, boxes, scores) -> str:
    """Result lines "frame,id,left,top,width,height,conf,-1,-1,-1"."""
    lines = []
    for id_, (left, top, right, bottom), score in zip(ids.tolist(), boxes.tolist(),
                                                       scores.tolist()):
        lines.append("%d,%d,%d,%d,%d,%d,%.6g,-1,-1,-1\n" % (
            frame, id_, left, top, right - left, bottom - top, score))
    return "".join(lines)


def _class_name(label: int) -> str:
    return rec.CLASS_NAMES.get(label, "class %d" % label)


_partial_numbers = itertools.count()


def _create_partial(path: Path) -> Tuple[Path, int]:
    """A new empty file next to path, named as veduz-replay names its
    temporary files, and a descriptor open for writing it. A name left by an
    earlier process of the same id is skipped."""
    flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC
    for _ in range(100):
        suffix = ".%d.%d.partial" % (os.getpid(), next(_partial_numbers))
        # The name is cut to leave room for the suffix within the usual 255 bytes.
        name = os.fsdecode(os.fsencode(path.name)[:255 - len(suffix)])
        partial = path.with_name(name + suffix)
        try:
            return partial, os.open(partial, flags, 0o666)
        except FileExistsError:
            continue
    raise FileExistsError("no free temporary name next to %s" % path)


def _check_replaceable(path: Path) -> None:
    """The finished file is renamed over whatever is at path, which would
    replace a device, pipe or socket (run as root, /dev/null itself)."""
    try:
        mode = os.stat(path).st_mode
    except OSError:
        return
    if not (stat.S_ISREG(mode) or stat.S_ISDIR(mode)):
        raise ValueError("%s is not a regular file (a device, pipe or socket): results are "
                         "written to a new file and renamed over the old one, so give a "
                         "file's path" % path)


def write_results(path: PathLike, tracks: Iterable[Tuple[int, np.ndarray]], *,
                  label: Optional[int] = None) -> None:
    """Writes a MOTChallenge result file from (frame number, objects) pairs,
    objects being Tracker.update() or Tracker.update_array() results. Only
    tracked objects are written (id not -1), and only those of `label` when
    given. Track ids are counted per class, so one file holds one class:
    without `label`, tracks of a second class raise ValueError (write each
    class to a file of its own). The file appears only when complete
    (written to a file of its own, path.<pid>.<n>.partial, then renamed, so
    that writers of the same path at once never share one); a failure
    leaves no file."""
    path = Path(path)
    _check_replaceable(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    partial, fd = _create_partial(path)
    classes = set()
    try:
        with os.fdopen(fd, "w", encoding="ascii", newline="\n") as out:
            for frame, objects in tracks:
                ids, labels, boxes, scores = _tracked_rows(objects, label)
                if label is None:
                    classes.update(labels.tolist())
                    if len(classes) > 1:
                        raise ValueError(
                            "tracks of %s in one result file: ids are counted per class, so "
                            "write each class with label=..." %
                            " and ".join(_class_name(c) for c in sorted(classes)))
                out.write(format_result_rows(int(frame), ids, boxes, scores))
        os.replace(partial, path)
    except BaseException:
        partial.unlink(missing_ok=True)
        raise

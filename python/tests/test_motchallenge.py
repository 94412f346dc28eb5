"""Reading MOTChallenge detections and sequence descriptions, writing result
files, and the capacity rule, as veduz-replay does them."""

import os
import stat

import numpy as np
import pytest

import veduz
from veduz.motchallenge import Frame


def write(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    if isinstance(text, bytes):
        path.write_bytes(text)
    else:
        path.write_text(text)
    return path


def test_detections_are_grouped_by_frame_as_corner_boxes(tmp_path):
    path = write(tmp_path / "det.txt", "1,-1,10,20,30,40,0.9,2,-1,-1\n"
                                       "1,-1,1.5,2.25,3,4,0.5,3,-1,-1\n"
                                       "\n"
                                       "3,-1,0,0,5,5,0.25,9,-1,-1\n")
    frames = veduz.read_detections(path, class_column=8)
    assert len(frames) == 3
    np.testing.assert_array_equal(frames[0].boxes, [[10, 20, 40, 60], [1.5, 2.25, 4.5, 6.25]])
    assert frames[0].labels.tolist() == [2, 3] and frames[2].labels.tolist() == [9]
    assert frames[0].scores.dtype == np.float32 and frames[1].boxes.shape == (0, 4)
    as_dogs = veduz.read_detections(path, label=veduz.LABEL_DOG, length=5)
    assert len(as_dogs) == 5 and as_dogs[0].labels.tolist() == [3, 3]


@pytest.mark.parametrize("text, class_column, message", [
    ("1,-1,10,20,30,40\n", None, r":1: expected at least 7 comma-separated columns, found 6"),
    ("1,-1,10,20,30,40,0.9\n1,-1,10,x,30,40,0.9\n", None,
     r":2: column 4 \(top\) is not a finite number: 'x'"),
    ("1,-1,10,20,30,40,nan\n", None, r":1: column 7 is not a finite number"),
    ("0,-1,10,20,30,40,0.9\n", None, r":1: frame must be an integer of at least 1"),
    ("1.5,-1,10,20,30,40,0.9\n", None, r":1: frame must be an integer"),
    ("1,-1,10,20,-3,40,0.9\n", None, r":1: negative width -3"),
    ("1,-1,10,20,3,-4,0.9\n", None, r":1: negative height -4"),
    ("2,-1,10,20,3,4,0.9\n1,-1,10,20,3,4,0.9\n", None, r":2: frame 1 comes after frame 2"),
    ("9,-1,10,20,3,4,0.9\n", None, r":1: frame 9 is beyond the sequence's 5 frames"),
    ("1,-1,10,20,3,4,0.9,1.5\n", 8, r":1: class label in column 8 must be an integer"),
    ("1,-1,10,20,3,4,0.9\n", 8, r":1: expected at least 8 comma-separated columns, found 7"),
    # As the tool: only the first row may be a header, "nan" is no word, an
    # empty column before the last one is no number, and digits are ASCII.
    ("1,-1,10,20,3,4,0.9\nframe,id\n", None, r":2: expected at least 7 comma-separated"),
    ("nan,id,left,top,width,height,conf\n", None, r":1: column 1 \(frame\) is not a finite"),
    ("1,-1,10,20,3,4,0.9,,\n", None, r":1: column 8 is not a finite number: ''"),
    ("1,-1,10,20,30,40,\n", None, r":1: expected at least 7 comma-separated columns, found 6"),
    ("1,-1,\u0661\u0660,20,3,4,0.9\n", None, r":1: column 3 \(left\) is not a finite number"),
    ("1,-1,10,20,3,4,0.9\n".encode("utf-16"), None, r":1: the file is UTF-16 text"),
    (b"1,-1,10,20,3,4,0.9\xff\n", None, ":1: column 7 is not a finite number: '0.9\ufffd'"),
])
def test_a_bad_detection_line_is_named_by_file_and_line(tmp_path, text, class_column, message):
    path = write(tmp_path / "det.txt", text)
    with pytest.raises(ValueError, match="det.txt" + message):
        veduz.read_detections(path, class_column=class_column, length=5)


def test_a_frame_beyond_the_longest_sequence_is_refused_before_any_frame_is_made(tmp_path):
    # Without a length the frames run to the last one: 31 bytes, 2e9 frames.
    path = write(tmp_path / "det.txt", "2000000000,-1,10,20,3,4,0.9\n")
    with pytest.raises(ValueError, match=r"det.txt:1: frame 2000000000 is too large "
                                         r"\(at most 1000000\)"):
        veduz.read_detections(path)
    # The largest frame number is read (and then compared with the length).
    with pytest.raises(ValueError, match=r"last.txt:1: frame 1000000 is beyond the sequence's 5"):
        veduz.read_detections(write(tmp_path / "last.txt", "1000000,-1,1,2,3,4,0.9\n"), length=5)


@pytest.mark.parametrize("text, expected", [
    ("[Sequence]\nname=a\nseqLength=3\nimWidth=64\nimHeight=48\nframeRate=30\n",
     ("a", 3, 64, 48, 30.0)),
    ("; comment\n[Other]\nseqLength=9\n[Sequence]\nseqLength = 4\n", ("", 4, 0, 0, 0.0)),
])
def test_seqinfo_is_read_from_its_sequence_section(tmp_path, text, expected):
    assert tuple(veduz.read_seqinfo(write(tmp_path / "seqinfo.ini", text))) == expected


@pytest.mark.parametrize("text, message", [
    ("[Sequence]\nname=a\n", "no seqLength"),
    ("[Sequence]\nseqLength=0\n", ":2: seqLength must be a positive integer"),
    ("[Sequence]\nseqLength=3\nframeRate=-1\n", ":3: frameRate must be a positive number"),
    ("[Sequence\nseqLength=3\n", ":1: malformed section header"),
    ("[Sequence]\nseqLength\n", ":2: expected key=value"),
    ("[Sequence]\nseqLength=3\nimWidth=8193\n", ":3: imWidth 8193 is too large \\(at most 8192\\)"),
    ("[Sequence]\nseqLength=3\nframeRate=0.0005\n",
     ":3: frameRate 0.0005 is too small \\(at least 0.001\\)"),
    ("[Sequence]\nseqLength=\u0665\n", ":2: seqLength must be a positive integer"),
])
def test_a_bad_seqinfo_is_refused(tmp_path, text, message):
    with pytest.raises(ValueError, match=message):
        veduz.read_seqinfo(write(tmp_path / "seqinfo.ini", text))


def test_a_sequence_without_image_size_gets_the_boxes_extent(tmp_path):
    write(tmp_path / "seq" / "seqinfo.ini", "[Sequence]\nseqLength=2\n")
    write(tmp_path / "seq" / "det" / "det.txt", "1,-1,10,20,30.2,40,0.9\n2,-1,0,0,5,60.5,0.9\n")
    info, frames = veduz.read_sequence(tmp_path / "seq")
    assert (info.name, info.width, info.height, len(frames)) == ("seq", 42, 62, 2)
    # No image beyond the largest a tracker takes.
    write(tmp_path / "seq" / "det" / "det.txt", "1,-1,10,20,30,40,0.9\n2,-1,8000,0,200.5,6,0.9\n")
    with pytest.raises(ValueError, match="det.txt: boxes reach x 8200.5, beyond the largest image "
                                         "of 8192 pixels"):
        veduz.read_sequence(tmp_path / "seq")


def test_a_crowded_frame_keeps_its_highest_scores_in_input_order():
    scores = np.linspace(0.1, 0.9, 65).astype(np.float32)[::-1].copy()
    scores[[3, 62]] = scores[59]  # ties with the last kept score: the earlier wins
    boxes = np.arange(65 * 4, dtype=np.float64).reshape(65, 4)
    kept = veduz.keep_highest_scores(Frame(boxes, scores, np.arange(65, dtype=np.int32)))
    expected = [k for k in range(65) if k not in (60, 61, 62, 63, 64)]
    assert kept.labels.tolist() == expected
    np.testing.assert_array_equal(kept.boxes, boxes[expected])
    small = Frame(boxes[:3], scores[:3], np.arange(3, dtype=np.int32))
    assert veduz.keep_highest_scores(small) is small


def objects(rows):
    result = np.zeros(len(rows), dtype=veduz.RESULT_DTYPE)
    for k, (id_, label, box, score) in enumerate(rows):
        result[k]["id"], result[k]["label"], result[k]["box"] = id_, label, box
        result[k]["score"], result[k]["index"] = score, k
    return result


def as_array(result):
    # The same objects as update_array returns them.
    return np.column_stack([result["box"], result["id"], result["score"], result["label"],
                            result["index"]]).astype(np.float64)


FRAMES = [(1, objects([(-1, 7, (0, 0, 5, 5), 0.5), (3, 1, (10, 20, 50, 100), 0.123456789)])),
          (2, objects([(4, 2, (1, 2, 3, 4), 1e-5), (3, 1, (12, 20, 52, 101), 0.5)]))]


HUMAN_LINES = "1,3,10,20,40,80,0.123457,-1,-1,-1\n2,3,12,20,40,81,0.5,-1,-1,-1\n"


@pytest.mark.parametrize("form", [lambda result: result, as_array], ids=["objects", "array"])
@pytest.mark.parametrize("label, keep_cats, expected", [
    (veduz.LABEL_HUMAN, True, HUMAN_LINES),
    (veduz.LABEL_CAT, True, "2,4,1,2,2,2,1e-05,-1,-1,-1\n"),
    (None, False, HUMAN_LINES),  # one class: no label needed
])
def test_a_result_file_holds_the_tracked_objects_of_one_class(tmp_path, form, label, keep_cats,
                                                              expected):
    path = tmp_path / "out" / "seq.txt"
    frames = [(frame, form(result if keep_cats else result[result["label"] != veduz.LABEL_CAT]))
              for frame, result in FRAMES]
    veduz.write_results(path, frames, label=label)
    assert path.read_text() == expected
    assert [p.name for p in path.parent.iterdir()] == ["seq.txt"]


def test_tracks_of_two_classes_are_refused_without_a_label(tmp_path):
    # Each class counts its ids from 1: one file would give two tracks one id.
    path = tmp_path / "seq.txt"
    with pytest.raises(ValueError, match="tracks of human and cat in one result file"):
        veduz.write_results(path, FRAMES)
    assert list(tmp_path.iterdir()) == []


def test_a_failed_write_leaves_no_file(tmp_path):
    path = tmp_path / "seq.txt"

    def broken():
        yield 1, objects([(3, 1, (10, 20, 50, 100), 0.5)])
        raise KeyError("the tracker went away")

    with pytest.raises(KeyError):
        veduz.write_results(path, broken())
    assert list(tmp_path.iterdir()) == []


@pytest.mark.parametrize("first_fails", [False, True])
def test_two_writers_of_one_file_at_once_do_not_share_a_temporary(tmp_path, first_fails):
    path = tmp_path / "seq.txt"
    second = [(1, objects([(5, 1, (0, 0, 4, 4), 0.5)]))]

    def first():
        yield 2, objects([(3, 1, (10, 20, 50, 100), 0.5)])
        veduz.write_results(path, second)  # while the first is still being written
        if first_fails:
            raise KeyError("the tracker went away")

    if first_fails:
        with pytest.raises(KeyError):
            veduz.write_results(path, first())
    else:
        veduz.write_results(path, first())
    expected = "1,5,0,0,4,4,0.5,-1,-1,-1\n" if first_fails else "2,3,10,20,40,80,0.5,-1,-1,-1\n"
    assert path.read_text() == expected
    assert [p.name for p in tmp_path.iterdir()] == ["seq.txt"]


def test_a_path_that_is_no_regular_file_is_refused_and_left_there(tmp_path):
    # Renaming the finished file over a pipe (or, as root, /dev/null) would
    # replace it with a regular file.
    os.mkfifo(tmp_path / "pipe")
    (tmp_path / "link").symlink_to("pipe")
    for name in ("pipe", "link"):
        with pytest.raises(ValueError, match="is not a regular file"):
            veduz.write_results(tmp_path / name, FRAMES, label=veduz.LABEL_HUMAN)
    assert stat.S_ISFIFO((tmp_path / "pipe").lstat().st_mode)
    assert (tmp_path / "link").is_symlink()
    assert sorted(p.name for p in tmp_path.iterdir()) == ["link", "pipe"]


def test_the_longest_file_name_still_has_room_for_its_temporary_file(tmp_path):
    path = tmp_path / ("x" * 255)
    veduz.write_results(path, [(1, objects([(5, 1, (0, 0, 4, 4), 0.5)]))])
    assert path.read_text() == "1,5,0,0,4,4,0.5,-1,-1,-1\n"
    assert [p.name for p in tmp_path.iterdir()] == [path.name]


@pytest.mark.parametrize("name, safe", [
    ("TUD-Campus", "TUD-Campus"),
    ("MOT17-05 (DPM)", "MOT17-05 (DPM)"),
    ("../../evil", ".._.._evil"),
    ("/etc/passwd", "_etc_passwd"),
    ("a\\b", "a_b"),
    ("c:name", "c_name"),
    ("..", "_.."),
    (".", "_."),
    ("", "unnamed"),
    ("line\nbreak\x1b[31m\x7f", "line_break_[31m_"),
    ("caf\u00e9", "caf\u00e9"),
    pytest.param("x" * 1000, "x" * 200, id="long"),
    # Cut inside a character, as the tool cuts: its first byte stays.
    pytest.param("x" * 199 + "\u00e9", "x" * 199 + "\udcc3", id="long-cut-in-a-character"),
])
def test_a_name_from_the_input_becomes_one_harmless_file_name(name, safe):
    assert veduz.safe_file_name(name) == safe

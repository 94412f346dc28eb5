"""The package against veduz-replay on the built-in scene: the example
script, run in its own process so that no other tracker of this test run
has advanced the process-wide identifier counters, must write result files
byte-identical to the replay tool's."""

import os
import shutil
import subprocess
import sys

import pytest

import veduz
from conftest import PYTHON_DIR, SOURCE_DIR

EXAMPLE = SOURCE_DIR / "examples" / "track_sequence.py"
CLASSES = ("human", "cat", "dog")


@pytest.fixture(scope="module")
def scene(replay_tool, tmp_path_factory):
    """The built-in scene as a sequence directory, and veduz-replay's own
    results for it."""
    work = tmp_path_factory.mktemp("scene")
    subprocess.run([replay_tool, "--write-scene", str(work / "scene"), "-o", str(work / "replay"),
                    "--no-progress"], check=True, stdout=subprocess.DEVNULL)
    return work


def run_example(*arguments):
    environment = dict(os.environ, PYTHONPATH=str(PYTHON_DIR))
    return subprocess.run([sys.executable, str(EXAMPLE), *map(str, arguments)], check=True,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          env=environment)


def test_the_package_writes_the_replay_tools_result_files(scene):
    run_example(scene / "scene", "--class-column", 8, "-o", scene / "python", "--no-score")
    for name in CLASSES:
        replayed = (scene / "replay" / name / "veduz-synthetic.txt").read_bytes()
        assert replayed, name
        # The written scene is named by its folder.
        assert (scene / "python" / name / "scene.txt").read_bytes() == replayed, name


def test_evaluate_scores_a_class_of_a_result_with_the_replay_tool(scene):
    replayed = scene / "replay" / "dog" / "veduz-synthetic.txt"
    gt = scene / "scene" / "gt" / "gt.txt"
    metrics = veduz.evaluate(replayed, gt, scene / "scene", label=veduz.LABEL_DOG,
                             gt_format="labels")
    figures = metrics["combined"]["classes"][0]
    gt_rows = [line.split(",") for line in gt.read_text().splitlines()]
    dog_boxes = sum(1 for row in gt_rows if int(float(row[7])) == veduz.LABEL_DOG and
                    float(row[6]) != 0)
    assert figures["counts"]["gtBoxes"] == dog_boxes
    assert figures["counts"]["trackerBoxes"] == len(replayed.read_text().splitlines())
    assert 0 < figures["scores"]["MOTA"] <= 100


def test_evaluate_takes_paths_that_look_like_options(scene, monkeypatch):
    # A folder named "-seq", given relative to the working directory.
    shutil.copytree(scene / "scene", scene / "-seq", dirs_exist_ok=True)
    monkeypatch.chdir(scene)
    replayed = os.path.join("replay", "dog", "veduz-synthetic.txt")
    arguments = dict(label=veduz.LABEL_DOG, gt_format="labels")
    as_options = veduz.evaluate(replayed, os.path.join("-seq", "gt", "gt.txt"), "-seq", **arguments)
    plain = veduz.evaluate(replayed, scene / "scene" / "gt" / "gt.txt", scene / "scene",
                           **arguments)
    assert as_options["combined"]["classes"] == plain["combined"]["classes"]
    # Not the tool's --version, but a sequence of that name that is not there.
    with pytest.raises(NotADirectoryError, match="no sequence directory --version"):
        veduz.evaluate(replayed, sequence="--version", **arguments)


@pytest.mark.parametrize("arguments, error, message", [
    (dict(result="missing.txt", gt="scene/gt/gt.txt"), RuntimeError, "missing.txt: cannot open"),
    (dict(result="replay/cat/veduz-synthetic.txt", gt="nothing.txt"), RuntimeError,
     "nothing.txt: cannot open"),
    (dict(result="r.txt"), ValueError, "needs gt=FILE or sequence=DIRECTORY"),
    (dict(result="r.txt", gt="gt.txt", gt_format="mot99"), ValueError, "gt_format"),
])
def test_evaluate_reports_what_went_wrong(scene, arguments, error, message):
    arguments = {key: (scene / value if key in ("result", "gt") else value)
                 for key, value in arguments.items()}
    with pytest.raises(error, match=message):
        veduz.evaluate(**arguments)


def test_a_sequence_name_from_the_input_names_one_file_inside_the_output(replay_tool, tmp_path):
    # Named by its folder, whatever seqinfo.ini says; a name of only dots names no directory.
    sequence = tmp_path / "..."
    (sequence / "det").mkdir(parents=True)
    (sequence / "seqinfo.ini").write_text(
        "[Sequence]\nname=../../evil\nseqLength=2\nimWidth=64\nimHeight=48\n")
    (sequence / "det" / "det.txt").write_text(
        "1,-1,1,2,10,10,0.9,-1,-1,-1\n2,-1,2,2,10,10,0.9,-1,-1,-1\n")
    run_example(sequence, "-o", tmp_path / "python" / "out", "--no-score")
    subprocess.run([replay_tool, str(sequence), "-o", str(tmp_path / "replay" / "out"),
                    "--no-progress"], check=True, stdout=subprocess.DEVNULL)
    written = sorted(str(path.relative_to(tmp_path)) for path in tmp_path.rglob("_...*"))
    assert written == ["python/out/human/_....txt", "replay/out/_....log",
                       "replay/out/_....timeline.svg", "replay/out/human/_....txt"]
    assert ((tmp_path / "python/out/human/_....txt").read_bytes() ==
            (tmp_path / "replay/out/human/_....txt").read_bytes())


def test_files_as_editors_leave_them_are_read_as_the_replay_tool_reads_them(scene, replay_tool):
    """The scene saved as other programs save text: byte-order marks, a
    column header, a comma ending each row, CRLF line ends and a name that
    is not UTF-8. The tool reads it; the package must read the same."""
    odd = scene / "odd"
    shutil.copytree(scene / "scene", odd, dirs_exist_ok=True)
    rows = (scene / "scene" / "det" / "det.txt").read_text().splitlines()
    (odd / "det" / "det.txt").write_bytes(
        ("\ufeffframe,id,bb_left,bb_top,bb_width,bb_height,conf,class\r\n" +
         "".join(row + ",\r\n" for row in rows)).encode("utf-8"))
    seqinfo = (scene / "scene" / "seqinfo.ini").read_text()
    (odd / "seqinfo.ini").write_bytes(b"\xef\xbb\xbf" + seqinfo.replace(
        "[Sequence]\n", "[Sequence]\nname=sc\xe8ne\n", 1).encode("latin-1"))
    run_example(odd, "--class-column", 8, "-o", scene / "odd-python", "--no-score")
    subprocess.run([replay_tool, str(odd), "--class-column", "8", "-o", str(scene / "odd-replay"),
                    "--no-progress"], check=True, stdout=subprocess.DEVNULL)
    for name in CLASSES:
        replayed = (scene / "odd-replay" / name / "odd.txt").read_bytes()
        assert replayed == (scene / "replay" / name / "veduz-synthetic.txt").read_bytes(), name
        assert (scene / "odd-python" / name / "odd.txt").read_bytes() == replayed, name


def test_the_example_names_a_missing_sequence_without_a_traceback(tmp_path):
    environment = dict(os.environ, PYTHONPATH=str(PYTHON_DIR))
    done = subprocess.run([sys.executable, str(EXAMPLE), str(tmp_path / "none"), "-o",
                           str(tmp_path / "out")], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, env=environment)
    assert done.returncode == 1
    assert done.stderr.startswith("track_sequence.py: ") and "none/seqinfo.ini" in done.stderr
    assert "Traceback" not in done.stderr
    assert not (tmp_path / "out").exists()

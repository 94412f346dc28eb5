"""Scoring a result file with the replay tool's evaluator, so that Python
and the command line report the same numbers from the same code."""

import json
import os
import subprocess
import tempfile
from typing import Any, Dict, Optional

from . import _library
from . import _records as rec
from ._library import PathLike

GT_FORMATS = ("auto", "mot15", "mot17", "mot20", "labels")


def evaluate(result: PathLike, gt: Optional[PathLike] = None,
             sequence: Optional[PathLike] = None, *, label: int = rec.LABEL_HUMAN,
             gt_format: str = "auto", replay: Optional[PathLike] = None) -> Dict[str, Any]:
    """Scores a MOTChallenge result file against a ground truth and returns
    the metrics as a dict, exactly as `veduz-replay --score RESULT --json
    FILE` writes them: HOTA, CLEAR-MOT and identity figures under
    ["combined"]["classes"][0]["scores"] (e.g. "HOTA", "MOTA", "IDF1") and
    the counts under ...["counts"] (e.g. "idSwitches", "misses").

    gt: the ground-truth file; by default sequence/gt/gt.txt. sequence: a
    sequence directory, whose seqinfo.ini gives the frame count. label: the
    class of the result (1 human, 2 cat, 3 dog), scored against that class's
    rows of a "labels" ground truth. gt_format: auto, mot15, mot17, mot20
    or labels. replay: path of veduz-replay (default: $VEDUZ_REPLAY, the
    installed tool, the build trees, PATH).
    """
    if gt is None and sequence is None:
        raise ValueError("evaluate needs gt=FILE or sequence=DIRECTORY")
    if sequence is not None and not os.path.isdir(sequence):
        raise NotADirectoryError("no sequence directory %s" % os.fspath(sequence))
    if gt_format not in GT_FORMATS:
        raise ValueError("gt_format must be one of %s, got %r" % (", ".join(GT_FORMATS), gt_format))
    tool = _library.find_replay_tool(replay)
    with tempfile.TemporaryDirectory(prefix="veduz-evaluate-") as scratch:
        output = os.path.join(scratch, "metrics.json")
        # Paths go in absolute, so that none reads as an option, and the
        # sequence after "--", where every argument is an input.
        command = [tool, "--score", os.path.abspath(result), "--label", str(int(label)),
                   "--gt-format", gt_format, "--json", output]
        if gt is not None:
            command += ["--gt", os.path.abspath(gt)]
        if sequence is not None:
            command += ["--", os.path.abspath(sequence)]
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            raise RuntimeError("veduz-replay --score failed (exit %d): %s" %
                               (done.returncode, done.stderr.strip()))
        with open(output, encoding="utf-8") as metrics:
            return json.load(metrics)

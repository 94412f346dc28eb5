"""The package against veduz-replay on the built-in scene: the example
script, run in its own process so that no other tracker of this test run
has advanced the process-wide identifier counters, must write result files
byte-identical to the replay tool's."""

import os
import subprocess
import sys

import pytest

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
        assert (scene / "python" / name / "veduz-synthetic.txt").read_bytes() == replayed, name

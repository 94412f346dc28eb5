"""The host stand-in's controls through the package: properties reach the
library (the bypass switch, read on every call, shows it), and refusals are
errors."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

import veduz
from veduz import _library

BYPASS = "vendor.camera.vrl.MotAlgo.bypass"
BOXES = [[10, 10, 50, 90], [100, 10, 140, 90], [200, 200, 230, 260]]
LABELS = [1, 2, 0]


@pytest.fixture
def bypass_cleared():
    yield
    veduz.set_property(BYPASS, None)


def returned_as_given(tracker):
    objects = tracker.update(BOXES, [0.9, 0.8, 0.7], LABELS)
    return objects["index"].tolist() == [0, 1, 2] and objects["id"].tolist() == [-1, -1, -1]


def test_version_is_the_librarys():
    assert veduz.version() == "MotAlgo Project V2023.1.3"


def test_a_property_set_reaches_the_library(tracker, bypass_cleared):
    assert not returned_as_given(tracker)  # tracked: others first, ids given
    veduz.set_property(BYPASS, True)
    assert returned_as_given(tracker)      # bypassed: the list comes back untouched
    veduz.set_property(BYPASS, None)
    assert not returned_as_given(tracker)


def test_properties_load_from_a_file(tracker, bypass_cleared, tmp_path):
    path = tmp_path / "veduz.prop"
    path.write_text("# switches for the run\n\n%s=1\nvendor.camera.vrl.test.unused=1\n" % BYPASS)
    assert veduz.load_properties(path) == 2
    assert returned_as_given(tracker)


@pytest.mark.parametrize("call, error, message", [
    (lambda: veduz.set_property("vendor.camera.vrl.x", "v" * 92), ValueError, "refused"),
    (lambda: veduz.set_property("", "1"), TypeError, "key"),
    (lambda: veduz.set_property("vendor.camera.vrl.x", 1.5), TypeError, "value"),
    (lambda: veduz.load_properties("/nonexistent/veduz.prop"), FileNotFoundError, "veduz.prop"),
    (lambda: veduz.set_log_file("/nonexistent/dir/veduz.log"), OSError, "veduz.log"),
])
def test_refused_host_controls_raise(call, error, message):
    with pytest.raises(error, match=message):
        call()


@pytest.mark.parametrize("library, environment, message", [
    ("/nonexistent/libVeDuz.so", None, "/nonexistent/libVeDuz.so: no such file"),
    (None, "/nonexistent/other.so", "/nonexistent/other.so: no such file"),
    (__file__, None, "cannot load .*test_host.py"),
])
def test_a_library_that_is_not_there_is_named(monkeypatch, library, environment, message):
    if environment is not None:
        monkeypatch.setenv("VEDUZ_LIBRARY", environment)
    with pytest.raises(RuntimeError, match=message):
        veduz.Tracker(library)


def test_the_environment_names_the_library(monkeypatch, tmp_path):
    with veduz.Tracker() as tracker:
        copy = tmp_path / "libVeDuz-copy.so"
        shutil.copyfile(tracker.library_path, copy)
    monkeypatch.setenv("VEDUZ_LIBRARY", str(copy))
    with veduz.Tracker() as tracker:
        assert tracker.library_path == str(copy)
        assert len(tracker.update([[10, 10, 50, 90]], [0.9], [1])) == 1


def test_a_checkout_finds_its_build_trees_host_before_run(tmp_path):
    """A copy of the package in a checkout's python/ finds the library and
    the replay tool in build/run (the main command's) and prefers build/host
    (the development build) once it exists."""
    with veduz.Tracker() as tracker:
        library = tracker.library_path
    tool = _library.find_replay_tool()
    checkout = tmp_path / "checkout"
    shutil.copytree(Path(veduz.__file__).parent, checkout / "python" / "veduz",
                    ignore=shutil.ignore_patterns("__pycache__", "_installed.py"))
    (checkout / "CMakeLists.txt").write_text("project(VeDuz VERSION 1.2.3)\n")
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("VEDUZ_LIBRARY", "VEDUZ_REPLAY")}
    environment["PYTHONPATH"] = str(checkout / "python")
    environment["PATH"] = "/usr/bin:/bin"
    probe = ("import veduz, veduz._library as l\n"
             "t = veduz.Tracker()\nprint(t.library_path)\nprint(l.find_replay_tool())\nt.close()")
    for tree in ("run", "host"):
        (checkout / "build" / tree / "interface").mkdir(parents=True)
        (checkout / "build" / tree / "tools").mkdir(parents=True)
        shutil.copyfile(library, checkout / "build" / tree / "interface" / "libVeDuz.so")
        shutil.copy(tool, checkout / "build" / tree / "tools" / "veduz-replay")
        done = subprocess.run([sys.executable, "-c", probe], env=environment, cwd=str(tmp_path),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        assert done.returncode == 0, done.stderr
        build = checkout / "build" / tree
        assert done.stdout.splitlines() == [str(build / "interface" / "libVeDuz.so"),
                                             str(build / "tools" / "veduz-replay")]

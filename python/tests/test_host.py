"""The host stand-in's controls through the package: properties reach the
library (the bypass switch, read on every call, shows it), and refusals are
errors."""

import logging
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


def test_the_library_and_the_package_have_one_version():
    # The package reads the project's version; the library is built with it.
    assert veduz.version() == "MotAlgo Project V" + veduz.__version__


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
    """A copy of the package in a checkout's python/ finds the library, its
    helper and the replay tool in build/run (the main command's) and prefers
    build/host (the development build) once it exists."""
    with veduz.Tracker() as tracker:
        library, helper = tracker.library_path, tracker._helper.path
    tool = _library.find_replay_tool()
    checkout = tmp_path / "checkout"
    shutil.copytree(Path(veduz.__file__).parent, checkout / "python" / "veduz",
                    ignore=shutil.ignore_patterns("__pycache__", "_installed.py"))
    (checkout / "CMakeLists.txt").write_text("project(VeDuz VERSION 1.2.3)\n")
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("VEDUZ_LIBRARY", "VEDUZ_BINDING", "VEDUZ_REPLAY")}
    environment["PYTHONPATH"] = str(checkout / "python")
    environment["PATH"] = "/usr/bin:/bin"
    probe = ("import veduz, veduz._library as l\n"
             "t = veduz.Tracker()\nprint(t.library_path)\nprint(t._helper.path)\n"
             "print(l.find_replay_tool())\nt.close()")
    for tree in ("run", "host"):
        for folder in ("interface", "tools", "python/native"):
            (checkout / "build" / tree / folder).mkdir(parents=True)
        shutil.copyfile(library, checkout / "build" / tree / "interface" / "libVeDuz.so")
        shutil.copyfile(helper, checkout / "build" / tree / "python" / "native" /
                        "libVeDuzBinding.so")
        shutil.copy(tool, checkout / "build" / tree / "tools" / "veduz-replay")
        done = subprocess.run([sys.executable, "-c", probe], env=environment, cwd=str(tmp_path),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        assert done.returncode == 0, done.stderr
        build = checkout / "build" / tree
        assert done.stdout.splitlines() == [str(build / "interface" / "libVeDuz.so"),
                                             str(build / "python" / "native" /
                                                 "libVeDuzBinding.so"),
                                             str(build / "tools" / "veduz-replay")]


# One tracked frame in a process of its own, whose standard error is the
# library's log as the stand-in leaves it.
ONE_FRAME = ("import veduz\nwith veduz.Tracker() as t:\n"
             "    t.update([[10, 10, 50, 90]], [0.9], [1])\n"
             "    t.update([[12, 10, 52, 90]], [0.9], [1])\n")


@pytest.mark.parametrize("setting, logged", [(None, False), ("0", False), ("1", True)])
def test_the_library_is_quiet_in_python_unless_asked(setting, logged):
    environment = dict(os.environ, PYTHONPATH=str(Path(veduz.__file__).parent.parent))
    environment.pop("VEDUZ_LOG_STDERR", None)
    if setting is not None:
        environment["VEDUZ_LOG_STDERR"] = setting
    done = subprocess.run([sys.executable, "-c", ONE_FRAME], env=environment,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    assert done.returncode == 0, done.stderr
    assert ("I VRL.VeDuz.CMotAlgo: [MotProcess   , 290] process human result" in done.stderr) \
        == logged
    assert logged or done.stderr == ""


@pytest.fixture
def forwarded(caplog):
    """The library's lines in Python's logging for the test, the logger
    "veduz" at INFO."""
    caplog.set_level(logging.INFO, logger="veduz")
    veduz.set_log_logging(True)
    yield caplog
    veduz.set_log_logging(False)
    logging.getLogger("veduz").setLevel(logging.NOTSET)


def library_records(caplog):
    return [(r.name, r.levelname, r.getMessage()[:26]) for r in caplog.records
            if r.name.startswith("VRL.VeDuz.")]


def test_log_lines_become_records_named_by_their_tag_at_their_level(tracker, forwarded):
    tracker.update([[10, 10, 50, 90]], [0.9], [1])
    tracker.update([[10, 10, 50, 90]], [0.9], [9])  # nothing to track: a warning
    assert library_records(forwarded) == [
        ("VRL.VeDuz.CMotAlgo", "INFO", "[MotProcess   , 290] proce"),
        ("VRL.VeDuz.CMotAlgo", "WARNING", "[MotProcess   , 161] proce")]
    assert not forwarded.records[0].getMessage().endswith("\n")


def test_records_follow_the_loggers_level_and_stop_when_asked(tracker, forwarded, monkeypatch):
    # Lines below the logger's level do not even reach Python.
    logger, reached = logging.getLogger("veduz"), []
    monkeypatch.setattr(logger, "isEnabledFor",
                        lambda level: reached.append(level) or logging.Logger.isEnabledFor(
                            logger, level))
    logger.setLevel(logging.WARNING)
    tracker.update([[10, 10, 50, 90]], [0.9], [1])
    assert library_records(forwarded) == [] and reached == []
    logging.getLogger("veduz").setLevel(logging.INFO)
    tracker.update([[10, 10, 50, 90]], [0.9], [1])
    assert [name for name, _, _ in library_records(forwarded)] == ["VRL.VeDuz.CMotAlgo"]
    veduz.set_log_logging(False)
    tracker.update([[10, 10, 50, 90]], [0.9], [1])
    assert len(library_records(forwarded)) == 1


def test_an_installed_copy_names_only_the_places_it_searched(tmp_path):
    """A package outside a checkout and without a library of its own names
    the loader's search, not build trees that cannot exist."""
    site = tmp_path / "site-packages"
    shutil.copytree(Path(veduz.__file__).parent, site / "veduz",
                    ignore=shutil.ignore_patterns("__pycache__", "_installed.py", "lib"))
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("VEDUZ_LIBRARY", "LD_LIBRARY_PATH")}
    environment["PYTHONPATH"] = str(site)
    done = subprocess.run([sys.executable, "-c", "import veduz; veduz.Tracker()"],
                          env=environment, cwd=str(tmp_path), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)
    message = done.stderr.strip().splitlines()
    assert message[-2].endswith("cannot load libVeDuz.so (set VEDUZ_LIBRARY or pass "
                                "library=PATH):")
    assert message[-1].startswith("  cannot load libVeDuz.so: ")
    assert message[-1].endswith("(the loader's path: LD_LIBRARY_PATH, ldconfig)")


def test_the_readmes_first_use_prints_only_tracks(tmp_path):
    readme = (Path(veduz.__file__).parent.parent.parent / "README.md").read_text()
    python_section = readme[readme.index("## Python"):]
    example = python_section.split("```python\n", 1)[1].split("```", 1)[0]
    environment = dict(os.environ, PYTHONPATH=str(Path(veduz.__file__).parent.parent))
    environment.pop("VEDUZ_LOG_STDERR", None)
    done = subprocess.run([sys.executable, "-c", example], env=environment, cwd=str(tmp_path),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout.splitlines() == ["track 1 box %d.0 20.0 %d.0 120.0" % (x, x + 40)
                                        for x in (10, 12, 14)]


# A pipeline logging the library's debug lines whose dropped trackers hang in
# reference cycles: the garbage collector may run inside a record's handler,
# that is inside a library call holding the library's log lock, and there
# find such a tracker (here it runs on every record). Printed after each
# call: how many instances MotAlgoDeinit has released so far.
COLLECTED_WHILE_LOGGING = """
import gc, logging, veduz
veduz.set_property("vendor.camera.vrl.mot.debuglog.enable", True)
released = []
class Collecting(logging.Handler):
    def emit(self, record):
        released.append(record.getMessage().startswith("[MotAlgoDeinit,"))
        gc.collect()
logger = logging.getLogger("veduz")
logger.setLevel(logging.DEBUG)
logger.addHandler(Collecting())
veduz.set_log_logging(True)
def drop_in_a_cycle():
    cycle = [veduz.Tracker()]
    cycle.append(cycle)
with veduz.Tracker() as tracker:
    for x in range(3):
        drop_in_a_cycle()
        tracker.update([[10 + x, 10, 50 + x, 90]], [0.9], [1])
        print(sum(released))
    drop_in_a_cycle()
    tracker.reset()
    print(sum(released))
print(sum(released))
"""


def test_a_tracker_collected_while_a_log_record_is_handled_is_released_after_the_call():
    environment = dict(os.environ, PYTHONPATH=str(Path(veduz.__file__).parent.parent))
    environment.pop("VEDUZ_LOG_STDERR", None)
    # A deadlock shows as the time-out.
    done = subprocess.run([sys.executable, "-c", COLLECTED_WHILE_LOGGING], env=environment,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == ["1", "2", "3", "4", "5"]


# A handler of the library's records that raises: as a Ctrl-C does when it
# comes while a record is handled.
RAISING_HANDLER = """
import logging, veduz
class Raising(logging.Handler):
    def emit(self, record):
        raise %s
logger = logging.getLogger("veduz")
logger.setLevel(logging.INFO)
veduz.set_log_logging(True)
with veduz.Tracker() as tracker:
    raising = Raising()
    logger.addHandler(raising)
    try:
        print("returned", len(tracker.update([[10, 10, 50, 90]], [0.9], [1])))
    except KeyboardInterrupt:
        print("interrupted")
    logger.removeHandler(raising)
    print("then", len(tracker.update([[12, 10, 52, 90]], [0.9], [1])))
"""


@pytest.mark.parametrize("raised, status, printed, reported", [
    # Ends the update once the library call has returned; the tracker goes on.
    ("KeyboardInterrupt", 0, ["interrupted", "then 1"], None),
    ("SystemExit(3)", 3, [], None),
    # An error is reported, as logging reports a failing handler, and the
    # update returns.
    ("ZeroDivisionError", 0, ["returned 1", "then 1"], "ZeroDivisionError"),
])
def test_a_ctrl_c_or_exit_in_a_log_handler_is_raised_after_the_call(raised, status, printed,
                                                                     reported):
    environment = dict(os.environ, PYTHONPATH=str(Path(veduz.__file__).parent.parent))
    environment.pop("VEDUZ_LOG_STDERR", None)
    done = subprocess.run([sys.executable, "-c", RAISING_HANDLER % raised], env=environment,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
    assert (done.returncode, done.stdout.splitlines()) == (status, printed), done.stderr
    if reported is None:
        assert done.stderr == ""
    else:
        assert "Exception ignored on calling ctypes callback" in done.stderr
        assert reported in done.stderr

"""The wheel as a new user gets it: built from this checkout without network
or build isolation, holding the Release library (exactly its five exports)
and the host stand-in under its own platform tag, and installed into a fresh
virtual environment and into a plain folder, where it finds its library by
itself, stays quiet and tracks a sequence as the package of the checkout
does."""

import json
import os
import subprocess
import sys
import zipfile

import pytest

from veduz import _library
from veduz._project import project_version
from conftest import PYTHON_DIR, SOURCE_DIR

pytestmark = pytest.mark.packaging

SEQUENCE = SOURCE_DIR / "tests" / "data" / "mot" / "gt" / "MOT15-train" / "TUD-Campus"
EXPORTS = ["GetVersion", "MotAlgoDeinit", "MotAlgoInit", "MotAlgoProcess", "MotAlgoReset"]
# ELF e_machine values and the platform tags of their Linux wheels.
ELF_MACHINES = {62: "linux_x86_64", 183: "linux_aarch64"}

# Tracks the sequence with whatever veduz the interpreter finds and prints
# where it came from and the tracks, as JSON.
PROBE = """
import json, sys, veduz
info, frames = veduz.read_sequence(sys.argv[1])
tracks = []
with veduz.Tracker(image_size=(info.width, info.height)) as tracker:
    for frame in frames:
        objects = tracker.update(frame.boxes, frame.scores, frame.labels)
        tracks.append([[int(o["id"]), int(o["index"])] for o in objects])
    library = tracker.library_path
print(json.dumps({"package": veduz.__file__, "library": library, "version": veduz.__version__,
                  "library_version": veduz.version(), "tracks": tracks}))
"""


def clean_environment():
    # A user's shell: no pointer at a library, no checkout on the path.
    return {key: value for key, value in os.environ.items()
            if key not in ("VEDUZ_LIBRARY", "VEDUZ_REPLAY", "VEDUZ_LOG_STDERR", "PYTHONPATH")}


def run(command, **options):
    done = subprocess.run([str(part) for part in command], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, env=options.pop("env", None) or
                          clean_environment(), **options)
    assert done.returncode == 0, "%s failed:\n%s\n%s" % (command, done.stdout, done.stderr)
    return done


def probe(python, work, env=None):
    done = run([python, "-c", PROBE, SEQUENCE], cwd=str(work), env=env)
    assert done.stderr == ""  # no log line unless asked for
    return json.loads(done.stdout)


@pytest.fixture(scope="module")
def wheel(tmp_path_factory):
    out = tmp_path_factory.mktemp("dist")
    run([sys.executable, "-m", "build", "--wheel", "--no-isolation", "--outdir", out, PYTHON_DIR])
    [built] = out.glob("*.whl")
    return built


@pytest.fixture(scope="module")
def expected_tracks(tmp_path_factory):
    # The checkout's package on the build's library, in a process of its own
    # as the installed ones run (track ids are counted by the process).
    environment = dict(clean_environment(), PYTHONPATH=str(PYTHON_DIR),
                       VEDUZ_LIBRARY=_library.load().path)
    return probe(sys.executable, tmp_path_factory.mktemp("checkout"), env=environment)["tracks"]


def elf_machine(content: bytes) -> int:
    return int.from_bytes(content[18:20], "little")


def test_the_wheel_holds_the_release_library_and_the_stand_in_under_its_tag(wheel, tmp_path):
    version = project_version(SOURCE_DIR / "CMakeLists.txt")
    with zipfile.ZipFile(wheel) as archive:
        names = set(archive.namelist())
        library = archive.read("veduz/lib/libVeDuz.so")
        metadata = archive.read("veduz-%s.dist-info/METADATA" % version).decode()
        written_version = archive.read("veduz/_version.py").decode()
    assert {"veduz/lib/libVeDuzPlatformHost.so", "veduz/py.typed", "veduz/tracker.py"} <= names
    assert wheel.name == "veduz-%s-py3-none-%s.whl" % (version, ELF_MACHINES[elf_machine(library)])
    assert 'VERSION = "%s"' % version in written_version
    assert "Version: %s\n" % version in metadata and 'extra == "test"' in metadata
    (tmp_path / "libVeDuz.so").write_bytes(library)
    symbols = run(["nm", "-D", "--defined-only", tmp_path / "libVeDuz.so"]).stdout
    # The version node of the version script is an absolute symbol, not a function.
    functions = sorted(line.split()[-1].split("@")[0] for line in symbols.splitlines()
                       if line.split()[1] != "A")
    assert functions == EXPORTS
    assert ".debug_info" not in run(["readelf", "-S", tmp_path / "libVeDuz.so"]).stdout


def test_pip_installs_a_working_package_into_a_fresh_virtual_environment(tmp_path,
                                                                         expected_tracks):
    # The user's command, with pip's build isolation as it comes: nothing to fetch.
    environment = tmp_path / "env"
    run([sys.executable, "-m", "venv", "--system-site-packages", environment])
    python = environment / "bin" / "python"
    run([python, "-m", "pip", "install", "--no-index", PYTHON_DIR])
    found = probe(python, tmp_path)
    site = str(environment / "lib")
    assert found["package"].startswith(site) and found["library"].startswith(site)
    assert found["library"].endswith("veduz/lib/libVeDuz.so")
    assert found["version"] == project_version(SOURCE_DIR / "CMakeLists.txt")
    assert found["library_version"] == "MotAlgo Project V" + found["version"]
    assert found["tracks"] == expected_tracks


def test_the_wheel_installed_into_a_folder_works_from_there(wheel, tmp_path, expected_tracks):
    target = tmp_path / "site"
    run([sys.executable, "-m", "pip", "install", "--no-index", "--no-deps", "--target", target,
         wheel])
    found = probe(sys.executable, tmp_path, env=dict(clean_environment(), PYTHONPATH=str(target)))
    assert found["library"] == str(target / "veduz" / "lib" / "libVeDuz.so")
    assert found["tracks"] == expected_tracks

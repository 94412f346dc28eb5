"""Shared fixtures: the package under test is the checkout's own, and the
library and tools are the build's (VEDUZ_LIBRARY and VEDUZ_REPLAY, set by the
test command; otherwise the build tree)."""

import sys
from pathlib import Path

import numpy as np
import pytest

PYTHON_DIR = Path(__file__).resolve().parent.parent
SOURCE_DIR = PYTHON_DIR.parent
sys.path.insert(0, str(PYTHON_DIR))

import veduz  # noqa: E402
from veduz import _library  # noqa: E402


def pytest_configure(config):
    config.addinivalue_line("markers", "packaging: builds and installs the wheel (slow; run "
                            "apart by the test command)")


@pytest.fixture
def tracker():
    with veduz.Tracker() as instance:
        yield instance


@pytest.fixture(scope="session")
def replay_tool():
    try:
        tool = _library.find_replay_tool()
    except RuntimeError as error:
        pytest.skip(str(error))
    return tool


def moving_boxes(start, velocity, frame, size=(40, 80)):
    """Corner boxes of objects starting at (x, y) points, moving by velocity
    pixels per frame."""
    start = np.asarray(start, dtype=np.float64)
    top_left = start + frame * np.asarray(velocity, dtype=np.float64)
    return np.concatenate([top_left, top_left + np.asarray(size, dtype=np.float64)], axis=1)

#!/usr/bin/env python3
"""The binding's own cost per Tracker.update(): the time of the whole call
minus the time spent inside MotAlgoProcess, for steady scenes of 15 humans
and of 15 humans + 15 cats + 15 dogs moving with a little noise.

    /usr/bin/python3 python/bench/bench_binding.py [--frames 3000] [--library PATH]

The library's info log is turned off (as in the C benchmarks); the time
inside MotAlgoProcess is measured around the ctypes call, so it includes
the ctypes call itself, whose floor (a GetVersion() round trip) is printed too.
"""

import argparse
import statistics
import sys
import time
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
import veduz  # noqa: E402


def scene(per_class, classes, frames, seed=3):
    """Per frame: float64 corner boxes, scores and labels of objects on a
    grid, each drifting steadily with half a pixel of noise."""
    rng = np.random.default_rng(seed)
    count = per_class * len(classes)
    labels = np.repeat(np.array(classes), per_class)
    start = np.stack([(np.arange(count) % 9) * 70 + 10, (np.arange(count) // 9) * 90 + 10], axis=1)
    velocity = rng.uniform(-0.5, 0.5, size=(count, 2))
    scores = rng.uniform(0.6, 0.95, size=count)
    out = []
    for f in range(frames):
        top_left = start + velocity * f + rng.normal(0, 0.5, size=(count, 2))
        boxes = np.concatenate([top_left, top_left + [40, 80]], axis=1)
        out.append((boxes, scores, labels))
    return out


def measure(library, frames):
    with veduz.Tracker(library, image_size=(640, 480)) as tracker:
        loaded = tracker._library
        real_process = loaded.process
        inside = []

        def timed_process(*arguments):
            start = time.perf_counter_ns()
            code = real_process(*arguments)
            inside.append(time.perf_counter_ns() - start)
            return code

        total = []
        loaded.process = timed_process
        try:
            for boxes, scores, labels in frames:
                start = time.perf_counter_ns()
                tracker.update(boxes, scores, labels)
                total.append(time.perf_counter_ns() - start)
        finally:
            loaded.process = real_process
    warm = len(frames) // 10  # the first frames grow the track lists
    total, inside = np.array(total[warm:]) / 1e3, np.array(inside[warm:]) / 1e3
    return total, inside, total - inside


def per_call(function, calls=20000):
    start = time.perf_counter_ns()
    for _ in range(calls):
        function()
    return (time.perf_counter_ns() - start) / calls / 1e3


def numpy_floor():
    # One small numpy operation: the unit most of the binding's steps cost.
    values, out = np.ones((15, 4)), np.empty((15, 4))
    return per_call(lambda: np.add(values, values, out=out))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--frames", type=int, default=3000)
    parser.add_argument("--library")
    arguments = parser.parse_args()
    veduz.set_property("vendor.camera.vrl.mot.logi.disable", True, library=arguments.library)
    veduz.set_log_stderr(False, library=arguments.library)
    print("library  %s" % veduz._library.load(arguments.library).path)
    print("%-28s %10s %10s %10s %10s" % ("scene (us per update)", "total", "inside", "binding",
                                         "binding p90"))
    for name, per_class, classes in (("15 humans", 15, (1,)),
                                     ("15 humans + 15 cats + 15 dogs", 15, (1, 2, 3))):
        total, inside, binding = measure(arguments.library, scene(per_class, classes,
                                                                   arguments.frames))
        print("%-28s %10.1f %10.1f %10.1f %10.1f" % (
            name, statistics.median(total), statistics.median(inside),
            statistics.median(binding), np.percentile(binding, 90)))
    version = veduz._library.load(arguments.library).version
    print("ctypes call floor (GetVersion round trip): %.2f us" % per_call(version))
    print("numpy call floor (15 x 4 add into a given array): %.2f us" % numpy_floor())


if __name__ == "__main__":
    main()

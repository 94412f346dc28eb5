#!/usr/bin/env python3
"""The binding's own cost per update: the time of the whole call minus the
time spent inside MotAlgoProcess, on the three-array form (Tracker.update)
and the array form (Tracker.update_array), for steady scenes of 15 humans
and of 15 humans + 15 cats + 15 dogs moving with a little noise, every
object in every frame.

    /usr/bin/python3 python/bench/bench_binding.py [--frames 3000] [--runs 5] [--library PATH]

Each run drives a new tracker through the scene; the table gives the median
of the runs' medians (and the range of the runs' medians). The library's
info log is off (as in the C benchmarks). The time inside MotAlgoProcess is
measured by the binding's helper around its own call of it (two readings of
the monotonic clock), so the ctypes call into the helper counts as the
binding's; its floor (a GetVersion() round trip) is printed too.
"""

import argparse
import statistics
import sys
import time
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
import veduz  # noqa: E402

SCENES = (("15 humans", 15, (1,)), ("15 humans + 15 cats + 15 dogs", 15, (1, 2, 3)))


def scene(per_class, classes, frames, seed=3):
    """Per frame: float64 corner boxes, scores and labels of objects on a
    grid, each moving back and forth at up to half a pixel a frame with half
    a pixel of noise. Every box stays inside the 640 x 480 image, so every
    frame holds all the objects (a steady drift would clip them away)."""
    rng = np.random.default_rng(seed)
    count = per_class * len(classes)
    labels = np.repeat(np.array(classes), per_class)
    start = np.stack([(np.arange(count) % 9) * 70 + 10, (np.arange(count) // 9) * 90 + 10], axis=1)
    velocity = rng.uniform(-0.5, 0.5, size=(count, 2))
    scores = rng.uniform(0.6, 0.95, size=count)
    out = []
    for f in range(frames):
        # Out for 16 frames and back for 16: at most 8 pixels from the start.
        steps = f % 32 if f % 32 < 16 else 32 - f % 32
        top_left = start + velocity * steps + rng.normal(0, 0.5, size=(count, 2))
        boxes = np.concatenate([top_left, top_left + [40, 80]], axis=1)
        out.append((boxes, scores, labels))
    return out


def measure(library, frames, form="update"):
    """Per steady frame (µs): the whole update, the time inside
    MotAlgoProcess and their difference, the binding's."""
    dets = [np.column_stack(frame) for frame in frames] if form == "update_array" else None
    total, inside = [], []
    with veduz.Tracker(library, image_size=(640, 480)) as tracker:
        # The helper times its call of MotAlgoProcess.
        frame = tracker._native.frame
        frame.timed = 1
        if dets is None:
            for boxes, scores, labels in frames:
                start = time.perf_counter_ns()
                tracker.update(boxes, scores, labels)
                total.append(time.perf_counter_ns() - start)
                inside.append(frame.processNanos)
        else:
            for rows in dets:
                start = time.perf_counter_ns()
                tracker.update_array(rows)
                total.append(time.perf_counter_ns() - start)
                inside.append(frame.processNanos)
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
    values, out = np.ones((4, 15)), np.empty((4, 15))
    return per_call(lambda: np.add(values, values, out))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--frames", type=int, default=3000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--library")
    arguments = parser.parse_args()
    veduz.set_property("vendor.camera.vrl.mot.logi.disable", True, library=arguments.library)
    print("library  %s" % veduz._library.load(arguments.library).path)
    print("%-30s %-12s %7s %7s %8s %13s %7s" % ("scene (us per update)", "form", "total",
                                               "inside", "binding", "binding range",
                                               "p90"))
    for name, per_class, classes in SCENES:
        frames = scene(per_class, classes, arguments.frames)
        for form in ("update", "update_array"):
            runs = [measure(arguments.library, frames, form) for _ in range(arguments.runs)]
            medians = [[statistics.median(values) for values in run] for run in runs]
            total, inside, binding = (statistics.median(column) for column in zip(*medians))
            low, high = min(m[2] for m in medians), max(m[2] for m in medians)
            p90 = statistics.median(np.percentile(run[2], 90) for run in runs)
            print("%-30s %-12s %7.2f %7.2f %8.2f %6.2f-%-6.2f %7.2f" % (
                name, form, total, inside, binding, low, high, p90))
    version = veduz._library.load(arguments.library).version
    print("ctypes call floor (GetVersion round trip): %.2f us" % per_call(version))
    print("numpy call floor (4 x 15 add into a given array): %.2f us" % numpy_floor())


if __name__ == "__main__":
    main()

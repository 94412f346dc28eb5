#!/usr/bin/env python3
"""Tracks a MOTChallenge sequence directory's detections frame by frame with
libVeDuz.so, writes one result file per class as veduz-replay does
(OUTPUT/<class>/<sequence>.txt) and prints the metrics when the sequence has
a ground truth.

    python3 examples/track_sequence.py SEQUENCE_DIR [--class-column 8] [-o OUTPUT]
"""

import argparse
import sys
from pathlib import Path

import veduz


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("sequence", type=Path, help="directory with seqinfo.ini and det/det.txt")
    parser.add_argument("-o", "--output", type=Path, default=Path("veduz-python-out"))
    parser.add_argument("--label", type=int, default=veduz.LABEL_HUMAN,
                        help="class of every detection row (1 human, 2 cat, 3 dog)")
    parser.add_argument("--class-column", type=int,
                        help="column (7 to 10) holding each row's class")
    parser.add_argument("--library", help="libVeDuz.so to load")
    parser.add_argument("--no-score", action="store_true", help="do not score the results")
    return parser.parse_args(argv)


def track(arguments):
    info, frames = veduz.read_sequence(arguments.sequence, label=arguments.label,
                                       class_column=arguments.class_column)
    results = {label: [] for label in veduz.CLASS_NAMES}
    detections = {label: 0 for label in veduz.CLASS_NAMES}
    with veduz.Tracker(arguments.library, image_size=(info.width, info.height),
                       frame_rate=info.frame_rate or 25.0) as tracker:
        for number, frame in enumerate(frames, 1):
            # A frame carries at most 60 detections: keep the best scores.
            frame = veduz.keep_highest_scores(frame)
            objects = tracker.update(frame.boxes, frame.scores, frame.labels, frame_number=number)
            for label in results:
                detections[label] += int((frame.labels == label).sum())
                results[label].append((number, objects[objects["label"] == label]))
    written = {}
    for label, name in veduz.CLASS_NAMES.items():
        if detections[label] == 0 and not any(len(objects) for _, objects in results[label]):
            continue
        # The name comes from the input: one file name inside OUTPUT, whatever it says.
        path = arguments.output / name / (veduz.safe_file_name(info.name) + ".txt")
        veduz.write_results(path, results[label], label=label)
        written[label] = path
    return info, written


def print_metrics(arguments, written):
    gt = arguments.sequence / "gt" / "gt.txt"
    if arguments.no_score or not gt.exists():
        return
    gt_format = "labels" if arguments.class_column else "auto"
    print("\n%-8s %7s %7s %7s %6s %6s %6s" % ("class", "HOTA", "MOTA", "IDF1", "IDSW", "FP", "FN"))
    for label, path in written.items():
        metrics = veduz.evaluate(path, gt, arguments.sequence, label=label, gt_format=gt_format)
        figures = metrics["combined"]["classes"][0]
        scores, counts = figures["scores"], figures["counts"]
        print("%-8s %7.2f %7.2f %7.2f %6d %6d %6d" % (
            veduz.CLASS_NAMES[label], scores["HOTA"], scores["MOTA"], scores["IDF1"],
            counts["idSwitches"], counts["falsePositives"], counts["misses"]))


def main(argv=None):
    arguments = parse_arguments(argv)
    try:
        info, written = track(arguments)
    except (OSError, ValueError, RuntimeError) as error:
        # A missing or malformed input, or no library: say which, no traceback.
        print("track_sequence.py: %s" % error, file=sys.stderr)
        return 1
    print("sequence  %s: %d frames, %dx%d (%s)" % (info.name, info.length, info.width,
                                                    info.height, veduz.version(arguments.library)))
    for path in written.values():
        print("results   %s" % path)
    print_metrics(arguments, written)
    return 0


if __name__ == "__main__":
    sys.exit(main())

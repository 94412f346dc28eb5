"""veduz.Tracker over the built libVeDuz.so: identities, pass-through, the
input-row column, bad input, lifetime and several trackers in a process."""

import copy
import gc
import pickle
import threading
import warnings

import numpy as np
import pytest

import veduz
from conftest import moving_boxes

HUMAN, CAT, DOG = veduz.LABEL_HUMAN, veduz.LABEL_CAT, veduz.LABEL_DOG

# Three humans, two cats, two dogs walking apart from each other.
WALKERS_LABELS = np.array([HUMAN, HUMAN, HUMAN, CAT, CAT, DOG, DOG])
WALKERS_START = [(20, 20), (200, 30), (400, 40), (40, 300), (250, 320), (450, 300), (560, 150)]
WALKERS_VELOCITY = [(3, 1), (-2, 2), (1, 3), (4, 0), (-3, -1), (2, -2), (-1, 1)]
WALKERS_SCORES = np.array([0.9, 0.85, 0.8, 0.9, 0.75, 0.95, 0.7], dtype=np.float32)


def walkers(frame):
    return moving_boxes(WALKERS_START, WALKERS_VELOCITY, frame)


def assert_rows_map_to_inputs(objects, boxes, scores, labels):
    """Every returned row's box, score and label are those of the input row
    its index names; no input row is returned twice."""
    index = objects["index"]
    assert len(set(index.tolist())) == len(index)
    np.testing.assert_array_equal(objects["box"], np.asarray(boxes)[index].round().astype(int))
    np.testing.assert_array_equal(objects["score"], np.asarray(scores, dtype=np.float32)[index])
    np.testing.assert_array_equal(objects["label"], np.asarray(labels)[index])


def test_ids_persist_on_moving_boxes_of_every_class(tracker):
    # The input order changes every frame; each walker is found by its index.
    rng = np.random.default_rng(5)
    ids = {}
    for frame in range(25):
        order = rng.permutation(len(WALKERS_LABELS))
        boxes, scores, labels = walkers(frame)[order], WALKERS_SCORES[order], WALKERS_LABELS[order]
        objects = tracker.update(boxes, scores, labels)
        assert len(objects) == len(WALKERS_LABELS)
        assert_rows_map_to_inputs(objects, boxes, scores, labels)
        for obj in objects:
            walker = int(order[obj["index"]])
            assert ids.setdefault(walker, int(obj["id"])) == obj["id"], "walker %d" % walker
    for label in (HUMAN, CAT, DOG):
        class_ids = [ids[w] for w in range(len(WALKERS_LABELS)) if WALKERS_LABELS[w] == label]
        assert len(set(class_ids)) == len(class_ids) and min(class_ids) >= 1


def test_other_objects_come_first_unchanged_with_id_minus_one(tracker):
    boxes = np.array([[10, 10, 50, 90], [100, 20, 130, 60], [200, 200, 260, 280],
                      [300, 50, 320, 90], [400, 300, 450, 400], [500, 10, 540, 70]])
    labels = np.array([HUMAN, 0, DOG, 4, -1, 99])
    scores = np.array([0.9, 0.3, 0.8, 0.6, 0.5, 0.7])
    objects = tracker.update(boxes, scores, labels)
    assert objects["index"].tolist() == [1, 3, 4, 5, 0, 2]
    assert objects["id"][:4].tolist() == [-1, -1, -1, -1]
    assert (objects["id"][4:] >= 1).all()
    assert_rows_map_to_inputs(objects, boxes, scores, labels)


def test_a_frame_of_only_other_objects_is_returned_as_it_came(tracker):
    boxes = np.array([[5, 5, 25, 25], [30, 30, 60, 70], [90, 10, 95, 40]], dtype=np.float32)
    labels = np.array([0, 7, 5])
    with pytest.warns(UserWarning, match="nothing is tracked"):
        objects = tracker.update(boxes, [0.5, 0.6, 0.7], labels)
    assert objects["index"].tolist() == [0, 1, 2]
    assert objects["id"].tolist() == [-1, -1, -1]
    assert_rows_map_to_inputs(objects, boxes, [0.5, 0.6, 0.7], labels)


def test_the_index_follows_reordering_and_dropping(tracker):
    first = np.array([[10, 10, 50, 90], [100, 10, 140, 90], [200, 10, 240, 90]])
    tracker.update(first, [0.9, 0.9, 0.9], [HUMAN, HUMAN, HUMAN])
    before = tracker.update(first + 2, [0.9, 0.9, 0.9], [HUMAN, HUMAN, HUMAN])
    id_of_x = {int(obj["box"][0]): int(obj["id"]) for obj in before}

    # Humans come in reversed, behind an other object, among an invalid box
    # (dropped) and a first-seen human (not confirmed yet, so not returned).
    boxes = np.array([[5, 300, 30, 330],          # other
                      [204, 10, 244, 90],         # third human
                      [50, 50, 50, 120],          # invalid: left == right
                      [104, 10, 144, 90],         # second human
                      [400, 300, 440, 380],       # new human
                      [14, 10, 54, 90]])          # first human
    labels = np.array([9, HUMAN, HUMAN, HUMAN, HUMAN, HUMAN])
    scores = np.array([0.5, 0.9, 0.9, 0.8, 0.9, 0.7])
    objects = tracker.update(boxes, scores, labels)
    assert_rows_map_to_inputs(objects, boxes, scores, labels)
    assert objects["index"][0] == 0 and objects["id"][0] == -1
    humans = objects[objects["label"] == HUMAN]
    # Returned in the tracker's order, not the input's; each keeps its id.
    assert humans["index"].tolist() == [5, 3, 1]
    for obj in humans:
        assert obj["id"] == id_of_x[int(obj["box"][0]) - 2]


def test_only_the_first_fifteen_of_a_class_are_tracked(tracker):
    boxes = moving_boxes([(30 * k, 10 * k) for k in range(17)], [(0, 0)] * 17, 0, size=(20, 30))
    labels = np.full(17, HUMAN)
    labels[4] = CAT
    objects = tracker.update(boxes, np.full(17, 0.9), labels)
    humans = objects[objects["label"] == HUMAN]
    assert sorted(humans["index"].tolist()) == [k for k in range(16) if k != 4]
    assert objects[objects["label"] == CAT]["index"].tolist() == [4]


@pytest.mark.parametrize("boxes, box_format, expected", [
    ([[10.5, 20.49, 30.5, 40.51]], "tlbr", [[11, 20, 31, 41]]),
    ([[0.49999999999999994, 1.5, 2.5, 3.5]], "tlbr", [[0, 2, 3, 4]]),
    ([[-5.0, -0.4, 30, 40]], "tlbr", [[0, 0, 30, 40]]),
    ([[10, 20, 30.4, 40.6]], "tlwh", [[10, 20, 40, 61]]),
    ([[50, 60, 20, 30]], "cxcywh", [[40, 45, 60, 75]]),
    ([[600, 400, 700, 500]], "tlbr", [[600, 400, 640, 480]]),
    ([[1, 2, 30, 40]], "tlbr", [[1, 2, 30, 40]]),
])
def test_boxes_are_clipped_and_rounded_as_the_replay_tool_does(boxes, box_format, expected):
    with veduz.Tracker(image_size=(640, 480)) as tracker:
        objects = tracker.update(np.array(boxes), [0.9], [HUMAN], box_format=box_format)
    assert objects["box"].tolist() == expected


BAD_INPUTS = [
    (dict(boxes=np.zeros((61, 4)) + [0, 0, 10, 10], scores=np.ones(61), labels=np.ones(61, int)),
     ValueError, "at most 60"),
    (dict(boxes=np.zeros((2, 3))), ValueError, "shape Nx4"),
    (dict(boxes=np.zeros(4)), ValueError, "shape Nx4"),
    (dict(boxes=[["a", "b", "c", "d"]] * 2), TypeError, "boxes must be an array of numbers"),
    (dict(boxes=np.array([[None] * 4] * 2)), TypeError, "boxes must be"),
    (dict(boxes=[[np.nan, 0, 10, 10], [0, 0, 10, 10]]), ValueError, "finite"),
    (dict(boxes=[[0, 0, np.inf, 10], [0, 0, 10, 10]]), ValueError, "finite"),
    (dict(scores=[0.9]), ValueError, "scores must hold one value per box"),
    (dict(scores=[np.nan, 0.5]), ValueError, "scores must be finite"),
    (dict(scores=["x", "y"]), TypeError, "scores"),
    (dict(labels=[1.0, 2.0]), TypeError, "labels must be an array of integers"),
    (dict(labels=[1, 2, 3]), ValueError, "labels must hold one value per box"),
    (dict(labels=[1, 2**31]), ValueError, "32 bits"),
    (dict(box_format="xyxy"), ValueError, "box_format"),
    (dict(keypoints=np.zeros((2, 100), np.uint8)), ValueError, "168 bytes"),
    (dict(keypoints=np.zeros((3, 168), np.uint8)), ValueError, "one row per detection"),
    (dict(mass_centers=np.zeros((2, 4))), ValueError, "mass_centers must have shape"),
    (dict(head_centers=[[np.nan, 1], [2, 3]]), ValueError, "head_centers must be finite"),
    (dict(mass_centers=[[3e9, 1], [2, 3]]), ValueError, "32-bit"),
    (dict(frame_number=-1), ValueError, "frame_number"),
    (dict(frame_number=1.5), ValueError, "frame_number"),
    (dict(frame_tag=2**64), ValueError, "frame_tag"),
]


@pytest.mark.parametrize("change, error, message", BAD_INPUTS)
def test_bad_input_raises_and_leaves_the_tracker_usable(tracker, change, error, message):
    good = dict(boxes=[[10, 10, 50, 90], [100, 10, 140, 90]], scores=[0.9, 0.8], labels=[1, 1])
    arguments = {**good, **change}
    with pytest.raises(error, match=message):
        tracker.update(arguments.pop("boxes"), arguments.pop("scores"), arguments.pop("labels"),
                       **arguments)
    assert len(tracker.update(**good)) == 2


def test_carried_data_of_the_right_shape_is_accepted(tracker):
    boxes = [[10, 10, 50, 90], [100, 10, 140, 90]]
    objects = tracker.update(boxes, [0.9, 0.8], [HUMAN, DOG],
                             keypoints=np.ones((2, 14, 3), np.float32),
                             mass_centers=[[30, 50], [120, 50]],
                             head_centers=[[30, 15, 0.5], [0, 0, 0]], frame_number=7, frame_tag=3)
    assert objects["index"].tolist() == [0, 1]


def test_reset_forgets_every_track(tracker):
    boxes = walkers(0)
    first = tracker.update(boxes, WALKERS_SCORES, WALKERS_LABELS)
    assert len(first) == len(WALKERS_LABELS)
    tracker.reset()
    # The same objects are new tracks again: confirmed only at their second match.
    assert len(tracker.update(walkers(1), WALKERS_SCORES, WALKERS_LABELS)) == 0
    again = tracker.update(walkers(2), WALKERS_SCORES, WALKERS_LABELS)
    assert sorted(again["index"].tolist()) == list(range(len(WALKERS_LABELS)))


def test_close_is_final_and_may_be_repeated():
    with veduz.Tracker() as tracker:
        assert not tracker.closed
    assert tracker.closed
    tracker.close()
    for call in (lambda: tracker.update([[0, 0, 5, 5]], [0.9], [1]), tracker.reset,
                 tracker.__enter__):
        with pytest.raises(RuntimeError, match="closed"):
            call()


def test_a_forgotten_tracker_is_released():
    tracker = veduz.Tracker()
    handle = tracker._handle
    assert handle.value
    del tracker
    gc.collect()
    assert handle.value is None  # MotAlgoDeinit nulls the host's handle


def test_two_trackers_in_one_process_share_the_identifier_counters():
    # Each keeps its own tracks, but new ids come from counters common to
    # the process, so the two never hand out the same id of a class.
    left = moving_boxes([(20, 20), (120, 20)], [(2, 0), (2, 1)], 0)
    right = moving_boxes([(320, 200), (450, 200)], [(-2, 0), (0, 2)], 0)
    seen = ({}, {})
    with veduz.Tracker() as one, veduz.Tracker() as two:
        for frame in range(12):
            for tracker, start, ids in ((one, left, seen[0]), (two, right, seen[1])):
                shift = np.array([2, 1, 2, 1]) * frame
                objects = tracker.update(start + shift, [0.9, 0.9], [HUMAN, HUMAN])
                assert len(objects) == 2
                for obj in objects:
                    assert ids.setdefault(int(obj["index"]), int(obj["id"])) == obj["id"]
    assert len(set(seen[0].values()) | set(seen[1].values())) == 4


def test_trackers_on_two_threads_keep_their_own_tracks():
    # As two cameras do: each thread drives its own tracker.
    starts = ([(20, 20), (120, 20), (220, 20)], [(20, 300), (120, 300), (220, 300)])
    seen, failures = ({}, {}), []

    def run(start, ids):
        try:
            with veduz.Tracker() as tracker:
                for frame in range(40):
                    boxes = moving_boxes(start, [(1, 1)] * 3, frame)
                    for obj in tracker.update(boxes, [0.9] * 3, [HUMAN] * 3):
                        assert ids.setdefault(int(obj["index"]), int(obj["id"])) == obj["id"]
                    assert len(ids) == 3
        except AssertionError as error:
            failures.append(error)

    threads = [threading.Thread(target=run, args=(start, ids)) for start, ids in zip(starts, seen)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not failures
    assert len(set(seen[0].values()) | set(seen[1].values())) == 6


@pytest.mark.parametrize("empty", [
    lambda tracker: tracker.update(np.zeros((0, 4)), np.zeros(0), np.zeros(0, dtype=int)),
    lambda tracker: tracker.update([], [], []),
    lambda tracker: tracker.update_array(np.zeros((0, 6))),
    lambda tracker: tracker.update_array([]),
], ids=["arrays", "lists", "dets", "dets list"])
def test_an_empty_frame_returns_nothing_and_tracking_goes_on(tracker, empty):
    boxes = walkers(0)
    first = tracker.update(boxes, WALKERS_SCORES, WALKERS_LABELS)
    result = empty(tracker)
    assert len(result) == 0 and result.dtype in (veduz.RESULT_DTYPE, np.float64)
    after = tracker.update(walkers(1), WALKERS_SCORES, WALKERS_LABELS)
    assert sorted(after["id"].tolist()) == sorted(first["id"].tolist())


def renumbered(frames):
    """Each frame's (label, id, index) rows, ids renumbered per class in the
    order of their first appearance: the same tracks whatever the process's
    counters stood at."""
    seen = {}
    return [[(label, seen.setdefault((label, id_), len(seen)) if id_ != -1 else -1, index)
             for label, id_, index in frame] for frame in frames]


def dets_of(boxes, scores, labels):
    return np.column_stack([boxes, scores, labels])


def test_the_array_form_tracks_as_the_three_arrays_do():
    rows, arrays = [], []
    with veduz.Tracker(image_size=(640, 480)) as by_arrays, \
            veduz.Tracker(image_size=(640, 480)) as by_dets:
        for frame in range(12):
            boxes = walkers(frame) + [0.5, -0.25, 0.49999999999999994, 700]  # clipped, rounded
            objects = by_arrays.update(boxes, WALKERS_SCORES, WALKERS_LABELS)
            tracks = by_dets.update_array(dets_of(boxes, WALKERS_SCORES, WALKERS_LABELS))
            assert tracks.dtype == np.float64 and tracks.shape == (len(objects), 8)
            np.testing.assert_array_equal(tracks[:, :4], objects["box"])
            np.testing.assert_array_equal(tracks[:, 5], objects["score"])  # float32's values
            arrays.append(list(zip(objects["label"].tolist(), objects["id"].tolist(),
                                   objects["index"].tolist())))
            rows.append([(int(t[6]), int(t[4]), int(t[7])) for t in tracks])
    assert renumbered(rows) == renumbered(arrays)
    assert len(arrays[-1]) == len(WALKERS_LABELS)


COCO = {0: veduz.LABEL_HUMAN, 15: veduz.LABEL_CAT, 16: veduz.LABEL_DOG}


@pytest.mark.parametrize("form", ["arrays", "dets"])
def test_a_class_map_tracks_a_detectors_classes_and_gives_them_back(form):
    # COCO's person, cat and dog are tracked; its car (2) and bicycle (1,
    # the library's human) pass through untouched.
    coco = np.array([0, 0, 1, 15, 2, 16, 16])
    labels = np.array([HUMAN, HUMAN, 0, CAT, 0, DOG, DOG])
    mapped, direct = [], []
    with veduz.Tracker(class_map=COCO) as with_map, veduz.Tracker() as without:
        for frame in range(6):
            boxes = walkers(frame)
            if form == "arrays":
                objects = with_map.update(boxes, WALKERS_SCORES, coco)
                rows = list(zip(objects["label"].tolist(), objects["id"].tolist(),
                                objects["index"].tolist()))
            else:
                tracks = with_map.update_array(dets_of(boxes, WALKERS_SCORES, coco))
                rows = [(int(t[6]), int(t[4]), int(t[7])) for t in tracks]
            reference = without.update(boxes, WALKERS_SCORES, labels)
            mapped.append([(COCO.get(label, 0), id_, index) for label, id_, index in rows])
            direct.append(list(zip(reference["label"].tolist(), reference["id"].tolist(),
                                   reference["index"].tolist())))
            # The detector's own class of each returned row.
            assert [label for label, _, index in rows] == [int(coco[i]) for _, _, i in rows]
    assert renumbered(mapped) == renumbered(direct)


@pytest.mark.parametrize("class_map, error, message", [
    ([(0, 1)], TypeError, "mapping"),
    ({}, ValueError, "maps no class"),
    ({"person": 1}, ValueError, "keys must be class ids"),
    ({-1: 1}, ValueError, "keys must be class ids"),
    ({2**16: 1}, ValueError, "keys must be class ids from 0 to 65535"),
    ({0: 4}, ValueError, "values must be the library's labels"),
    ({0: True}, ValueError, "values must be the library's labels"),
])
def test_a_bad_class_map_is_refused(class_map, error, message):
    with pytest.raises(error, match=message):
        veduz.Tracker(class_map=class_map)


@pytest.mark.parametrize("class_map, labels, advice", [
    (None, [0, 0, 7], "pass class_map, e.g. {0: 1, 15: 2, 16: 3}"),
    (COCO, [2, 3, 1], r"class_map maps only \[0, 15, 16\]"),
])
def test_a_first_frame_with_nothing_to_track_says_so_once(class_map, labels, advice):
    boxes = walkers(0)[:3]
    with veduz.Tracker(class_map=class_map) as tracker:
        assert len(tracker.update_array(np.zeros((0, 6)))) == 0  # an empty frame tells nothing
        with pytest.warns(UserWarning, match=advice):
            tracker.update(boxes, [0.9] * 3, labels)
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            tracker.update(boxes, [0.9] * 3, labels)
            tracker.update_array(dets_of(boxes, [0.9] * 3, labels))


def test_a_first_frame_with_a_tracked_class_says_nothing():
    with veduz.Tracker(class_map=COCO) as tracker, warnings.catch_warnings():
        warnings.simplefilter("error")
        tracker.update_array(dets_of(walkers(0)[:2], [0.9, 0.9], [2, 0]))


BAD_DETS = [
    (np.zeros((3, 5)), ValueError, "dets must have shape Nx6"),
    (np.zeros(6), ValueError, "dets must have shape Nx6"),
    (np.zeros((61, 6)), ValueError, "at most 60"),
    ([["a"] * 6], TypeError, "dets must be an array of numbers"),
    ([[0, 0, 10, 10, 0.9, 1.5]], ValueError, "cls .* must be whole numbers"),
    ([[0, 0, 10, 10, 0.9, 2.0**31]], ValueError, "cls .* must be whole numbers"),
    ([[0, 0, 10, 10, 0.9, np.nan]], ValueError, "cls must be finite"),
    ([[0, 0, 10, np.inf, 0.9, 1]], ValueError, "boxes must be finite"),
    ([[0, 0, 10, 10, 1e39, 1]], ValueError, "scores must be finite numbers within the float32"),
]


@pytest.mark.filterwarnings("ignore:overflow encountered")
@pytest.mark.parametrize("dets, error, message", BAD_DETS)
def test_bad_dets_raise_and_leave_the_tracker_usable(tracker, dets, error, message):
    with pytest.raises(error, match=message):
        tracker.update_array(dets)
    assert len(tracker.update_array([[10, 10, 50, 90, 0.9, 1], [100, 10, 140, 90, 0.8, 1]])) == 2


@pytest.mark.parametrize("copier", [copy.copy, copy.deepcopy, pickle.dumps])
def test_a_tracker_cannot_be_copied_or_pickled(tracker, copier):
    with pytest.raises(TypeError, match="cannot be copied or pickled"):
        copier(tracker)
    assert not tracker.closed and len(tracker.update([[10, 10, 50, 90]], [0.9], [1])) == 1


@pytest.mark.parametrize("image_size", [(8193, 480), (640, 8193), (65536, 65536), (0, 480),
                                        (640, -1)])
def test_an_image_beyond_the_tools_limits_is_refused(image_size):
    with pytest.raises(ValueError, match="image_size must be two sizes from 1 to 8192"):
        veduz.Tracker(image_size=image_size)


def test_the_largest_image_is_taken():
    with veduz.Tracker(image_size=(8192, 8192)) as tracker:
        objects = tracker.update([[8000, 8100, 9000, 9000]], [0.9], [1])
    assert objects["box"].tolist() == [[8000, 8100, 8192, 8192]]

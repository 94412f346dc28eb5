/*
 * Builds a deterministic street scene from scripted actors and renders its frames as flat-coloured
 * NV21 images. For each frame the actors' positions are interpolated, sorted by depth and clipped,
 * giving objects with a visibility. Ground truth rows copy the tracked objects exactly, while a
 * simulated detector jitters, misses and invents boxes. One random generator, seeded once, runs
 * through all frames, so adding, removing or reordering a draw changes every detection after it.
 * Painting draws nothing random and relies on the stored objects staying in far-to-near order.
 */
#include "mot/SyntheticScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/SplitMix64.h"

namespace veduz_tools {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrames = 300;
constexpr int kLabelCar = 4;  // an untracked "other" object

// Where an actor is at a frame (0-based): centre x and bottom edge.
struct Waypoint {
    int frame;
    double centreX;
    double bottom;
};

// The path must hold at least one waypoint and ascend by frame; the actor exists only from its
// first waypoint's frame to its last's, both included.
struct Actor {
    int label;
    double width;
    double height;
    std::vector<Waypoint> path;
};

// The cast. Depth follows the bottom edge: a lower bottom is nearer.
std::vector<Actor> Cast()
{
    // An actor's position in this list, counted from 1, becomes its id, so inserting or reordering
    // entries renumbers the ground truth. Frames here run from 0 to 299.
    return {
        // A walks right with dog 8 on a leash; B walks left and crosses A in front.
        {1, 48, 130, {{0, 40, 420}, {299, 600, 430}}},
        {1, 50, 136, {{0, 610, 440}, {299, 60, 435}}},
        // C, far away, crosses the whole view from the left edge.
        {1, 40, 110, {{30, -20, 330}, {250, 660, 300}}},
        // D waits, then steps aside.
        {1, 44, 120, {{0, 520, 360}, {120, 522, 360}, {180, 480, 362}, {299, 470, 362}}},
        // E and F walk side by side.
        {1, 46, 126, {{100, 660, 400}, {299, 200, 395}}},
        {1, 46, 128, {{100, 702, 404}, {299, 244, 399}}},
        // Cat 7 runs, pauses, runs on; cat 8 sits, then walks off.
        {2, 40, 28, {{20, 20, 470}, {110, 300, 470}, {140, 300, 470}, {200, 620, 465}}},
        {2, 36, 30, {{0, 150, 300}, {150, 152, 300}, {260, 420, 330}}},
        // Dog 9 on the leash ahead of A; dog 10 crosses cat 8's way.
        {3, 60, 45, {{0, 80, 425}, {299, 640, 433}}},
        {3, 64, 48, {{120, 660, 340}, {220, 380, 335}, {299, 100, 330}}},
        // A car drives across the back.
        {kLabelCar, 160, 90, {{50, -100, 300}, {150, 740, 300}}},
    };
}

// The scene's noise: the same sequence everywhere.
class SceneRandom : public SplitMix64 {
public:
    using SplitMix64::SplitMix64;
    double Range(double low, double high) { return low + (high - low) * Uniform(); }
    // Zero mean, unit variance (sum of four uniforms).
    double Normal()
    {
        // Four uniforms from 0 to 1 have mean 2 and variance 4/12, so subtracting 2 and scaling by
        // the square root of 3 gives variance 1. The result is bounded, at most about 3.46 either
        // way, so no box edge can jump arbitrarily far.
        return (Uniform() + Uniform() + Uniform() + Uniform() - 2.0) * 1.7320508075688772;
    }
};

// Interpolates linearly on the first segment that ends at or after the frame. For the path 20 to
// 110 with x from 20 to 300, frame 65 gives t = 45/90 = 0.5 and x = 160. Returns false, leaving
// the outputs alone, when the actor is not on stage.
bool PositionAt(const Actor& actor, int frame, double* centreX, double* bottom)
{
    const std::vector<Waypoint>& path = actor.path;
    if (frame < path.front().frame || frame > path.back().frame) return false;
    for (std::size_t k = 1; k < path.size(); ++k) {
        if (frame > path[k].frame) continue;
        const Waypoint& a = path[k - 1];
        const Waypoint& b = path[k];
        // If the first two waypoints share a frame, the quotient would be 0/0; t = 0 takes the
        // earlier one.
        const double t =
            b.frame == a.frame ? 0.0 : double(frame - a.frame) / double(b.frame - a.frame);
        *centreX = a.centreX + t * (b.centreX - a.centreX);
        *bottom = a.bottom + t * (b.bottom - a.bottom);
        return true;
    }
    *centreX = path.front().centreX;
    *bottom = path.front().bottom;
    // Reached only by a path of a single waypoint, for which the loop has no segment.
    return true;
}

struct Placed {
    int id;
    int label;
    double left, top, right, bottom;  // unclipped
};

// Right and bottom edges are exclusive, so boxes that merely touch do not hide each other.
bool Covers(const Placed& p, double x, double y)
{
    return x >= p.left && x < p.right && y >= p.top && y < p.bottom;
}

// Share of the box inside the image and not behind a nearer object, on a
// 10 x 10 grid of sample points.
float Visibility(const Placed& self, const std::vector<Placed>& nearer)
{
    int visible = 0;
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 10; ++j) {
            const double x = self.left + (i + 0.5) * (self.right - self.left) / 10.0;
            const double y = self.top + (j + 0.5) * (self.bottom - self.top) / 10.0;
            // Samples outside the image still count in the divisor of 100: a box with its left
            // half off screen reaches at most 0.5.
            if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
            bool hidden = false;
            for (const Placed& other : nearer) hidden = hidden || Covers(other, x, y);
            if (!hidden) ++visible;
        }
    }
    return static_cast<float>(visible) / 100.0f;
}

int ClampX(double x)
{
    // Clamping to kWidth rather than kWidth - 1 is right for an exclusive right edge. A box wholly
    // outside collapses to zero width, which the callers then drop.
    return static_cast<int>(std::lround(std::min(std::max(x, 0.0), double(kWidth))));
}
int ClampY(double y)
{
    return static_cast<int>(std::lround(std::min(std::max(y, 0.0), double(kHeight))));
}

// Positions stay unclipped until visibility is measured, since clipping first would hide how much
// of an actor lies off screen.
std::vector<SceneObject> PlaceFrame(const std::vector<Actor>& cast, int frame)
{
    std::vector<Placed> placed;
    for (std::size_t a = 0; a < cast.size(); ++a) {
        double cx = 0, bottom = 0;
        if (!PositionAt(cast[a], frame, &cx, &bottom)) continue;
        const Actor& actor = cast[a];
        placed.push_back(Placed{static_cast<int>(a) + 1, actor.label, cx - actor.width / 2,
                                bottom - actor.height, cx + actor.width / 2, bottom});
    }
    // Farthest first; equal depth by id.
    std::sort(placed.begin(), placed.end(), [](const Placed& x, const Placed& y) {
        return x.bottom != y.bottom ? x.bottom < y.bottom : x.id < y.id;
    });
    std::vector<SceneObject> objects;
    for (std::size_t k = 0; k < placed.size(); ++k) {
        const Placed& p = placed[k];
        // After the sort, whatever follows k is nearer, or equally deep with a higher id.
        const std::vector<Placed> nearer(placed.begin() + static_cast<long>(k) + 1, placed.end());
        SceneObject o{p.id,
                      p.label,
                      ClampX(p.left),
                      ClampY(p.top),
                      ClampX(p.right),
                      ClampY(p.bottom),
                      Visibility(p, nearer)};
        // At frame 30 the third actor spans x from -40 to 0; both edges clamp to 0, so it yields
        // no object.
        if (o.left < o.right && o.top < o.bottom) objects.push_back(o);
    }
    return objects;
}

float DetectionScore(SceneRandom& random, float visibility)
{
    // Drawn before visibility is looked at, so even a fully visible object sometimes gets a
    // middling score.
    if (random.Uniform() < 0.06) return static_cast<float>(random.Range(0.40, 0.45));
    if (visibility >= 0.6f) return static_cast<float>(random.Range(0.6, 0.95));
    return static_cast<float>(random.Range(0.15, 0.40));
}

// The detector's view of one object, or false when it misses it.
bool Detect(SceneRandom& random, const SceneObject& o, SceneDetection* d)
{
    // Returns before any draw, so how many random numbers a frame uses depends on what is visible
    // in it.
    if (o.visibility < 0.25f) return false;
    const double missChance = o.visibility < 0.5f ? 0.30 : 0.05;
    if (random.Uniform() < missChance) return false;
    const double w = o.right - o.left;
    const double h = o.bottom - o.top;
    // The jitter's standard deviation is 3% of the box size, 1.5 pixels for a width of 50. Each
    // edge moves independently, so the size changes too, and a tiny box can end up empty, which
    // the final test rejects.
    d->left = ClampX(o.left + 0.03 * w * random.Normal());
    d->right = ClampX(o.right + 0.03 * w * random.Normal());
    d->top = ClampY(o.top + 0.03 * h * random.Normal());
    d->bottom = ClampY(o.bottom + 0.03 * h * random.Normal());
    d->conf = DetectionScore(random, o.visibility);
    d->label = o.label;
    return d->left < d->right && d->top < d->bottom;
}

// The two draws are independent, so a frame gains zero, one or two false boxes.
void AddFalsePositives(SceneRandom& random, std::vector<SceneDetection>* detections)
{
    // A poster of a person that the detector keeps half-seeing.
    if (random.Uniform() < 0.4) {
        detections->push_back(
            SceneDetection{560, 60, 600, 160, static_cast<float>(random.Range(0.35, 0.5)), 1});
    }
    if (random.Uniform() < 0.12) {
        const int label = 1 + static_cast<int>(random.Next() % 3);
        const int w = label == 1 ? 45 : 50;
        const int h = label == 1 ? 120 : 36;
        // Limiting the corner to the image size less the box size keeps the whole box inside.
        const int x = static_cast<int>(random.Range(0, kWidth - w));
        const int y = static_cast<int>(random.Range(0, kHeight - h));
        detections->push_back(
            SceneDetection{x, y, x + w, y + h, static_cast<float>(random.Range(0.1, 0.55)), label});
    }
}

// Fisher-Yates shuffle: without it the detections would come in depth order with the false ones
// last, a hint for whoever consumes them. Zero or one detection draws nothing.
void Shuffle(SceneRandom& random, std::vector<SceneDetection>* detections)
{
    for (std::size_t k = detections->size(); k > 1; --k) {
        std::swap((*detections)[k - 1], (*detections)[random.Next() % k]);
    }
}

// Fills both the named members and the column values, which must agree as they do in a row read
// from a file. Column 7, the consider flag, is 0 below a visibility of 0.2; the tenth column is
// absent and holds -1.
MotRow TruthRow(int frame, const SceneObject& o)
{
    MotRow row;
    row.frame = frame;
    row.id = o.id;
    row.box =
        MotBox{double(o.left), double(o.top), double(o.right - o.left), double(o.bottom - o.top)};
    const double values[9] = {double(frame),
                              double(o.id),
                              row.box.left,
                              row.box.top,
                              row.box.width,
                              row.box.height,
                              o.visibility >= 0.2f ? 1.0 : 0.0,
                              double(o.label),
                              double(o.visibility)};
    for (int c = 0; c < kMotStoredColumns; ++c) row.values[c] = c < 9 ? values[c] : -1.0;
    row.columns = 9;
    return row;
}

}  // namespace

// The actors' paths count frames from 0, the rows from 1; objects[f] and detections[f] belong to
// frame f + 1. The car is kept in objects and may be detected, but gets no ground truth row.
SyntheticScene BuildSyntheticScene(uint64_t seed)
{
    SyntheticScene scene;
    scene.info = SeqInfo{"veduz-synthetic", kFrames, kWidth, kHeight, 25.0};
    const std::vector<Actor> cast = Cast();
    SceneRandom random(seed);
    for (int f = 0; f < kFrames; ++f) {
        const int frame = f + 1;
        std::vector<SceneObject> objects = PlaceFrame(cast, f);
        std::vector<SceneDetection> detections;
        for (const SceneObject& o : objects) {
            SceneDetection d;
            if (Detect(random, o, &d)) detections.push_back(d);
            if (o.label >= 1 && o.label <= 3) scene.groundTruth.push_back(TruthRow(frame, o));
        }
        AddFalsePositives(random, &detections);
        Shuffle(random, &detections);
        scene.objects.push_back(std::move(objects));
        scene.detections.push_back(std::move(detections));
    }
    return scene;
}

// The buffer must hold w * h * 3 / 2 bytes, 460800 for 640 x 480: the luma plane, then V and U
// interleaved at half resolution. A frame number outside the scene leaves the plain grey
// background.
void PaintSceneFrame(const SyntheticScene& scene, int frame, uint8_t* nv21)
{
    const int w = scene.info.width;
    const int h = scene.info.height;
    std::memset(nv21, 96, static_cast<std::size_t>(w) * h);
    std::memset(nv21 + static_cast<std::size_t>(w) * h, 128, static_cast<std::size_t>(w) * h / 2);
    if (frame < 1 || frame > static_cast<int>(scene.objects.size())) return;
    // Luma and (V, U) per label: human, cat, dog, other.
    static const uint8_t kLuma[] = {0, 170, 140, 200, 60};
    static const uint8_t kV[] = {128, 150, 170, 110, 128};
    static const uint8_t kU[] = {128, 100, 120, 160, 128};
    // Objects are stored farthest first, so nearer ones paint over those behind them.
    for (const SceneObject& o : scene.objects[static_cast<std::size_t>(frame - 1)]) {
        const int k = (o.label >= 1 && o.label <= 4) ? o.label : 0;
        for (int y = o.top; y < o.bottom; ++y) {
            std::memset(nv21 + static_cast<std::size_t>(y) * w + o.left, kLuma[k],
                        static_cast<std::size_t>(o.right - o.left));
        }
        uint8_t* chroma = nv21 + static_cast<std::size_t>(w) * h;
        // Halving rounds the start down and the end up, so odd edges keep their colour: x from 101
        // to 105 covers chroma columns 50 to 52.
        for (int y = o.top / 2; y < (o.bottom + 1) / 2; ++y) {
            for (int x = o.left / 2; x < (o.right + 1) / 2; ++x) {
                chroma[static_cast<std::size_t>(y) * w + 2 * x] = kV[k];
                chroma[static_cast<std::size_t>(y) * w + 2 * x + 1] = kU[k];
            }
        }
    }
}

}  // namespace veduz_tools

/*
 * Makes a small random benchmark, ground truth, tracker results and their index files, as paths
 * and texts in memory. MakeSyntheticBenchmark first draws the settings, then for each sequence the
 * ground-truth rows, the tracker rows that follow them, and the file texts. One generator runs
 * through all of it, so a draw added or removed changes everything after it for a given seed. The
 * rows favour hard cases: overlaps at or next to a threshold, competing pairs, duplicates, id
 * switches and empty files.
 */
#include "SyntheticBenchmarks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "common/SplitMix64.h"

namespace veduz_tools_test {

// Used as the tracker's folder name in the result path.
const char kSyntheticTracker[] = "T";

namespace {

class Random : public veduz_tools::SplitMix64 {
public:
    using SplitMix64::SplitMix64;
    // A number from 0 to n - 1; n must be above 0, or the remainder divides by zero.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
    double Unit() { return Uniform(); }
};

struct Box {
    double x, y, w, h;
};

struct Row {
    int frame;
    int id;
    Box box;
    std::string extra;  // the columns after the box
};

// 17 digits let a double read back exactly. With fewer, an overlap placed a hair off a threshold
// would be lost in the text.
std::string Number(double v, bool integers)
{
    char text[40];
    if (integers) {
        std::snprintf(text, sizeof(text), "%.0f", v);
    } else {
        std::snprintf(text, sizeof(text), "%.17g", v);
    }
    return text;
}

std::string RowText(const Row& r, bool integers)
{
    return std::to_string(r.frame) + "," + std::to_string(r.id) + "," + Number(r.box.x, integers) +
           "," + Number(r.box.y, integers) + "," + Number(r.box.w, integers) + "," +
           Number(r.box.h, integers) + "," + r.extra + "\n";
}

// An IoU to place a tracker box at: a HOTA threshold, the CLEAR threshold,
// one of them a hair off, or anything.
double TargetIou(Random* rng, double threshold)
{
    // Three in ten land on a HOTA threshold, two on the matching threshold, two a hair off one of
    // these, and three anywhere.
    const int kind = rng->Below(10);
    const double alpha = 0.05 + rng->Below(19) * 0.05;
    if (kind < 3) return alpha;
    if (kind < 5) return threshold;
    if (kind < 7) {
        const double base = rng->Chance(50) ? alpha : threshold;
        // One to four steps of 1e-16, relative to the base. At 0.5 one step up is too small to
        // change the double, while one step down gives the next double below.
        const double hair = (rng->Chance(50) ? 1 : -1) * (rng->Below(4) + 1) * 1e-16;
        return std::min(1.0, std::max(0.01, base + hair * base));
    }
    return 0.02 + rng->Unit() * 0.98;
}

// A box of IoU iou with b (in exact arithmetic): shorter, shifted or taller.
Box Overlapping(const Box& b, double iou, Random* rng)
{
    // The first box lies inside b and the last contains b, so the IoU is the ratio of heights.
    // That division needs iou above 0, which TargetIou's lower limits ensure.
    switch (rng->Below(3)) {
        case 0:
            return Box{b.x, b.y, b.w, b.h * iou};
        case 1: {
            // A shift d leaves (w - d) / (w + d) as the IoU, solved here for d. With w = 30 and
            // iou = 0.5, d = 10: 20 shared over 40 covered.
            const double d = b.w * (1 - iou) / (1 + iou);
            return Box{b.x + d, b.y, b.w, b.h};
        }
        default:
            return Box{b.x, b.y, b.w, b.h / iou};
    }
}

Box Rounded(const Box& b)
{
    return Box{std::round(b.x), std::round(b.y), std::round(b.w), std::round(b.h)};
}

Box RandomBox(Random* rng, bool integers)
{
    // Values in braces are evaluated left to right, so the four draws have a fixed order.
    Box b{rng->Unit() * 600, rng->Unit() * 400, 8 + rng->Unit() * 80, 16 + rng->Unit() * 160};
    return integers ? Rounded(b) : b;
}

struct Layout {
    bool mot15;
    bool integers;
    double threshold;
};

std::string GtExtra(Random* rng, const Layout& layout, int cls)
{
    const int flagDraw = rng->Below(100);
    // 86 in 100 rows are flagged 1, ten 0 and four 0.5, a value between the usual two.
    const std::string flag = flagDraw < 86 ? "1" : flagDraw < 96 ? "0" : "0.5";
    // MOT15 rows have no class or visibility. The class has been drawn by then but is not written.
    if (layout.mot15) return flag + ",-1,-1,-1";
    char visibility[16];
    std::snprintf(visibility, sizeof(visibility), "%.2f", rng->Unit());
    return flag + "," + std::to_string(cls) + "," + visibility;
}

int GtClass(Random* rng)
{
    static const int kOthers[] = {2, 7, 8, 12, 6, 3, 4, 5, 9, 10, 11, 13};
    // The number drawn from must equal the length of kOthers. Class 1 takes 72 in 100, the rest
    // share 28 evenly.
    return rng->Chance(72) ? 1 : kOthers[rng->Below(12)];
}

struct Sequence {
    std::vector<Row> gt;
    std::vector<Row> tracker;
    int frames = 0;
};

// Ground-truth tracks: ids from a small pool (an id may come back after a
// gap), spans with holes, now and then a duplicate of another track.
void MakeGroundTruth(Random* rng, const Layout& layout, Sequence* s)
{
    const int tracks = rng->Below(7);
    // Keeps an id from appearing twice in one frame, also when two tracks draw the same id from
    // the pool.
    std::set<std::pair<int, int>> used;  // (frame, id)
    for (int t = 0; t < tracks; ++t) {
        const int id = 1 + rng->Below(7);
        const int first = 1 + rng->Below(s->frames);
        // At least first and at most the last frame; the range passed to Below is 1 or more.
        const int last = first + rng->Below(s->frames - first + 1);
        const int cls = GtClass(rng);
        Box box = RandomBox(rng, layout.integers);
        if (!s->gt.empty() && rng->Chance(30)) {
            // Close to another track, so that pairs compete.
            const Box& near = s->gt[rng->Below(static_cast<int>(s->gt.size()))].box;
            // Shifts by up to half the width either way, which leaves an IoU of at least 1/3 with
            // the copied box before rounding.
            box = Box{near.x + near.w * (rng->Unit() - 0.5), near.y, near.w, near.h};
            if (layout.integers) box = Rounded(box);
        }
        const bool duplicate = !s->gt.empty() && rng->Chance(12);
        // A copy, since push_back below may move the rows in memory.
        const Row copied = duplicate ? s->gt[rng->Below(static_cast<int>(s->gt.size()))] : Row{};
        for (int f = first; f <= last; ++f) {
            if (rng->Chance(12)) continue;
            // A duplicate takes another row's frame and box under this track's id. If the id is
            // already in that frame, nothing is added.
            Row row{duplicate ? copied.frame : f, id, duplicate ? copied.box : box, ""};
            if (!used.insert({row.frame, row.id}).second) continue;
            // Drawn for each row, so the flag can change along a track while the class stays.
            row.extra = GtExtra(rng, layout, cls);
            s->gt.push_back(row);
            if (duplicate) break;
            box.x += layout.integers ? rng->Below(5) - 2 : rng->Unit() * 4 - 2;
        }
    }
}

// Tracker tracks following ground-truth rows at chosen IoUs, switching ids
// now and then, and false positives.
void MakeTracker(Random* rng, const Layout& layout, Sequence* s)
{
    std::set<std::pair<int, int>> used;
    std::map<int, int> idOfGt;  // gt id -> the tracker id following it
    for (const Row& g : s->gt) {
        if (rng->Chance(15)) continue;
        // Two objects may draw the same tracker id, and a redraw may give the old one again, so
        // not each redraw is a switch.
        if (idOfGt.count(g.id) == 0 || rng->Chance(8)) idOfGt[g.id] = 1 + rng->Below(9);
        Box box = Overlapping(g.box, TargetIou(rng, layout.threshold), rng);
        // Rounding moves the IoU off its target and can flatten a box: height 16 at 0.02 is 0.32,
        // which becomes 0.
        if (layout.integers) box = Rounded(box);
        // Now and then a negative width, as a malformed tracker box.
        if (rng->Chance(2)) box.w = -box.w;
        const Row row{g.frame, idOfGt[g.id], box, "1,-1,-1,-1"};
        if (used.insert({row.frame, row.id}).second) s->tracker.push_back(row);
        if (!rng->Chance(12)) continue;
        // A second box on the same object, under another id.
        Box other = Overlapping(g.box, TargetIou(rng, layout.threshold), rng);
        if (layout.integers) other = Rounded(other);
        // A second box whose id is already taken in this frame is dropped below, like the other
        // rows.
        const Row second{g.frame, 1 + rng->Below(12), other, "0.8,-1,-1,-1"};
        if (used.insert({second.frame, second.id}).second) s->tracker.push_back(second);
    }
    const int falsePositives = rng->Below(4);
    for (int k = 0; k < falsePositives; ++k) {
        const Row row{1 + rng->Below(s->frames), 1 + rng->Below(12),
                      RandomBox(rng, layout.integers), "0.5,-1,-1,-1"};
        if (used.insert({row.frame, row.id}).second) s->tracker.push_back(row);
    }
}

// Rows by frame, each frame's rows in a drawn order.
std::string FileText(std::vector<Row> rows, Random* rng, bool integers)
{
    // A Fisher-Yates shuffle; with no rows or one the loop does not run.
    for (std::size_t k = rows.size(); k > 1; --k)
        std::swap(rows[k - 1], rows[rng->Below(static_cast<int>(k))]);
    // The sort must be stable, to keep the shuffled order within each frame.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.frame < b.frame; });
    std::string text;
    for (const Row& r : rows) text += RowText(r, integers);
    return text;
}

}  // namespace

SyntheticBenchmark MakeSyntheticBenchmark(uint32_t seed)
{
    Random rng(0x5EED0000ull + seed);
    static const char* const kBenchmarks[] = {"MOT15", "MOT17", "MOT20"};
    SyntheticBenchmark b;
    b.benchmark = kBenchmarks[rng.Below(3)];
    b.split = b.benchmark + "-train";
    // Preprocessing is on for MOT15 without a draw; for the others it is off in 12 of 100.
    b.preprocess = b.benchmark == "MOT15" || !rng.Chance(12);
    static const double kThresholds[] = {0.3, 0.75, 0.95};
    b.threshold = rng.Chance(80) ? 0.5 : kThresholds[rng.Below(3)];
    Layout layout{b.benchmark == "MOT15", rng.Chance(40), b.threshold};
    const int sequences = 1 + rng.Below(3);
    std::string seqmap = "name\n";
    for (int k = 0; k < sequences; ++k) {
        const std::string name = b.benchmark + "-0" + std::to_string(k + 1);
        b.sequences.push_back(name);
        seqmap += name + "\n";
        Sequence s;
        s.frames = 1 + rng.Below(12);
        // One in ten is left out, giving an empty file. Ground truth has to come first, because
        // the tracker rows are built from it.
        if (!rng.Chance(10)) MakeGroundTruth(&rng, layout, &s);
        if (!rng.Chance(10)) MakeTracker(&rng, layout, &s);
        // Sometimes up to two frames longer than the rows can reach, for empty frames at the end;
        // it is never shorter, so no row lies past seqLength.
        const int length = s.frames + (rng.Chance(15) ? rng.Below(3) : 0);
        const std::string dir = "gt/" + b.split + "/" + name;
        b.files.push_back({dir + "/seqinfo.ini", "[Sequence]\nname=" + name + "\nseqLength=" +
                                                     std::to_string(length) + "\n"});
        b.files.push_back({dir + "/gt/gt.txt", FileText(s.gt, &rng, layout.integers)});
        b.files.push_back(
            {"trackers/" + b.split + "/" + kSyntheticTracker + "/data/" + name + ".txt",
             FileText(s.tracker, &rng, layout.integers)});
    }
    b.files.push_back({"gt/seqmaps/" + b.split + ".txt", seqmap});
    return b;
}

}  // namespace veduz_tools_test

/*
 * Turns evaluated sequences into the JSON text of a report. For each class the rows are grouped by
 * frame, joined by id to the boxes that were scored, and given a state and a partner; the result
 * gathers in flat columns, written once the last frame is in. One JsonWriter passes through the
 * writing functions, so the order of calls is the order of the text, and each function closes the
 * objects and arrays it opens. GroundTruthInView works apart from this, choosing the ground-truth
 * rows that belong to a class.
 */
#include "report/ReportData.h"

#include <algorithm>

#include "common/Json.h"

namespace veduz_tools {

const char kReportSchema[] = "veduz-report/1";

namespace {

constexpr int kLabelColumn = 8;

// What the evaluation made of a box, as the page reads it.
enum BoxState {
    kLeftOut = 0,  // not scored: ground truth not considered or of another class, tracker
                   // boxes dropped for matching a distractor
    kMatched = 1,
    // Both boxes of the pair get this state, and both keep their match index.
    kSwitched = 2,   // matched, and counted as an identity switch
    kUnmatched = 3,  // a miss (ground truth) or a false positive (tracker)
};

// One side of a class (ground truth or tracker), frame by frame: frame f's
// boxes are entries start[f - 1] to start[f] - 1 of the other columns.
struct BoxColumns {
    // Begins with 0 and gains one entry per frame, so N frames make N + 1 entries: frames of 2, 0
    // and 3 boxes give 0, 2, 2, 5, and the repeated 2 marks the empty frame.
    std::vector<long> start{0};
    std::vector<int> id;
    std::vector<double> box;  // left, top, width, height per box
    std::vector<int> state;
    // Counted within the frame, not along the whole column; the other side's start[f - 1] must be
    // added to reach its entry.
    std::vector<int> match;  // index in the frame's boxes of the other side, or -1
};

// Groups pointers into rows, which must therefore outlive the result. Rows outside 1 to frames are
// dropped, and a frame without rows keeps its empty entry.
std::vector<std::vector<const MotRow*>> ByFrame(const std::vector<MotRow>& rows, int frames)
{
    std::vector<std::vector<const MotRow*>> byFrame(static_cast<std::size_t>(frames));
    for (const MotRow& row : rows) {
        if (row.frame >= 1 && row.frame <= frames)
            byFrame[static_cast<std::size_t>(row.frame - 1)].push_back(&row);
    }
    return byFrame;
}

// For each scored box, the index of its row (ids are unique in a frame).
std::vector<int> RowsOf(const std::vector<EvalBox>& boxes, const std::vector<const MotRow*>& rows)
{
    // A box whose id no row carries keeps -1, which AddFrame tests before using it as an index.
    std::vector<int> index(boxes.size(), -1);
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (rows[r]->id == boxes[k].id) index[k] = static_cast<int>(r);
        }
    }
    return index;
}

// Must be called once for every frame, in order and even without rows, since the closing entry in
// start is what keeps later frames in place. state and match need one entry per row.
void Append(const std::vector<const MotRow*>& rows, const std::vector<int>& state,
            const std::vector<int>& match, BoxColumns* side)
{
    for (std::size_t r = 0; r < rows.size(); ++r) {
        side->id.push_back(rows[r]->id);
        const MotBox& b = rows[r]->box;
        side->box.insert(side->box.end(), {b.left, b.top, b.width, b.height});
        side->state.push_back(state[r]);
        side->match.push_back(match[r]);
    }
    side->start.push_back(static_cast<long>(side->id.size()));
}

// The states and matches of one frame's rows from the CLEAR matches.
void AddFrame(const EvalFrame& frame, const std::vector<ClearMatch>& matches,
              const std::vector<const MotRow*>& gtRows,
              const std::vector<const MotRow*>& trackerRows, BoxColumns* gt, BoxColumns* tracker)
{
    // Every row starts as left out, scored rows are then raised to unmatched, and matches
    // overwrite that last. The order matters: a later unmatched pass would erase the matches.
    std::vector<int> gtState(gtRows.size(), kLeftOut);
    std::vector<int> trackerState(trackerRows.size(), kLeftOut);
    std::vector<int> gtMatch(gtRows.size(), -1);
    std::vector<int> trackerMatch(trackerRows.size(), -1);
    const std::vector<int> gtRow = RowsOf(frame.gt, gtRows);
    const std::vector<int> trackerRow = RowsOf(frame.tracker, trackerRows);
    for (int r : gtRow) {
        if (r >= 0) gtState[static_cast<std::size_t>(r)] = kUnmatched;
    }
    for (int r : trackerRow) {
        if (r >= 0) trackerState[static_cast<std::size_t>(r)] = kUnmatched;
    }
    for (const ClearMatch& m : matches) {
        // A match counts among the scored boxes, while the columns count among all rows. With rows
        // of ids 3, 7, 9 and scored ids 7, 9, gtRow is {1, 2}, so m.gt = 0 means row 1.
        const int g = gtRow[static_cast<std::size_t>(m.gt)];
        const int t = trackerRow[static_cast<std::size_t>(m.tracker)];
        // Without a row on both sides there is no pair to point at; a side that does have its row
        // stays unmatched.
        if (g < 0 || t < 0) continue;
        const int state = m.idSwitch ? kSwitched : kMatched;
        gtState[static_cast<std::size_t>(g)] = state;
        trackerState[static_cast<std::size_t>(t)] = state;
        gtMatch[static_cast<std::size_t>(g)] = t;
        trackerMatch[static_cast<std::size_t>(t)] = g;
    }
    Append(gtRows, gtState, gtMatch, gt);
    Append(trackerRows, trackerState, trackerMatch, tracker);
}

void WriteColumns(const char* name, const BoxColumns& side, JsonWriter* w)
{
    w->Key(name).BeginObject();
    w->Key("start").IntegerRow(side.start);
    w->Key("id").IntegerRow(side.id);
    w->Key("box").NumberRow(side.box);
    w->Key("state").IntegerRow(side.state);
    w->Key("match").IntegerRow(side.match);
    w->EndObject();
}

void WriteCurve(const MotMetrics& metrics, JsonWriter* w)
{
    // hota and detA come from the computed curve, while assA is written as the metrics hold it.
    const HotaCurve curve = ComputeHotaCurve(metrics.hota);
    w->Key("curve").BeginObject();
    w->Key("hota").NumberRow(curve.hota);
    w->Key("detA").NumberRow(curve.detA);
    w->Key("assA").NumberRow(metrics.hota.assA);
    w->EndObject();
}

void WriteClass(const ReportClass& c, int frames, JsonWriter* w)
{
    const auto gtByFrame = ByFrame(c.gtRows, frames);
    const auto trackerByFrame = ByFrame(c.resultRows, frames);
    BoxColumns gt;
    BoxColumns tracker;
    const EvalSequence& sequence = c.scored.sequence;
    // Stands in for frames past the end of this class's scored sequence: with no scored boxes, all
    // rows of such a frame end as left out.
    const EvalFrame none;
    for (int f = 0; f < frames; ++f) {
        const std::size_t k = static_cast<std::size_t>(f);
        // Guards both lookups below, so record.clear must have an entry for each frame of the
        // sequence.
        const bool scored = k < sequence.size();
        AddFrame(scored ? sequence[k] : none,
                 scored ? c.scored.record.clear[k] : std::vector<ClearMatch>(), gtByFrame[k],
                 trackerByFrame[k], &gt, &tracker);
    }
    w->BeginObject().Key("class").String(c.scored.className);
    WriteCurve(c.scored.metrics, w);
    WriteColumns("gt", gt, w);
    WriteColumns("tracker", tracker, w);
    w->EndObject();
}

// Takes the larger of the stated length and the longest scored class, so no scored frame is cut
// off: 600 stated and 605 scored gives 605. All classes of the sequence are then written with this
// one count, and their start columns have equal length.
int FramesOf(const ReportSequence& s)
{
    int frames = s.frames;
    for (const ReportClass& c : s.classes)
        frames = std::max(frames, static_cast<int>(c.scored.sequence.size()));
    return frames;
}

void WriteImages(const ReportSequence& s, JsonWriter* w)
{
    w->Key("images");
    // Null in place of the array means no images at all; null inside it means that one frame has
    // none, and keeps the later frames at their index.
    if (s.images.empty()) {
        w->Null();
    } else {
        w->BeginArray();
        for (const std::string& image : s.images) {
            if (image.empty()) {
                w->Null();
            } else {
                w->String(image);
            }
        }
        w->EndArray();
    }
    w->Key("imagesEmbedded").Bool(s.imagesEmbedded);
    w->Key("imagesNote").String(s.imagesNote);
}

void WriteSequence(const ReportSequence& s, JsonWriter* w)
{
    const int frames = FramesOf(s);
    w->BeginObject().Key("name").String(s.name).Key("frames").Integer(frames);
    w->Key("width").Integer(s.width).Key("height").Integer(s.height);
    w->Key("frameRate").Number(s.frameRate);
    WriteImages(s, w);
    w->Key("classes").BeginArray();
    for (const ReportClass& c : s.classes) WriteClass(c, frames, w);
    w->EndArray();
    w->EndObject();
}

}  // namespace

std::vector<MotRow> GroundTruthInView(const std::vector<MotRow>& gt, const EvalSetup& setup)
{
    if (setup.format != GroundTruthFormat::Labels) return gt;
    std::vector<MotRow> view;
    for (const MotRow& row : gt) {
        // The column is cut to an integer before it is compared with the label.
        if (static_cast<int>(row.Column(kLabelColumn)) == setup.label) view.push_back(row);
    }
    return view;
}

std::string FormatReportData(const std::string& title, const std::vector<ReportSequence>& sequences,
                             const EvalReport& eval)
{
    JsonWriter w;
    w.BeginObject();
    w.Key("schema").String(kReportSchema);
    w.Key("title").String(title);
    std::vector<double> alphas;
    // Written once for the whole report; the curves carry no thresholds of their own.
    for (int a = 0; a < kHotaAlphas; ++a) alphas.push_back(HotaAlpha(a));
    w.Key("thresholds").NumberRow(alphas);
    w.Key("sequences").BeginArray();
    for (const ReportSequence& s : sequences) WriteSequence(s, &w);
    w.EndArray();
    w.Key("combined").BeginArray();
    // Combined classes have curves only, as boxes belong to the frames of a single sequence.
    for (const ClassResult& c : CombineSequences(eval.sequences)) {
        w.BeginObject().Key("class").String(c.className);
        WriteCurve(c.metrics, &w);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return w.text();
}

}  // namespace veduz_tools

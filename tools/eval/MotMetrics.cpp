/*
 * Scores one sequence under CLEAR-MOT, identity and HOTA, adds such results up, and prints them as
 * a table. Evaluate stores counts, and the accessors of MotMetrics derive the figures from them on
 * request, so CombineMetrics can add the parts first and let the ratios come from the totals. The
 * row kind decides which CLEAR calculation applies.
 */
#include "eval/MotMetrics.h"

#include <algorithm>
#include <cstdio>

#include "common/SafeName.h"

namespace veduz_tools {
namespace {

constexpr std::size_t kMaxNameBytes = 200;

}  // namespace

ClearMotFigures MotMetrics::Clear() const
{
    return row == MetricsRow::Sequence ? SequenceClearMotFigures(clear)
                                       : ComputeClearMotFigures(clear);
}

MotMetrics Evaluate(const EvalSequence& sequence, double threshold, MatchRecord* record)
{
    // One set of IoUs serves all three metrics, so they judge the same overlaps.
    const SequenceIou iou = ComputeSequenceIou(sequence);
    MotMetrics metrics;
    ClearFrameObserver observer;
    if (record != nullptr) {
        // The observer writes by frame index, so each frame needs its slot beforehand; assign also
        // drops what a reused record held.
        record->clear.assign(sequence.size(), {});
        observer = [record](std::size_t f, const std::vector<ClearMatch>& matches) {
            record->clear[f] = matches;
        };
    }
    metrics.clear = ComputeClearMot(sequence, iou, threshold, observer);
    metrics.identity =
        ComputeIdentity(sequence, iou, threshold, record != nullptr ? &record->identity : nullptr);
    metrics.hota = ComputeHota(sequence, iou);
    metrics.trackerTracks = static_cast<long>(TrackerTrackIds(sequence).ids.size());
    metrics.frames = static_cast<long>(sequence.size());
    return metrics;
}

MotMetrics CombineMetrics(const std::vector<MotMetrics>& parts)
{
    std::vector<ClearMotCounts> clear;
    std::vector<IdentityCounts> identity;
    std::vector<HotaCounts> hota;
    MotMetrics sum;
    for (const MotMetrics& part : parts) {
        clear.push_back(part.clear);
        identity.push_back(part.identity);
        hota.push_back(part.hota);
        // Ids are distinct within a part only: id 7 in two sequences counts twice.
        sum.trackerTracks += part.trackerTracks;
        sum.frames += part.frames;
    }
    sum.clear = CombineClearMot(clear);
    sum.identity = CombineIdentity(identity);
    sum.hota = CombineHota(hota);
    // A fresh MotMetrics is a Sequence row; without this, Clear() would apply the single-sequence
    // calculation to the sums.
    sum.row = MetricsRow::Combined;
    return sum;
}

std::string FormatMetricsTable(const std::vector<std::pair<std::string, MotMetrics>>& rows)
{
    // Names come from the input: control characters are shown as '?'. The
    // name column fits the longest name, 13 characters at least.
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(PrintableText(row.first, kMaxNameBytes));
    int width = 13;
    // The width stays between 13 and 60 and is both padding and precision in the format below, so
    // a 5-byte name is padded to 13 and an 80-byte one is cut to 60, which keeps the columns
    // aligned.
    for (const std::string& name : names)
        width = std::max(width, std::min(60, static_cast<int>(name.size())));
    std::string text = std::string(static_cast<std::size_t>(width), ' ') +
                       "    HOTA    DetA    AssA    MOTA    MOTP    IDF1  IDSW     FP     FN   MT"
                       "   PT   ML  GT tracks\n";
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const MotMetrics& m = rows[k].second;
        const HotaScores h = m.Hota();
        char line[256];
        std::snprintf(
            line, sizeof(line),
            "%-*.*s %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f %5ld %6ld %6ld %4ld %4ld %4ld  %ld\n",
            width, width, names[k].c_str(), h.hota, h.detA, h.assA, m.Mota(), m.Motp(), m.Idf1(),
            m.clear.idSwitches, m.clear.falsePositives, m.clear.misses, m.clear.mostlyTracked,
            m.clear.partlyTracked, m.clear.mostlyLost, m.clear.gtTracks);
        text += line;
    }
    return text;
}

}  // namespace veduz_tools

// The standard tracking scores of one sequence (or of several, added up) and
// their text table: HOTA, CLEAR-MOT, identity and the official evaluator's
// counts of boxes, ids and frames.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "eval/ClearMot.h"
#include "eval/HotaMetrics.h"
#include "eval/IdentityMetrics.h"
#include "eval/MatchRecord.h"

namespace veduz_tools {

// Whether metrics are one sequence's own or a combination (of sequences or
// classes): the official evaluator reports a sequence with no box on one
// side with CLEAR figures of 0, and combinations from the summed counts.
enum class MetricsRow { Sequence, Combined };

struct MotMetrics {
    ClearMotCounts clear;
    IdentityCounts identity;
    HotaCounts hota;
    long trackerTracks = 0;  // distinct tracker ids (IDs); gt ids are clear.gtTracks
    long frames = 0;         // of the sequence (Frames)
    MetricsRow row = MetricsRow::Sequence;

    ClearMotFigures Clear() const;
    IdentityFigures Identity() const { return ComputeIdentityFigures(identity); }
    HotaScores Hota() const { return SummariseHota(hota); }

    // Percentages (MOTA can be negative).
    double Mota() const { return 100.0 * Clear().mota; }
    double Motp() const { return 100.0 * Clear().motp; }
    double Idf1() const { return 100.0 * Identity().idf1; }
    double Idp() const { return 100.0 * Identity().precision; }
    double Idr() const { return 100.0 * Identity().recall; }
};

// CLEAR-MOT and identity pair boxes at IoU >= threshold; HOTA at each alpha.
// With record, also what the matching decided (for the error events).
MotMetrics Evaluate(const EvalSequence& sequence, double threshold = kDefaultMatchThreshold,
                    MatchRecord* record = nullptr);

// The metrics of several sequences (or classes) taken as one, the parts in
// the order given: counts summed, HOTA combined from its per-threshold counts.
MotMetrics CombineMetrics(const std::vector<MotMetrics>& parts);

// A fixed-width table, one row per named result, with a header line.
std::string FormatMetricsTable(const std::vector<std::pair<std::string, MotMetrics>>& rows);

}  // namespace veduz_tools

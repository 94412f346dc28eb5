// The standard tracking scores of one sequence (or of several, added up) and
// their text table.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "eval/ClearMot.h"
#include "eval/HotaMetrics.h"
#include "eval/IdentityMetrics.h"

namespace veduz_tools {

struct MotMetrics {
    ClearMotCounts clear;
    IdentityCounts identity;
    HotaCounts hota;

    // Percentages; 0 where the denominator is 0 (MOTA can be negative).
    double Mota() const;
    double Motp() const;  // mean IoU of the matches
    double Idf1() const;
    double Idp() const;
    double Idr() const;

    HotaScores Hota() const { return SummariseHota(hota); }
};

// With record, also what the matching decided (for the error events).
MotMetrics Evaluate(const EvalSequence& sequence, MatchRecord* record = nullptr);

// The metrics of several sequences (or classes) taken as one: counts summed,
// HOTA combined from its per-threshold counts.
MotMetrics CombineMetrics(const std::vector<MotMetrics>& parts);

// A fixed-width table, one row per named result, with a header line.
std::string FormatMetricsTable(const std::vector<std::pair<std::string, MotMetrics>>& rows);

}  // namespace veduz_tools

// The standard tracking scores of one sequence (or of several, added up) and
// their text table.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ClearMot.h"
#include "IdentityMetrics.h"

namespace veduz_tools {

struct MotMetrics {
    ClearMotCounts clear;
    IdentityCounts identity;

    // Percentages; 0 where the denominator is 0 (MOTA can be negative).
    double Mota() const;
    double Motp() const;  // mean IoU of the matches
    double Idf1() const;
    double Idp() const;
    double Idr() const;

    void Add(const MotMetrics& other);
};

MotMetrics Evaluate(const EvalSequence& sequence);

// A fixed-width table, one row per named result, with a header line.
std::string FormatMetricsTable(const std::vector<std::pair<std::string, MotMetrics>>& rows);

// One JSON object with the scores and counts.
std::string FormatMetricsJson(const MotMetrics& metrics);

}  // namespace veduz_tools

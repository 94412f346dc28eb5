// The counts of a result by their names in the result files, in one list
// for the writer and the reader so that the two cannot drift apart.
#pragma once

#include "eval/MotMetrics.h"

namespace veduz_tools {

// The name of the combination's rows, in every table and file.
extern const char kCombinedRowName[];

// Far beyond any real benchmark; keeps sums over any number of read
// sequences far from overflowing.
constexpr double kMaxResultCount = 1099511627776.0;  // 2^40

template <typename Owner, typename T>
struct ResultField {
    const char* name;
    T Owner::*member;
};

// CLEAR-MOT's are kClearMotCountFields (and iouSum), identity's
// kIdentityCountFields.
extern const ResultField<MotMetrics, long> kSequenceCountFields[2];
extern const ResultField<HotaCounts, PerAlpha<long>> kHotaCountFields[3];
extern const ResultField<HotaCounts, PerAlpha<double>> kHotaFractionFields[4];

}  // namespace veduz_tools

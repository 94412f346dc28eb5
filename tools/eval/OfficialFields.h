// Every figure the official MOTChallenge evaluator (TrackEval) reports for a
// row (a sequence, or COMBINED), by the name it gives it, as the fraction
// (or count) its detailed file holds, and how it writes the number there.
#pragma once

#include <string>
#include <vector>

#include "eval/MotMetrics.h"

namespace veduz_tools {

// How the official evaluator's files write a value: a Python float ("0.5",
// "7.0"), an integer ("7"), or the integer 0 it leaves in a figure it does
// not compute (a sequence with no box on one side).
enum class FieldText { Float, Integer, ZeroInteger };

struct OfficialField {
    std::string name;  // e.g. "HOTA___50", "HOTA___AUC", "MOTA", "IDSW"
    double value = 0;
    FieldText text = FieldText::Float;
    bool percent = false;  // a fraction its summary shows as a percentage
};

// The detailed file's columns after "seq", in its order: HOTA's figures
// (HOTA(0), LocA(0), HOTALocA(0), then per alpha and AUC HOTA, DetA, AssA,
// DetRe, DetPr, AssRe, AssPr, LocA, OWTA, HOTA_TP, HOTA_FN, HOTA_FP), then
// CLEAR's, identity's and Count's.
std::vector<OfficialField> OfficialDetailedFields(const MotMetrics& metrics);

// The summary file's columns, in its order (HOTA, DetA, ..., GT_IDs).
std::vector<OfficialField> OfficialSummaryFields(const MotMetrics& metrics);

}  // namespace veduz_tools

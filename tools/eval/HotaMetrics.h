// Higher Order Tracking Accuracy (HOTA) of a sequence: detection and
// association accuracy over localisation thresholds alpha = 0.05 .. 0.95,
// with the counts that let sequences be combined without their data.
#pragma once

#include <array>
#include <vector>

#include "eval/EvalSequence.h"

namespace veduz_tools {

constexpr int kHotaAlphas = 19;

// Localisation threshold k (0-based): 0.05 + k * 0.05.
double HotaAlpha(int k);

template <typename T>
using PerAlpha = std::array<T, kHotaAlphas>;

// What a sequence's HOTA is built from, per alpha. Ass* and locA are
// fractions (not percent); sequences combine them weighted by tp.
struct HotaCounts {
    PerAlpha<long> tp{};
    PerAlpha<long> fn{};
    PerAlpha<long> fp{};
    PerAlpha<double> assA{};
    PerAlpha<double> assRe{};
    PerAlpha<double> assPr{};
    PerAlpha<double> locA{};
};

HotaCounts ComputeHota(const EvalSequence& sequence, const SequenceIou& iou);

// The same, the IoUs computed here.
HotaCounts ComputeHota(const EvalSequence& sequence);

// Counts summed, association and localisation figures weighted by each
// part's tp, the parts taken in the order given.
HotaCounts CombineHota(const std::vector<HotaCounts>& parts);

// Per-alpha figures derived from the counts, as fractions.
struct HotaCurve {
    PerAlpha<double> hota{};
    PerAlpha<double> detA{};
    PerAlpha<double> detRe{};
    PerAlpha<double> detPr{};
    PerAlpha<double> owta{};
};

HotaCurve ComputeHotaCurve(const HotaCounts& counts);

// The reported figures, in percent: means over the thresholds, and HOTA(0),
// LocA(0) and their product HOTALocA(0) at the lowest one.
struct HotaScores {
    double hota = 0;
    double detA = 0;
    double assA = 0;
    double locA = 0;
    double detRe = 0;
    double detPr = 0;
    double assRe = 0;
    double assPr = 0;
    double owta = 0;
    double hota0 = 0;
    double locA0 = 0;
    double hotaLocA0 = 0;
};

HotaScores SummariseHota(const HotaCounts& counts);

}  // namespace veduz_tools

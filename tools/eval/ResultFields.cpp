/*
 * Binds text names to members of MotMetrics and HotaCounts through member pointers, so that a loop
 * can handle a whole group; counts and fractions sit in separate tables because the member's type
 * is part of ResultField's type.
 */
#include "eval/ResultFields.h"

namespace veduz_tools {

const char kCombinedRowName[] = "COMBINED";

const ResultField<MotMetrics, long> kSequenceCountFields[2] = {
    {"trackerTracks", &MotMetrics::trackerTracks},
    {"frames", &MotMetrics::frames},
};

const ResultField<HotaCounts, PerAlpha<long>> kHotaCountFields[3] = {
    {"tp", &HotaCounts::tp},
    {"fn", &HotaCounts::fn},
    {"fp", &HotaCounts::fp},
};

const ResultField<HotaCounts, PerAlpha<double>> kHotaFractionFields[4] = {
    {"assA", &HotaCounts::assA},
    {"assRe", &HotaCounts::assRe},
    {"assPr", &HotaCounts::assPr},
    {"locA", &HotaCounts::locA},
};

}  // namespace veduz_tools

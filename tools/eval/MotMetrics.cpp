#include "eval/MotMetrics.h"

#include <algorithm>
#include <cstdio>

namespace veduz_tools {
namespace {

double Percent(double numerator, double denominator)
{
    return denominator > 0 ? 100.0 * numerator / denominator : 0.0;
}

void AddCounts(const MotMetrics& o, MotMetrics* sum)
{
    ClearMotCounts& clear = sum->clear;
    IdentityCounts& identity = sum->identity;
    clear.gtBoxes += o.clear.gtBoxes;
    clear.trackerBoxes += o.clear.trackerBoxes;
    clear.matches += o.clear.matches;
    clear.falsePositives += o.clear.falsePositives;
    clear.misses += o.clear.misses;
    clear.idSwitches += o.clear.idSwitches;
    clear.iouSum += o.clear.iouSum;
    clear.gtTracks += o.clear.gtTracks;
    clear.mostlyTracked += o.clear.mostlyTracked;
    clear.partlyTracked += o.clear.partlyTracked;
    clear.mostlyLost += o.clear.mostlyLost;
    identity.truePositives += o.identity.truePositives;
    identity.falsePositives += o.identity.falsePositives;
    identity.falseNegatives += o.identity.falseNegatives;
}

}  // namespace

double MotMetrics::Mota() const
{
    const double errors =
        static_cast<double>(clear.misses + clear.falsePositives + clear.idSwitches);
    return clear.gtBoxes > 0 ? 100.0 * (1.0 - errors / static_cast<double>(clear.gtBoxes)) : 0.0;
}

double MotMetrics::Motp() const
{
    return Percent(clear.iouSum, static_cast<double>(clear.matches));
}

double MotMetrics::Idf1() const
{
    return Percent(2.0 * static_cast<double>(identity.truePositives),
                   static_cast<double>(clear.gtBoxes + clear.trackerBoxes));
}

double MotMetrics::Idp() const
{
    return Percent(static_cast<double>(identity.truePositives),
                   static_cast<double>(identity.truePositives + identity.falsePositives));
}

double MotMetrics::Idr() const
{
    return Percent(static_cast<double>(identity.truePositives),
                   static_cast<double>(identity.truePositives + identity.falseNegatives));
}

MotMetrics CombineMetrics(const std::vector<MotMetrics>& parts)
{
    MotMetrics sum;
    std::vector<HotaCounts> hota;
    for (const MotMetrics& part : parts) {
        AddCounts(part, &sum);
        hota.push_back(part.hota);
    }
    sum.hota = CombineHota(hota);
    return sum;
}

MotMetrics Evaluate(const EvalSequence& sequence, MatchRecord* record)
{
    MotMetrics metrics;
    metrics.clear = ComputeClearMot(sequence, record != nullptr ? &record->clear : nullptr);
    metrics.identity = ComputeIdentity(sequence, record != nullptr ? &record->identity : nullptr);
    metrics.hota = ComputeHota(sequence);
    return metrics;
}

std::string FormatMetricsTable(const std::vector<std::pair<std::string, MotMetrics>>& rows)
{
    // The name column fits the longest name, 13 characters at least.
    int width = 13;
    for (const auto& row : rows)
        width = std::max(width, std::min(60, static_cast<int>(row.first.size())));
    std::string text = std::string(static_cast<std::size_t>(width), ' ') +
                       "    HOTA    DetA    AssA    MOTA    MOTP    IDF1  IDSW     FP     FN   MT"
                       "   PT   ML  GT tracks\n";
    for (const auto& row : rows) {
        const MotMetrics& m = row.second;
        const HotaScores h = m.Hota();
        char line[256];
        std::snprintf(
            line, sizeof(line),
            "%-*.*s %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f %5ld %6ld %6ld %4ld %4ld %4ld  %ld\n",
            width, width, row.first.c_str(), h.hota, h.detA, h.assA, m.Mota(), m.Motp(), m.Idf1(),
            m.clear.idSwitches, m.clear.falsePositives, m.clear.misses, m.clear.mostlyTracked,
            m.clear.partlyTracked, m.clear.mostlyLost, m.clear.gtTracks);
        text += line;
    }
    return text;
}

}  // namespace veduz_tools

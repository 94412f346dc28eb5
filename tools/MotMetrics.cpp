/*
 * Turns raw tracking counts into percentage scores and prints them. Evaluate runs three
 * independent computations over one sequence and stores their counts side by side; the score
 * methods derive ratios from those counts on demand. CombineMetrics therefore merges sequences by
 * adding counts, and the ratios of the sum weigh each sequence by its size. The two formatters
 * read the same struct, one for a table and one for JSON.
 */
#include "MotMetrics.h"

#include <cstdio>

namespace veduz_tools {
namespace {

// A zero denominator gives 0 instead of NaN or infinity, which JSON could not represent.
double Percent(double numerator, double denominator)
{
    return denominator > 0 ? 100.0 * numerator / denominator : 0.0;
}

// Adds the plain counts only; the HOTA part is merged by CombineHota in CombineMetrics. A new
// count field must be added here too, or combined results will leave it out.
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

// Errors can outnumber the ground-truth boxes, so the score has no lower bound at 0: 100 boxes
// with 60 misses, 50 false positives and 10 switches give 100 * (1 - 1.2) = -20.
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

// The denominator takes box totals from the clear counts, so both halves must describe the same
// sequences. With 40 identity matches, 100 ground-truth boxes and 60 tracker boxes this gives 80 /
// 160 = 50.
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

// Pooling differs from averaging: 10 errors in 100 boxes and none in 900 give a MOTA of 99, not
// the mean 95.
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

MotMetrics Evaluate(const EvalSequence& sequence)
{
    MotMetrics metrics;
    metrics.clear = ComputeClearMot(sequence);
    metrics.identity = ComputeIdentity(sequence);
    metrics.hota = ComputeHota(sequence);
    return metrics;
}

std::string FormatMetricsTable(const std::vector<std::pair<std::string, MotMetrics>>& rows)
{
    std::string text =
        "                 HOTA    DetA    AssA    MOTA    MOTP    IDF1  IDSW     FP     FN   MT"
        "   PT   ML  GT tracks\n";
    for (const auto& row : rows) {
        const MotMetrics& m = row.second;
        const HotaScores h = m.Hota();
        char line[256];
        // The name is both padded and cut to 13 characters, so a long one cannot shift the
        // columns; the widths here must match the header text above.
        std::snprintf(line, sizeof(line),
                      "%-13.13s %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f %5ld %6ld %6ld %4d %4d %4d  %d\n",
                      row.first.c_str(), h.hota, h.detA, h.assA, m.Mota(), m.Motp(), m.Idf1(),
                      m.clear.idSwitches, m.clear.falsePositives, m.clear.misses,
                      m.clear.mostlyTracked, m.clear.partlyTracked, m.clear.mostlyLost,
                      m.clear.gtTracks);
        text += line;
    }
    return text;
}

std::string FormatMetricsJson(const MotMetrics& m)
{
    char text[640];
    // TP and FN are the matches and misses of the clear counts, while IDTP, IDFP and IDFN come
    // from the identity matching.
    std::snprintf(text, sizeof(text),
                  "{\"MOTA\": %.3f, \"MOTP\": %.3f, \"IDF1\": %.3f, \"IDP\": %.3f, \"IDR\": %.3f, "
                  "\"IDSW\": %ld, \"FP\": %ld, \"FN\": %ld, \"TP\": %ld, \"IDTP\": %ld, "
                  "\"IDFP\": %ld, \"IDFN\": %ld, \"MT\": %d, \"PT\": %d, \"ML\": %d, "
                  "\"gtTracks\": %d, \"gtBoxes\": %ld, \"trackerBoxes\": %ld}",
                  m.Mota(), m.Motp(), m.Idf1(), m.Idp(), m.Idr(), m.clear.idSwitches,
                  m.clear.falsePositives, m.clear.misses, m.clear.matches,
                  m.identity.truePositives, m.identity.falsePositives,
                  m.identity.falseNegatives, m.clear.mostlyTracked, m.clear.partlyTracked,
                  m.clear.mostlyLost, m.clear.gtTracks, m.clear.gtBoxes, m.clear.trackerBoxes);
    return text;
}

}  // namespace veduz_tools

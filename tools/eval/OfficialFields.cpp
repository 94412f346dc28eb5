/*
 * Turns a MotMetrics into a flat list of named figures, each with its value, the way its number is
 * written and whether it is shown as a percentage. The detailed list is built first, group by
 * group, and the order of the push_back calls is the column order. The summary list is then picked
 * from the detailed one by name, so both carry the same values. Whether a sequence lacks boxes on
 * one side is decided once and passed to the groups whose number format depends on it.
 */
#include "eval/OfficialFields.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "eval/NumpySum.h"

namespace veduz_tools {
namespace {

// A figure the official evaluator leaves at its integer 0 in a sequence
// with no box on one side, and computes everywhere else.
FieldText Computed(bool oneSided)
{
    return oneSided ? FieldText::ZeroInteger : FieldText::Float;
}

// The value field is a double, so counts are converted; they stay exact up to 2^53, and the
// Integer tag keeps them written without a decimal point.
void AddCounts(std::initializer_list<std::pair<const char*, long>> counts,
               std::vector<OfficialField>* fields)
{
    for (const auto& count : counts) {
        fields->push_back(
            {count.first, static_cast<double>(count.second), FieldText::Integer, false});
    }
}

// The suffix is the threshold in hundredths: a = 0 gives "___5" and a = 9 gives "___50". The
// closing AUC entry is the plain mean over the alphas. It is tagged as a percentage even for
// curves of counts such as HOTA_TP, while the per-alpha entries are not.
void AddCurve(const std::string& name, const PerAlpha<double>& values, FieldText text,
              std::vector<OfficialField>* fields)
{
    for (int a = 0; a < kHotaAlphas; ++a) {
        fields->push_back({name + "___" + std::to_string(5 * (a + 1)), values[a], text, false});
    }
    fields->push_back(
        {name + "___AUC", NumpyMean(values.data(), values.size()), FieldText::Float, true});
}

// NumpyMean reads doubles, so the integer curves are converted before AddCurve averages them.
PerAlpha<double> AsDoubles(const PerAlpha<long>& counts)
{
    PerAlpha<double> values{};
    for (int a = 0; a < kHotaAlphas; ++a) values[a] = static_cast<double>(counts[a]);
    return values;
}

void AddHota(const MotMetrics& m, bool oneSided, std::vector<OfficialField>* fields)
{
    const HotaCurve curve = ComputeHotaCurve(m.hota);
    // Index 0 is the lowest threshold, the one AddCurve labels "___5"; the "(0)" in the names
    // refers to this index and not to an alpha of zero.
    const double hota0 = curve.hota[0];
    const double locA0 = m.hota.locA[0];
    fields->push_back({"HOTA(0)", hota0, Computed(oneSided), true});
    // LocA(0) stays a float in a one-sided sequence, unlike HOTA(0) and the product below, which
    // become the integer 0.
    fields->push_back({"LocA(0)", locA0, FieldText::Float, true});
    fields->push_back({"HOTALocA(0)", hota0 * locA0, Computed(oneSided), true});
    AddCurve("HOTA", curve.hota, FieldText::Float, fields);
    AddCurve("DetA", curve.detA, FieldText::Float, fields);
    AddCurve("AssA", m.hota.assA, FieldText::Float, fields);
    AddCurve("DetRe", curve.detRe, FieldText::Float, fields);
    AddCurve("DetPr", curve.detPr, FieldText::Float, fields);
    AddCurve("AssRe", m.hota.assRe, FieldText::Float, fields);
    AddCurve("AssPr", m.hota.assPr, FieldText::Float, fields);
    AddCurve("LocA", m.hota.locA, FieldText::Float, fields);
    AddCurve("OWTA", curve.owta, FieldText::Float, fields);
    AddCurve("HOTA_TP", AsDoubles(m.hota.tp), FieldText::Float, fields);
    AddCurve("HOTA_FN", AsDoubles(m.hota.fn), FieldText::Float, fields);
    AddCurve("HOTA_FP", AsDoubles(m.hota.fp), FieldText::Float, fields);
}

void AddClear(const MotMetrics& m, bool oneSided, std::vector<OfficialField>* fields)
{
    const ClearMotCounts& c = m.clear;
    const ClearMotFigures f = m.Clear();
    const FieldText computed = Computed(oneSided);
    const std::pair<const char*, double> figures[] = {
        {"MOTA", f.mota},
        {"MOTP", f.motp},
        {"MODA", f.moda},
        {"CLR_Re", f.recall},
        {"CLR_Pr", f.precision},
        {"MTR", f.mostlyTrackedRatio},
        {"PTR", f.partlyTrackedRatio},
        {"MLR", f.mostlyLostRatio},
        {"sMOTA", f.smota},
        {"CLR_F1", f.f1},
        {"FP_per_frame", f.fpPerFrame},
        {"MOTAL", f.motal},
    };
    for (const auto& figure : figures) {
        // MLR is the one ratio here still written as a float when a side has no boxes; the other
        // figures follow computed. The names are wrapped in std::string because == on two char
        // pointers would compare addresses.
        const bool isMlr = std::string(figure.first) == "MLR";
        // False positives per frame is a rate that can exceed 1, so it must not be shown as a
        // percentage.
        const bool isRate = std::string(figure.first) == "FP_per_frame";
        fields->push_back(
            {figure.first, figure.second, isMlr ? FieldText::Float : computed, !isRate});
    }
    // The sum of the pairs' IoUs stays an integer 0 until a pair is added;
    // fragments are counted as floats wherever the tracks are followed.
    fields->push_back(
        {"MOTP_sum", c.iouSum, c.matches > 0 ? FieldText::Float : FieldText::ZeroInteger, false});
    const std::pair<const char*, long> counts[] = {
        {"CLR_TP", c.matches},  {"CLR_FN", c.misses},       {"CLR_FP", c.falsePositives},
        {"IDSW", c.idSwitches}, {"MT", c.mostlyTracked},    {"PT", c.partlyTracked},
        {"ML", c.mostlyLost},   {"Frag", c.fragmentations}, {"CLR_Frames", c.frames},
    };
    for (const auto& count : counts) {
        // With at least one frame, 7 fragmentations are written as "7.0"; with none, the count is
        // an integer like the others.
        const bool frag = std::string(count.first) == "Frag";
        const FieldText text = frag && c.frames > 0 ? FieldText::Float : FieldText::Integer;
        fields->push_back({count.first, static_cast<double>(count.second), text, false});
    }
}

void AddIdentity(const MotMetrics& m, bool oneSided, std::vector<OfficialField>* fields)
{
    const IdentityFigures f = m.Identity();
    const FieldText computed = Computed(oneSided);
    fields->push_back({"IDF1", f.idf1, computed, true});
    fields->push_back({"IDR", f.recall, computed, true});
    fields->push_back({"IDP", f.precision, computed, true});
    AddCounts({{"IDTP", m.identity.truePositives},
               {"IDFN", m.identity.falseNegatives},
               {"IDFP", m.identity.falsePositives}},
              fields);
}

// Ground-truth tracks and the boxes of both sides come from the CLEAR counts; the number of
// tracker ids is kept on the metrics themselves.
void AddCount(const MotMetrics& m, std::vector<OfficialField>* fields)
{
    AddCounts({{"Dets", m.clear.trackerBoxes},
               {"GT_Dets", m.clear.gtBoxes},
               {"IDs", m.trackerTracks},
               {"GT_IDs", m.clear.gtTracks}},
              fields);
}

// The order of utils.py's write_summary_results.
const char* const kSummaryOrder[] = {
    "HOTA",   "DetA",    "AssA",    "DetRe",       "DetPr",   "AssRe",  "AssPr",  "LocA",
    "OWTA",   "HOTA(0)", "LocA(0)", "HOTALocA(0)", "MOTA",    "MOTP",   "MODA",   "CLR_Re",
    "CLR_Pr", "MTR",     "PTR",     "MLR",         "CLR_TP",  "CLR_FN", "CLR_FP", "IDSW",
    "MT",     "PT",      "ML",      "Frag",        "sMOTA",   "IDF1",   "IDR",    "IDP",
    "IDTP",   "IDFN",    "IDFP",    "Dets",        "GT_Dets", "IDs",    "GT_IDs"};

}  // namespace

std::vector<OfficialField> OfficialDetailedFields(const MotMetrics& metrics)
{
    // Only a row of a single sequence can be one-sided. A combined row with no boxes on one side
    // keeps the float format, in step with MotMetrics::Clear(), which also separates the two kinds
    // of row. A sequence empty on both sides counts as one-sided.
    const bool oneSided = metrics.row == MetricsRow::Sequence &&
                          (metrics.clear.gtBoxes == 0 || metrics.clear.trackerBoxes == 0);
    std::vector<OfficialField> fields;
    AddHota(metrics, oneSided, &fields);
    AddClear(metrics, oneSided, &fields);
    AddIdentity(metrics, oneSided, &fields);
    AddCount(metrics, &fields);
    return fields;
}

std::vector<OfficialField> OfficialSummaryFields(const MotMetrics& metrics)
{
    const std::vector<OfficialField> detailed = OfficialDetailedFields(metrics);
    std::vector<OfficialField> summary;
    for (const char* name : kSummaryOrder) {
        const std::string auc = std::string(name) + "___AUC";
        for (const OfficialField& f : detailed) {
            // A curve has no entry under its bare name, so "HOTA" finds "HOTA___AUC", while "MOTA"
            // or "HOTA(0)" matches directly. Figures absent from kSummaryOrder, such as CLR_F1 or
            // MOTAL, are left out of the summary.
            if (f.name != name && f.name != auc) continue;
            OfficialField field = f;
            // The copy loses its "___AUC" suffix but keeps its value, number format and percentage
            // flag.
            field.name = name;
            summary.push_back(field);
            break;
        }
    }
    return summary;
}

}  // namespace veduz_tools

/*
 * Turns an EvalReport into JSON text, CSV text and table rows, and supplies the helpers that hash
 * input files and combine metrics. Metrics arrive as counts; Scores derives the named figures from
 * them on demand, for the JSON and the CSV alike. Combinations over classes or sequences go
 * through CombineMetrics on the metrics, not through averages of scores. CombineSequences feeds
 * all three outputs, so their combined figures agree. The JSON keeps names as given, while the CSV
 * passes them through ShownName.
 */
#include "eval/EvalReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "common/Csv.h"
#include "common/Json.h"
#include "common/SafeName.h"
#include "common/Sha256.h"
#include "eval/ErrorEventFiles.h"
#include "eval/ResultFields.h"

namespace veduz_tools {

// Compared as a whole string by ParseEvalJson, so a file with another value is refused. The extern
// declaration in the header gives this const array external linkage; without it the array would be
// local to this source.
const char kEvalSchema[] = "veduz-eval/2";

namespace {

constexpr char kAllClasses[] = "all";
constexpr std::size_t kMaxShownNameBytes = 1000;

// ---- writing ----

// Every scalar figure, by its name in the JSON's "scores": the official
// evaluator's names; percentages but for FP_per_frame.
std::vector<std::pair<const char*, double>> Scores(const MotMetrics& m)
{
    // The HOTA figures go into the list as Hota() returns them; the CLEAR and identity ones are
    // multiplied here, so a mota of 0.75 is listed as 75. The names serve as JSON keys and as the
    // lookup keys in AppendCsvRow: one renamed here must be renamed there too, since a map lookup
    // of an unknown name yields 0.
    const HotaScores h = m.Hota();
    const ClearMotFigures c = m.Clear();
    const IdentityFigures i = m.Identity();
    return {
        {"HOTA", h.hota},
        {"DetA", h.detA},
        {"AssA", h.assA},
        {"LocA", h.locA},
        {"DetRe", h.detRe},
        {"DetPr", h.detPr},
        {"AssRe", h.assRe},
        {"AssPr", h.assPr},
        {"OWTA", h.owta},
        {"HOTA(0)", h.hota0},
        {"LocA(0)", h.locA0},
        {"HOTALocA(0)", h.hotaLocA0},
        {"MOTA", 100.0 * c.mota},
        {"MOTP", 100.0 * c.motp},
        {"MODA", 100.0 * c.moda},
        {"CLR_Re", 100.0 * c.recall},
        {"CLR_Pr", 100.0 * c.precision},
        {"CLR_F1", 100.0 * c.f1},
        {"MTR", 100.0 * c.mostlyTrackedRatio},
        {"PTR", 100.0 * c.partlyTrackedRatio},
        {"MLR", 100.0 * c.mostlyLostRatio},
        {"sMOTA", 100.0 * c.smota},
        {"MOTAL", 100.0 * c.motal},
        {"FP_per_frame", c.fpPerFrame},
        {"IDF1", 100.0 * i.idf1},
        {"IDP", 100.0 * i.precision},
        {"IDR", 100.0 * i.recall},
    };
}

// ReadCounts does not take these back: after a merge the scores are worked out anew from the
// counts.
void WriteScores(const MotMetrics& m, JsonWriter* w)
{
    w->Key("scores").BeginObject();
    for (const auto& s : Scores(m)) w->Key(s.first).Number(s.second);
    w->EndObject();
}

// The per-alpha curves as fractions.
void WritePerAlpha(const MotMetrics& m, JsonWriter* w)
{
    // Holds the curves that must be derived from the counts; the association and localisation rows
    // are stored per alpha in m.hota and are used from there. The table below points into both, so
    // curve has to stay alive until the loop ends.
    const HotaCurve curve = ComputeHotaCurve(m.hota);
    const std::pair<const char*, const PerAlpha<double>*> curves[] = {
        {"HOTA", &curve.hota},    {"DetA", &curve.detA},   {"AssA", &m.hota.assA},
        {"DetRe", &curve.detRe},  {"DetPr", &curve.detPr}, {"AssRe", &m.hota.assRe},
        {"AssPr", &m.hota.assPr}, {"LocA", &m.hota.locA},  {"OWTA", &curve.owta},
    };
    w->Key("perAlpha").BeginObject();
    for (const auto& c : curves) w->Key(c.first).NumberRow(*c.second);
    w->EndObject();
}

// The field tables give each count its JSON name and its member, and ReadCounts walks the same
// tables, so a count added to a table is both written and read. iouSum is in none of them and is
// handled by name on both sides.
void WriteCounts(const MotMetrics& m, JsonWriter* w)
{
    w->Key("counts").BeginObject();
    for (const auto& f : kClearMotCountFields) w->Key(f.name).Integer(m.clear.*f.member);
    w->Key("iouSum").Number(m.clear.iouSum);
    for (const auto& f : kIdentityCountFields) w->Key(f.name).Integer(m.identity.*f.member);
    for (const auto& f : kSequenceCountFields) w->Key(f.name).Integer(m.*f.member);
    w->Key("hota").BeginObject();
    for (const auto& f : kHotaCountFields) w->Key(f.name).IntegerRow(m.hota.*f.member);
    for (const auto& f : kHotaFractionFields) w->Key(f.name).NumberRow(m.hota.*f.member);
    w->EndObject();
    w->EndObject();
}

void WriteFigures(const MotMetrics& m, JsonWriter* w)
{
    WriteScores(m, w);
    WritePerAlpha(m, w);
    WriteCounts(m, w);
}

// The classes, and with several of them "all": the classes combined.
void WriteClasses(const std::vector<ClassResult>& classes, JsonWriter* w)
{
    w->Key("classes").BeginArray();
    for (const ClassResult& c : classes) {
        w->BeginObject().Key("class").String(c.className);
        WriteFigures(c.metrics, w);
        // Events belong to a single class of a sequence; the combined results are built without
        // them, so this key does not appear there.
        if (c.events) WriteErrorEventsJson(*c.events, w);
        w->EndObject();
    }
    w->EndArray();
    // With one class "all" would repeat its figures, and with none there is nothing to combine, so
    // the key is left out.
    if (classes.size() < 2) return;
    w->Key("all").BeginObject();
    WriteFigures(CombineClasses(classes), w);
    w->EndObject();
}

void WriteSequence(const SequenceResult& s, JsonWriter* w)
{
    w->BeginObject();
    // Written unaltered, because a later merge recognises a repeated sequence by this name.
    w->Key("name").String(s.name);
    w->Key("frames").Integer(s.frames);
    // The key is written even without ground truth, with null as its value: the reader accepts
    // null here but fails on a missing member. The same holds for "latency" below.
    w->Key("groundTruth");
    if (s.hasGroundTruth) {
        w->BeginObject().Key("path").String(s.groundTruth.path);
        w->Key("sha256").String(s.groundTruth.sha256);
        w->Key("format").String(s.groundTruth.format).EndObject();
    } else {
        w->Null();
    }
    w->Key("latency");
    if (s.hasLatency) {
        w->BeginObject();
        w->Key("frames").Integer(s.latencyFrames);
        w->Key("medianMicros").Number(s.latency.median);
        w->Key("p99Micros").Number(s.latency.p99);
        w->Key("maxMicros").Number(s.latency.max);
        w->EndObject();
    } else {
        w->Null();
    }
    WriteClasses(s.classes, w);
    w->EndObject();
}

// The digest the report's inputs give the library file.
std::string LibraryDigest(const EvalReport& report, const std::string& path)
{
    // Paths are compared as text, so the library must have been added to the inputs under the same
    // spelling as libraryPath. An empty path or one not listed gives an empty digest.
    for (const InputDigest& d : report.inputs) {
        if (!path.empty() && d.path == path) return d.sha256;
    }
    return std::string();
}

void WriteLibrary(const ResultOrigin& o, JsonWriter* w)
{
    // An empty path stands for "no library"; a version or digest set without a path is not
    // written.
    if (o.libraryPath.empty()) {
        w->Null();
        return;
    }
    w->BeginObject().Key("path").String(o.libraryPath);
    w->Key("version").String(o.libraryVersion);
    w->Key("sha256").String(o.librarySha256).EndObject();
}

// ---- tables ----

// The CSV's columns after sequence and class: the first ones as they have
// always been, the later ones the rest of the official evaluator's figures.
const char kCsvHeader[] =
    "sequence,class,HOTA,DetA,AssA,LocA,DetRe,DetPr,AssRe,AssPr,HOTA(0),LocA(0),MOTA,MOTP,IDF1,"
    "IDP,IDR,IDSW,FP,FN,MT,PT,ML,GT tracks,OWTA,HOTALocA(0),MODA,CLR_Re,CLR_Pr,CLR_F1,MTR,PTR,MLR,"
    "sMOTA,MOTAL,FP_per_frame,CLR_TP,Frag,CLR_Frames,IDTP,IDFN,IDFP,Dets,GT_Dets,IDs,GT_IDs,"
    "Frames\n";

// The two lists of scores and two of counts below must follow kCsvHeader column by column: 2
// names, then 15 scores, 7 counts, 12 scores and 11 counts make its 47 columns. A column added to
// one must be added to the other at the same place.
void AppendCsvRow(const std::string& sequence, const ClassResult& c, std::string* csv)
{
    const MotMetrics& m = c.metrics;
    // Looked up by name because the CSV's order differs from that of Scores, where OWTA, for
    // instance, comes before HOTA(0).
    std::map<std::string, double> scores;
    for (const auto& s : Scores(m)) scores[s.first] = s.second;
    *csv += CsvNameField(ShownName(sequence)) + "," + CsvField(ShownName(c.className));
    for (const char* name : {"HOTA", "DetA", "AssA", "LocA", "DetRe", "DetPr", "AssRe", "AssPr",
                             "HOTA(0)", "LocA(0)", "MOTA", "MOTP", "IDF1", "IDP", "IDR"}) {
        *csv += "," + ShortestRoundTrip(scores[name]);
    }
    const ClearMotCounts& k = m.clear;
    for (long v : {k.idSwitches, k.falsePositives, k.misses, k.mostlyTracked, k.partlyTracked,
                   k.mostlyLost, k.gtTracks}) {
        *csv += "," + std::to_string(v);
    }
    for (const char* name : {"OWTA", "HOTALocA(0)", "MODA", "CLR_Re", "CLR_Pr", "CLR_F1", "MTR",
                             "PTR", "MLR", "sMOTA", "MOTAL", "FP_per_frame"}) {
        *csv += "," + ShortestRoundTrip(scores[name]);
    }
    // k.frames and m.frames are separate counts, for CLR_Frames and Frames. gtTracks appears a
    // second time, as GT_IDs beside the tracker's IDs.
    for (long v : {k.matches, k.fragmentations, k.frames, m.identity.truePositives,
                   m.identity.falseNegatives, m.identity.falsePositives, k.trackerBoxes, k.gtBoxes,
                   m.trackerTracks, k.gtTracks, m.frames}) {
        *csv += "," + std::to_string(v);
    }
    *csv += "\n";
}

void AppendCsvRows(const std::string& sequence, const std::vector<ClassResult>& classes,
                   std::string* csv)
{
    for (const ClassResult& c : WithAllClass(classes)) AppendCsvRow(sequence, c, csv);
}

}  // namespace

std::string ShownName(const std::string& name)
{
    return PrintableText(name, kMaxShownNameBytes);
}

std::string ResultOrigin::Describe() const
{
    // A tracker's name takes precedence: an origin that also has a library is described by the
    // tracker alone.
    if (!tracker.empty()) return "tracker '" + PrintableText(tracker, 100) + "'";
    if (libraryPath.empty()) return "no tracker or library";
    // The digest comes from a result file as well: text, like the names.
    return "library " + PrintableText(libraryVersion, 100) + " (sha256 " +
           PrintableText(librarySha256.substr(0, 16), 16) + "...)";
}

std::vector<ResultOrigin> OriginsOf(const EvalReport& report)
{
    // Without a merged list the result still has one entry, even if all its fields are empty. The
    // JSON's "origins" is therefore not empty, which ReadOrigins insists on.
    if (!report.origins.empty()) return report.origins;
    return {ResultOrigin{report.tracker, report.libraryPath, report.libraryVersion,
                         LibraryDigest(report, report.libraryPath)}};
}

Status RecordGroundTruth(const std::string& path, const std::string& format,
                         GroundTruthRecord* record)
{
    *record = GroundTruthRecord();
    record->path = path;
    record->format = format;
    uint64_t bytes = 0;
    // The byte count is needed by the call but not kept. On failure the record already holds path
    // and format, so the returned status decides whether it may be used.
    return HashFile(path, &record->sha256, &bytes);
}

std::string OfficialClassName(const SequenceResult& sequence, const ClassResult& c)
{
    const std::string& format = sequence.groundTruth.format;
    // Any other format, the empty one included, keeps the class's own name.
    const bool motChallenge = format == "mot15" || format == "mot17" || format == "mot20";
    return motChallenge ? "pedestrian" : c.className;
}

Status AddInput(const std::string& path, EvalReport* report)
{
    InputDigest d;
    d.path = path;
    // Hashed before anything is appended, so a file that cannot be read leaves the report's inputs
    // as they were.
    Status hashed = HashFile(path, &d.sha256, &d.bytes);
    if (!hashed.ok()) return hashed;
    report->inputs.push_back(d);
    return Status::Ok();
}

MotMetrics CombineClasses(const std::vector<ClassResult>& classes)
{
    std::vector<MotMetrics> parts;
    for (const ClassResult& c : classes) parts.push_back(c.metrics);
    return CombineMetrics(parts);
}

std::vector<ClassResult> WithAllClass(const std::vector<ClassResult>& classes)
{
    std::vector<ClassResult> rows = classes;
    // Two classes give three rows, one class gives one. The added row has no events.
    if (classes.size() > 1) rows.push_back(ClassResult{kAllClasses, CombineClasses(classes)});
    return rows;
}

std::vector<ClassResult> CombineSequences(const std::vector<SequenceResult>& sequences)
{
    // Pointers are sorted instead of the sequences, which avoids copying them and leaves the
    // caller's order alone.
    std::vector<const SequenceResult*> byName;
    for (const SequenceResult& s : sequences) byName.push_back(&s);
    // Floating-point sums depend on the order of their terms, so sequences given as b, a and as a,
    // b must both be combined as a, b. The stable sort keeps sequences of equal name in the order
    // given.
    std::stable_sort(
        byName.begin(), byName.end(),
        [](const SequenceResult* a, const SequenceResult* b) { return a->name < b->name; });
    // names and parts run in parallel: parts[k] collects the metrics of class names[k]. If
    // sequence a has car and b has pedestrian and car, names becomes car, pedestrian, with two
    // metrics for car and one for pedestrian.
    std::vector<std::string> names;
    std::vector<std::vector<MotMetrics>> parts;
    for (const SequenceResult* s : byName) {
        for (const ClassResult& c : s->classes) {
            const auto found = std::find(names.begin(), names.end(), c.className);
            // Taken before the push_back below, which may invalidate found. For a new class k
            // equals the old size, which is the index the new entries get.
            const std::size_t k = static_cast<std::size_t>(found - names.begin());
            if (found == names.end()) {
                names.push_back(c.className);
                parts.emplace_back();
            }
            parts[k].push_back(c.metrics);
        }
    }
    std::vector<ClassResult> combined;
    for (std::size_t k = 0; k < names.size(); ++k) {
        combined.push_back(ClassResult{names[k], CombineMetrics(parts[k])});
    }
    return combined;
}

std::string FormatEvalJson(const EvalReport& report)
{
    JsonWriter w;
    w.BeginObject();
    w.Key("schema").String(kEvalSchema);
    w.Key("tool").String("veduz-replay");
    w.Key("commandLine").BeginArray();
    for (const std::string& arg : report.commandLine) w.String(arg);
    w.EndArray();
    const std::vector<ResultOrigin> origins = OriginsOf(report);
    w.Key("tracker");
    // Null, not an empty string, marks a replay; OptionalText turns it back into the empty string.
    if (report.tracker.empty()) {
        w.Null();
    } else {
        w.String(report.tracker);
    }
    w.Key("library");
    // Built from the report's own fields. A merge of several origins leaves these empty, so
    // "library" is null and the libraries are found in "origins".
    WriteLibrary(ResultOrigin{"", report.libraryPath, report.libraryVersion,
                              LibraryDigest(report, report.libraryPath)},
                 &w);
    w.Key("origins").BeginArray();
    for (const ResultOrigin& o : origins) {
        w.BeginObject().Key("tracker");
        if (o.tracker.empty()) {
            w.Null();
        } else {
            w.String(o.tracker);
        }
        w.Key("library");
        WriteLibrary(o, &w);
        w.EndObject();
    }
    w.EndArray();
    w.Key("inputs").BeginArray();
    for (const InputDigest& d : report.inputs) {
        w.BeginObject().Key("path").String(d.path).Key("sha256").String(d.sha256);
        w.Key("bytes").Integer(static_cast<long>(d.bytes)).EndObject();
    }
    w.EndArray();
    std::vector<double> alphas;
    for (int a = 0; a < kHotaAlphas; ++a) alphas.push_back(HotaAlpha(a));
    w.Key("thresholds").NumberRow(alphas);
    w.Key("threshold").Number(report.threshold);
    w.Key("sequences").BeginArray();
    for (const SequenceResult& s : report.sequences) WriteSequence(s, &w);
    w.EndArray();
    // Derived from the sequences above and not read back: a reader that merges files combines
    // their sequences again.
    w.Key("combined").BeginObject();
    w.Key("sequences").Integer(static_cast<long>(report.sequences.size()));
    WriteClasses(CombineSequences(report.sequences), &w);
    w.EndObject();
    w.EndObject();
    return w.text();
}

std::string FormatEvalCsv(const EvalReport& report)
{
    std::string csv = kCsvHeader;
    for (const SequenceResult& s : report.sequences) AppendCsvRows(s.name, s.classes, &csv);
    // Follows even a single sequence. With no sequences at all there are no classes to combine,
    // and the CSV is its header alone.
    AppendCsvRows(kCombinedRowName, CombineSequences(report.sequences), &csv);
    return csv;
}

std::vector<std::pair<std::string, MotMetrics>> EvalTableRows(const EvalReport& report)
{
    std::vector<std::pair<std::string, MotMetrics>> rows;
    const std::vector<ClassResult> combined = CombineSequences(report.sequences);
    // Decided once from the combination, so that all rows are labelled alike. If a has car and b
    // has car and pedestrian, the rows are "a car", "b car", "b pedestrian", "b all", then
    // COMBINED with each of the three; a gets no "all" of its own.
    const bool several = combined.size() > 1;
    const auto add = [&rows, several](const std::string& row,
                                      const std::vector<ClassResult>& classes) {
        for (const ClassResult& c : WithAllClass(classes))
            rows.emplace_back(several ? row + " " + c.className : row, c.metrics);
    };
    for (const SequenceResult& s : report.sequences) add(s.name, s.classes);
    add(kCombinedRowName, combined);
    return rows;
}

}  // namespace veduz_tools

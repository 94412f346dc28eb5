#include "eval/EvalReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "common/Json.h"
#include "common/Sha256.h"
#include "mot/BenchmarkLayout.h"

namespace veduz_tools {

const char kEvalSchema[] = "veduz-eval/2";

namespace {

constexpr char kCombinedName[] = "COMBINED";
constexpr char kAllClasses[] = "all";
// Far beyond any real benchmark; keeps sums over any number of read
// sequences far from overflowing.
constexpr double kMaxCount = 1099511627776.0;  // 2^40

// ---- writing ----

// Every scalar figure, by its name in the JSON's "scores": the official
// evaluator's names; percentages but for FP_per_frame.
std::vector<std::pair<const char*, double>> Scores(const MotMetrics& m)
{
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

void WriteScores(const MotMetrics& m, JsonWriter* w)
{
    w->Key("scores").BeginObject();
    for (const auto& s : Scores(m)) w->Key(s.first).Number(s.second);
    w->EndObject();
}

// The per-alpha curves as fractions.
void WritePerAlpha(const MotMetrics& m, JsonWriter* w)
{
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

// The counts of a result, by their JSON names, written and read from one
// list so that the two cannot drift apart.
template <typename Owner, typename T>
struct Field {
    const char* name;
    T Owner::*member;
};

const Field<MotMetrics, long> kSequenceCounts[] = {
    {"trackerTracks", &MotMetrics::trackerTracks},
    {"frames", &MotMetrics::frames},
};
const Field<IdentityCounts, long> kIdentityCounts[] = {
    {"idTruePositives", &IdentityCounts::truePositives},
    {"idFalsePositives", &IdentityCounts::falsePositives},
    {"idFalseNegatives", &IdentityCounts::falseNegatives},
};
const Field<HotaCounts, PerAlpha<long>> kHotaCounts[] = {
    {"tp", &HotaCounts::tp},
    {"fn", &HotaCounts::fn},
    {"fp", &HotaCounts::fp},
};
const Field<HotaCounts, PerAlpha<double>> kHotaFractions[] = {
    {"assA", &HotaCounts::assA},
    {"assRe", &HotaCounts::assRe},
    {"assPr", &HotaCounts::assPr},
    {"locA", &HotaCounts::locA},
};

void WriteCounts(const MotMetrics& m, JsonWriter* w)
{
    w->Key("counts").BeginObject();
    for (const auto& f : kClearMotCountFields) w->Key(f.name).Integer(m.clear.*f.member);
    w->Key("iouSum").Number(m.clear.iouSum);
    for (const auto& f : kIdentityCounts) w->Key(f.name).Integer(m.identity.*f.member);
    for (const auto& f : kSequenceCounts) w->Key(f.name).Integer(m.*f.member);
    w->Key("hota").BeginObject();
    for (const auto& f : kHotaCounts) w->Key(f.name).IntegerRow(m.hota.*f.member);
    for (const auto& f : kHotaFractions) w->Key(f.name).NumberRow(m.hota.*f.member);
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
        w->EndObject();
    }
    w->EndArray();
    if (classes.size() < 2) return;
    w->Key("all").BeginObject();
    WriteFigures(CombineClasses(classes), w);
    w->EndObject();
}

void WriteSequence(const SequenceResult& s, JsonWriter* w)
{
    w->BeginObject();
    w->Key("name").String(s.name);
    w->Key("frames").Integer(s.frames);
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

// ---- reading ----

// Walks the parsed document; the first problem found is kept.
class Reader {
public:
    explicit Reader(const std::string& p) : path(p) {}

    const JsonValue* Member(const JsonValue& object, const char* name, JsonValue::Type type)
    {
        if (!status.ok()) return nullptr;
        const JsonValue* v = object.Find(name);
        if (v == nullptr || v->type != type) {
            Fail(std::string("member '") + name + "' is missing or of the wrong type");
            return nullptr;
        }
        return v;
    }

    std::string Text(const JsonValue& object, const char* name)
    {
        const JsonValue* v = Member(object, name, JsonValue::Type::String);
        return v != nullptr ? v->text : std::string();
    }

    double Real(const JsonValue& object, const char* name)
    {
        const JsonValue* v = Member(object, name, JsonValue::Type::Number);
        return v != nullptr ? v->number : 0.0;
    }

    long Count(const JsonValue& v, const char* name)
    {
        if (!status.ok()) return 0;
        if (v.type != JsonValue::Type::Number || v.number < 0 || v.number > kMaxCount ||
            v.number != std::floor(v.number)) {
            Fail(std::string("'") + name + "' is not a count");
            return 0;
        }
        return static_cast<long>(v.number);
    }

    long CountMember(const JsonValue& object, const char* name)
    {
        const JsonValue* v = Member(object, name, JsonValue::Type::Number);
        return v != nullptr ? Count(*v, name) : 0;
    }

    template <typename T>
    void Row(const JsonValue& object, const char* name, bool counts, PerAlpha<T>* row)
    {
        const JsonValue* v = Member(object, name, JsonValue::Type::Array);
        if (v == nullptr) return;
        if (v->items.size() != row->size()) {
            Fail(std::string("'") + name + "' does not hold one value per threshold");
            return;
        }
        for (std::size_t a = 0; a < row->size(); ++a) {
            const JsonValue& item = v->items[a];
            if (counts) {
                (*row)[a] = static_cast<T>(Count(item, name));
            } else if (item.type != JsonValue::Type::Number) {
                Fail(std::string("'") + name + "' holds a value that is not a number");
            } else {
                (*row)[a] = static_cast<T>(item.number);
            }
        }
    }

    void Fail(const std::string& what)
    {
        if (status.ok()) status = Status::At(path, 0, what);
    }

    const std::string& path;
    Status status = Status::Ok();
};

int ToInt(long value)
{
    return static_cast<int>(std::min<long>(value, 2147483647L));
}

MotMetrics ReadCounts(const JsonValue& counts, Reader* r)
{
    MotMetrics m;
    for (const auto& f : kClearMotCountFields) m.clear.*f.member = r->CountMember(counts, f.name);
    m.clear.iouSum = r->Real(counts, "iouSum");
    for (const auto& f : kIdentityCounts) m.identity.*f.member = r->CountMember(counts, f.name);
    for (const auto& f : kSequenceCounts) m.*f.member = r->CountMember(counts, f.name);
    const JsonValue* hota = r->Member(counts, "hota", JsonValue::Type::Object);
    if (hota == nullptr) return m;
    for (const auto& f : kHotaCounts) r->Row(*hota, f.name, true, &(m.hota.*f.member));
    for (const auto& f : kHotaFractions) r->Row(*hota, f.name, false, &(m.hota.*f.member));
    return m;
}

SequenceResult ReadSequence(const JsonValue& v, Reader* r)
{
    SequenceResult s;
    if (v.type != JsonValue::Type::Object) {
        r->Fail("a sequence is not an object");
        return s;
    }
    s.name = r->Text(v, "name");
    s.frames = ToInt(r->CountMember(v, "frames"));
    const JsonValue* gt = v.Find("groundTruth");
    if (gt == nullptr ||
        (gt->type != JsonValue::Type::Object && gt->type != JsonValue::Type::Null)) {
        r->Fail("member 'groundTruth' is missing or of the wrong type");
        return s;
    }
    if (gt->type == JsonValue::Type::Object) {
        s.hasGroundTruth = true;
        s.groundTruth.path = r->Text(*gt, "path");
        s.groundTruth.sha256 = r->Text(*gt, "sha256");
        s.groundTruth.format = r->Text(*gt, "format");
    }
    const JsonValue* latency = v.Find("latency");
    if (latency != nullptr && latency->type == JsonValue::Type::Object) {
        s.hasLatency = true;
        s.latencyFrames = ToInt(r->CountMember(*latency, "frames"));
        s.latency.median = r->Real(*latency, "medianMicros");
        s.latency.p99 = r->Real(*latency, "p99Micros");
        s.latency.max = r->Real(*latency, "maxMicros");
    }
    const JsonValue* classes = r->Member(v, "classes", JsonValue::Type::Array);
    if (classes == nullptr) return s;
    for (const JsonValue& c : classes->items) {
        if (c.type != JsonValue::Type::Object) {
            r->Fail("a class entry is not an object");
            return s;
        }
        ClassResult result;
        result.className = r->Text(c, "class");
        const JsonValue* counts = r->Member(c, "counts", JsonValue::Type::Object);
        if (counts == nullptr) return s;
        result.metrics = ReadCounts(*counts, r);
        s.classes.push_back(result);
    }
    return s;
}

void ReadInputs(const JsonValue& doc, Reader* r, EvalReport* report)
{
    const JsonValue* inputs = r->Member(doc, "inputs", JsonValue::Type::Array);
    if (inputs == nullptr) return;
    for (const JsonValue& v : inputs->items) {
        if (v.type != JsonValue::Type::Object) {
            r->Fail("an input entry is not an object");
            return;
        }
        InputDigest d;
        d.path = r->Text(v, "path");
        d.sha256 = r->Text(v, "sha256");
        d.bytes = static_cast<uint64_t>(r->CountMember(v, "bytes"));
        report->inputs.push_back(d);
    }
}

// ---- tables ----

std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The CSV's columns after sequence and class: the first ones as they have
// always been, the later ones the rest of the official evaluator's figures.
const char kCsvHeader[] =
    "sequence,class,HOTA,DetA,AssA,LocA,DetRe,DetPr,AssRe,AssPr,HOTA(0),LocA(0),MOTA,MOTP,IDF1,"
    "IDP,IDR,IDSW,FP,FN,MT,PT,ML,GT tracks,OWTA,HOTALocA(0),MODA,CLR_Re,CLR_Pr,CLR_F1,MTR,PTR,MLR,"
    "sMOTA,MOTAL,FP_per_frame,CLR_TP,Frag,CLR_Frames,IDTP,IDFN,IDFP,Dets,GT_Dets,IDs,GT_IDs,"
    "Frames\n";

void AppendCsvRow(const std::string& sequence, const ClassResult& c, std::string* csv)
{
    const MotMetrics& m = c.metrics;
    std::map<std::string, double> scores;
    for (const auto& s : Scores(m)) scores[s.first] = s.second;
    *csv += CsvField(sequence) + "," + CsvField(c.className);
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

Status RecordGroundTruth(const std::string& path, const std::string& format,
                         GroundTruthRecord* record)
{
    *record = GroundTruthRecord();
    record->path = path;
    record->format = format;
    uint64_t bytes = 0;
    return HashFile(path, &record->sha256, &bytes);
}

std::string OfficialClassName(const SequenceResult& sequence, const ClassResult& c)
{
    const std::string& format = sequence.groundTruth.format;
    const bool motChallenge = format == "mot15" || format == "mot17" || format == "mot20";
    return motChallenge ? "pedestrian" : c.className;
}

Status AddInput(const std::string& path, EvalReport* report)
{
    InputDigest d;
    d.path = path;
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
    if (classes.size() > 1) rows.push_back(ClassResult{kAllClasses, CombineClasses(classes)});
    return rows;
}

std::vector<ClassResult> CombineSequences(const std::vector<SequenceResult>& sequences)
{
    std::vector<const SequenceResult*> byName;
    for (const SequenceResult& s : sequences) byName.push_back(&s);
    std::stable_sort(
        byName.begin(), byName.end(),
        [](const SequenceResult* a, const SequenceResult* b) { return a->name < b->name; });
    std::vector<std::string> names;
    std::vector<std::vector<MotMetrics>> parts;
    for (const SequenceResult* s : byName) {
        for (const ClassResult& c : s->classes) {
            const auto found = std::find(names.begin(), names.end(), c.className);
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
    w.Key("library");
    if (report.libraryPath.empty()) {
        w.Null();
    } else {
        w.BeginObject().Key("path").String(report.libraryPath);
        w.Key("version").String(report.libraryVersion).EndObject();
    }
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
    AppendCsvRows(kCombinedName, CombineSequences(report.sequences), &csv);
    return csv;
}

std::vector<std::pair<std::string, MotMetrics>> EvalTableRows(const EvalReport& report)
{
    std::vector<std::pair<std::string, MotMetrics>> rows;
    const std::vector<ClassResult> combined = CombineSequences(report.sequences);
    const bool several = combined.size() > 1;
    const auto add = [&rows, several](const std::string& row,
                                      const std::vector<ClassResult>& classes) {
        for (const ClassResult& c : WithAllClass(classes))
            rows.emplace_back(several ? row + " " + c.className : row, c.metrics);
    };
    for (const SequenceResult& s : report.sequences) add(s.name, s.classes);
    add(kCombinedName, combined);
    return rows;
}

Status ReadEvalJson(const std::string& path, EvalReport* report)
{
    *report = EvalReport();
    std::string text;
    Status read = ReadWholeFile(path, &text);
    if (!read.ok()) return read;
    return ParseEvalJson(text, path, report);
}

Status ParseEvalJson(const std::string& text, const std::string& path, EvalReport* report)
{
    *report = EvalReport();
    JsonValue doc;
    Status parsed = ParseJson(text, path, &doc);
    if (!parsed.ok()) return parsed;
    if (doc.type != JsonValue::Type::Object) return Status::At(path, 0, "not an evaluation result");
    const JsonValue* schema = doc.Find("schema");
    if (schema == nullptr || schema->type != JsonValue::Type::String) {
        return Status::At(path, 0, "no schema field: not an evaluation result of this tool");
    }
    if (schema->text != kEvalSchema) {
        return Status::At(path, 0, "schema '" + schema->text + "' is not " + kEvalSchema);
    }
    Reader r(path);
    const JsonValue* command = r.Member(doc, "commandLine", JsonValue::Type::Array);
    for (std::size_t k = 0; command != nullptr && k < command->items.size(); ++k) {
        if (command->items[k].type != JsonValue::Type::String)
            r.Fail("commandLine holds a non-string");
        report->commandLine.push_back(command->items[k].text);
    }
    ReadInputs(doc, &r, report);
    report->threshold = r.Real(doc, "threshold");
    const JsonValue* library = doc.Find("library");
    if (library != nullptr && library->type == JsonValue::Type::Object) {
        report->libraryPath = r.Text(*library, "path");
        report->libraryVersion = r.Text(*library, "version");
    }
    const JsonValue* sequences = r.Member(doc, "sequences", JsonValue::Type::Array);
    if (sequences != nullptr) {
        for (const JsonValue& s : sequences->items) {
            report->sequences.push_back(ReadSequence(s, &r));
            if (!r.status.ok()) break;
        }
    }
    return r.status;
}

Status MergeEvalReports(const std::vector<std::pair<std::string, EvalReport>>& parts,
                        EvalReport* merged)
{
    std::vector<std::pair<std::string, std::string>> seen;  // sequence, file
    for (const auto& part : parts) {
        for (const SequenceResult& s : part.second.sequences) {
            for (const auto& earlier : seen) {
                if (earlier.first != s.name) continue;
                return Status::At(part.first, 0,
                                  "sequence '" + s.name + "' is also in " + earlier.second);
            }
            seen.emplace_back(s.name, part.first);
            merged->sequences.push_back(s);
        }
        merged->threshold = part.second.threshold;
        for (const InputDigest& d : part.second.inputs) merged->inputs.push_back(d);
        if (merged->libraryPath.empty()) {
            merged->libraryPath = part.second.libraryPath;
            merged->libraryVersion = part.second.libraryVersion;
        }
    }
    return Status::Ok();
}

}  // namespace veduz_tools

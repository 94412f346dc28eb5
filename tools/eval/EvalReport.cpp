#include "eval/EvalReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/Csv.h"
#include "common/Json.h"
#include "common/Sha256.h"
#include "eval/ErrorEventFiles.h"
#include "mot/BenchmarkLayout.h"

namespace veduz_tools {

const char kEvalSchema[] = "veduz-eval/1";

namespace {

constexpr char kCombinedName[] = "COMBINED";
// Far beyond any real benchmark; keeps sums over any number of read
// sequences far from overflowing.
constexpr double kMaxCount = 1099511627776.0;  // 2^40

// ---- writing ----

void WriteScores(const MotMetrics& m, JsonWriter* w)
{
    const HotaScores h = m.Hota();
    const std::pair<const char*, double> scores[] = {
        {"HOTA", h.hota},     {"DetA", h.detA},     {"AssA", h.assA},   {"LocA", h.locA},
        {"DetRe", h.detRe},   {"DetPr", h.detPr},   {"AssRe", h.assRe}, {"AssPr", h.assPr},
        {"HOTA(0)", h.hota0}, {"LocA(0)", h.locA0}, {"MOTA", m.Mota()}, {"MOTP", m.Motp()},
        {"IDF1", m.Idf1()},   {"IDP", m.Idp()},     {"IDR", m.Idr()},
    };
    w->Key("scores").BeginObject();
    for (const auto& s : scores) w->Key(s.first).Number(s.second);
    w->EndObject();
}

// The counts of a result, by their JSON names, written and read from one
// list so that the two cannot drift apart.
template <typename Owner, typename T>
struct Field {
    const char* name;
    T Owner::*member;
};

const Field<ClearMotCounts, long> kClearCounts[] = {
    {"gtBoxes", &ClearMotCounts::gtBoxes}, {"trackerBoxes", &ClearMotCounts::trackerBoxes},
    {"matches", &ClearMotCounts::matches}, {"falsePositives", &ClearMotCounts::falsePositives},
    {"misses", &ClearMotCounts::misses},   {"idSwitches", &ClearMotCounts::idSwitches},
};
const Field<ClearMotCounts, long> kTrackCounts[] = {
    {"gtTracks", &ClearMotCounts::gtTracks},
    {"mostlyTracked", &ClearMotCounts::mostlyTracked},
    {"partlyTracked", &ClearMotCounts::partlyTracked},
    {"mostlyLost", &ClearMotCounts::mostlyLost},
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
    for (const auto& f : kClearCounts) w->Key(f.name).Integer(m.clear.*f.member);
    w->Key("iouSum").Number(m.clear.iouSum);
    for (const auto& f : kTrackCounts) w->Key(f.name).Integer(m.clear.*f.member);
    for (const auto& f : kIdentityCounts) w->Key(f.name).Integer(m.identity.*f.member);
    w->Key("hota").BeginObject();
    for (const auto& f : kHotaCounts) w->Key(f.name).IntegerRow(m.hota.*f.member);
    for (const auto& f : kHotaFractions) w->Key(f.name).NumberRow(m.hota.*f.member);
    w->EndObject();
    w->EndObject();
}

void WriteClasses(const std::vector<ClassResult>& classes, JsonWriter* w)
{
    w->Key("classes").BeginArray();
    for (const ClassResult& c : classes) {
        w->BeginObject().Key("class").String(c.className);
        WriteScores(c.metrics, w);
        WriteCounts(c.metrics, w);
        if (c.events) WriteErrorEventsJson(*c.events, w);
        w->EndObject();
    }
    w->EndArray();
}

void WriteSequence(const SequenceResult& s, JsonWriter* w)
{
    w->BeginObject();
    w->Key("name").String(s.name);
    w->Key("frames").Integer(s.frames);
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
    for (const auto& f : kClearCounts) m.clear.*f.member = r->CountMember(counts, f.name);
    m.clear.iouSum = r->Real(counts, "iouSum");
    for (const auto& f : kTrackCounts) m.clear.*f.member = r->CountMember(counts, f.name);
    for (const auto& f : kIdentityCounts) m.identity.*f.member = r->CountMember(counts, f.name);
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

void AppendCsvRow(const std::string& sequence, const ClassResult& c, std::string* csv)
{
    const MotMetrics& m = c.metrics;
    const HotaScores h = m.Hota();
    const double values[] = {h.hota,   h.detA,   h.assA,   h.locA,  h.detRe,
                             h.detPr,  h.assRe,  h.assPr,  h.hota0, h.locA0,
                             m.Mota(), m.Motp(), m.Idf1(), m.Idp(), m.Idr()};
    *csv += CsvField(sequence) + "," + CsvField(c.className);
    char field[40];
    for (double v : values) *csv += "," + ShortestRoundTrip(v);
    std::snprintf(field, sizeof(field), ",%ld,%ld,%ld", m.clear.idSwitches, m.clear.falsePositives,
                  m.clear.misses);
    *csv += field;
    std::snprintf(field, sizeof(field), ",%ld,%ld,%ld,%ld\n", m.clear.mostlyTracked,
                  m.clear.partlyTracked, m.clear.mostlyLost, m.clear.gtTracks);
    *csv += field;
}

}  // namespace

Status AddInput(const std::string& path, EvalReport* report)
{
    InputDigest d;
    d.path = path;
    Status hashed = HashFile(path, &d.sha256, &d.bytes);
    if (!hashed.ok()) return hashed;
    report->inputs.push_back(d);
    return Status::Ok();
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
    std::string csv =
        "sequence,class,HOTA,DetA,AssA,LocA,DetRe,DetPr,AssRe,AssPr,HOTA(0),LocA(0),MOTA,MOTP,"
        "IDF1,IDP,IDR,IDSW,FP,FN,MT,PT,ML,GT tracks\n";
    for (const SequenceResult& s : report.sequences) {
        for (const ClassResult& c : s.classes) AppendCsvRow(s.name, c, &csv);
    }
    for (const ClassResult& c : CombineSequences(report.sequences)) {
        AppendCsvRow(kCombinedName, c, &csv);
    }
    return csv;
}

std::vector<std::pair<std::string, MotMetrics>> EvalTableRows(const EvalReport& report)
{
    std::vector<std::pair<std::string, MotMetrics>> rows;
    const auto label = [](const std::string& sequence, const ClassResult& c, std::size_t classes) {
        return classes > 1 ? sequence + " " + c.className : sequence;
    };
    const std::vector<ClassResult> combined = CombineSequences(report.sequences);
    for (const SequenceResult& s : report.sequences) {
        for (const ClassResult& c : s.classes) {
            rows.emplace_back(label(s.name, c, combined.size()), c.metrics);
        }
    }
    for (const ClassResult& c : combined) {
        rows.emplace_back(label(kCombinedName, c, combined.size()), c.metrics);
    }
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
        for (const InputDigest& d : part.second.inputs) merged->inputs.push_back(d);
        if (merged->libraryPath.empty()) {
            merged->libraryPath = part.second.libraryPath;
            merged->libraryVersion = part.second.libraryVersion;
        }
    }
    return Status::Ok();
}

}  // namespace veduz_tools

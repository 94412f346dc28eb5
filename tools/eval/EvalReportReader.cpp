/*
 * Loads a result file and rebuilds the EvalReport it describes, refusing counts that contradict
 * each other. ReadEvalJson reads a bounded amount of text; ParseEvalJson checks its syntax and
 * schema, then hands one Reader through the functions that fill the report. The Reader keeps the
 * first failure, after which its lookups give nulls, zeros or empty strings, so the final status
 * must be checked before the report is used. From a class only its name and counts are taken,
 * since scores and curves can be derived from them.
 */
#include "eval/EvalReportReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>

#include "common/Json.h"
#include "common/SafeName.h"
#include "eval/ResultFields.h"

namespace veduz_tools {
namespace {

// Walks the parsed document; the first problem found is kept.
class Reader {
public:
    explicit Reader(const std::string& p) : path(p) {}

    // Returns null once anything has failed, so callers can make a run of reads and check the
    // status at the end. A pointer that is not null has the type asked for.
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

    // A member that is an object or null; nullptr for null.
    const JsonValue* Optional(const JsonValue& object, const char* name)
    {
        if (!status.ok()) return nullptr;
        // A missing member is not the same as null: it falls through to Member, which reports it.
        const JsonValue* v = object.Find(name);
        if (v != nullptr && v->type == JsonValue::Type::Null) return nullptr;
        return Member(object, name, JsonValue::Type::Object);
    }

    std::string Text(const JsonValue& object, const char* name)
    {
        const JsonValue* v = Member(object, name, JsonValue::Type::String);
        return v != nullptr ? v->text : std::string();
    }

    // A member that is a string or null; "" for null.
    std::string OptionalText(const JsonValue& object, const char* name)
    {
        const JsonValue* v = object.Find(name);
        if (v != nullptr && v->type == JsonValue::Type::Null) return std::string();
        return Text(object, name);
    }

    double Real(const JsonValue& object, const char* name)
    {
        const JsonValue* v = Member(object, name, JsonValue::Type::Number);
        return v != nullptr ? v->number : 0.0;
    }

    // JSON numbers are held as doubles, so 3.0 is a count while 3.5 and -1 are not. NaN is refused
    // too, as it differs from its own floor. The bounds are tested before the cast because
    // converting a double that does not fit into long is undefined.
    long Count(const JsonValue& v, const char* name)
    {
        if (!status.ok()) return 0;
        if (v.type != JsonValue::Type::Number || v.number < 0 || v.number > kMaxResultCount ||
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

    // With counts set each value must pass Count; otherwise any number is taken, and its range is
    // left to HotaProblem. The target row has a fixed size, so the array's length must match
    // before it is indexed.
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
        // Later problems are often consequences of the first, so they do not replace it.
        if (status.ok()) status = Status::At(path, 0, what);
    }

    // A reference, not a copy: the string given to the constructor must outlive the Reader.
    const std::string& path;
    Status status = Status::Ok();
};

// Values beyond the range of int are held at 2147483647 instead of being converted to some other
// number.
int ToInt(long value)
{
    return static_cast<int>(std::min<long>(value, 2147483647L));
}

// A name from the file as messages show it.
std::string Shown(const std::string& name)
{
    return "'" + PrintableText(name, 100) + "'";
}

// Mirrors WriteCounts by walking the same field tables. A failed read leaves zeros in the result,
// so the caller must look at r->status before trusting the counts.
MotMetrics ReadCounts(const JsonValue& counts, Reader* r)
{
    MotMetrics m;
    for (const auto& f : kClearMotCountFields) m.clear.*f.member = r->CountMember(counts, f.name);
    m.clear.iouSum = r->Real(counts, "iouSum");
    for (const auto& f : kIdentityCountFields)
        m.identity.*f.member = r->CountMember(counts, f.name);
    for (const auto& f : kSequenceCountFields) m.*f.member = r->CountMember(counts, f.name);
    const JsonValue* hota = r->Member(counts, "hota", JsonValue::Type::Object);
    if (hota == nullptr) return m;
    // The flag selects whole counts for these rows and plain numbers for the fractions below.
    for (const auto& f : kHotaCountFields) r->Row(*hota, f.name, true, &(m.hota.*f.member));
    for (const auto& f : kHotaFractionFields) r->Row(*hota, f.name, false, &(m.hota.*f.member));
    return m;
}

// With null the sequence keeps hasGroundTruth false. An empty digest is accepted, as the built-in
// scene has none.
void ReadGroundTruth(const JsonValue& v, Reader* r, SequenceResult* s)
{
    const JsonValue* gt = r->Optional(v, "groundTruth");
    if (gt == nullptr) return;
    s->hasGroundTruth = true;
    s->groundTruth.path = r->Text(*gt, "path");
    s->groundTruth.sha256 = r->Text(*gt, "sha256");
    s->groundTruth.format = r->Text(*gt, "format");
}

void ReadLatency(const JsonValue& v, Reader* r, SequenceResult* s)
{
    const JsonValue* latency = r->Optional(v, "latency");
    if (latency == nullptr) return;
    s->hasLatency = true;
    s->latencyFrames = ToInt(r->CountMember(*latency, "frames"));
    s->latency.median = r->Real(*latency, "medianMicros");
    s->latency.p99 = r->Real(*latency, "p99Micros");
    s->latency.max = r->Real(*latency, "maxMicros");
}

// A class of a sequence: its counts, checked as a whole and against the
// sequence's frames.
void ReadClass(const JsonValue& c, const SequenceResult& s, Reader* r, ClassResult* result)
{
    result->className = r->Text(c, "class");
    const JsonValue* counts = r->Member(c, "counts", JsonValue::Type::Object);
    if (counts == nullptr) return;
    result->metrics = ReadCounts(*counts, r);
    // After a failed read some counts are zeros that the file does not hold, so comparing them
    // would say nothing about it.
    if (!r->status.ok()) return;
    std::string problem = CountsProblem(result->metrics);
    // Every class of a sequence covers the same frames, so its count has to equal the sequence's;
    // s.frames must have been read before this.
    if (problem.empty() && result->metrics.frames != s.frames) {
        problem = "'frames' " + std::to_string(result->metrics.frames) + " is not the sequence's " +
                  std::to_string(s.frames);
    }
    if (!problem.empty())
        r->Fail("sequence " + Shown(s.name) + ", class " + Shown(result->className) + ": " +
                problem);
}

SequenceResult ReadSequence(const JsonValue& v, Reader* r)
{
    SequenceResult s;
    if (v.type != JsonValue::Type::Object) {
        r->Fail("a sequence is not an object");
        return s;
    }
    s.name = r->Text(v, "name");
    // The CSV and the table use this name for their last rows, where a sequence of the same name
    // could not be told apart.
    if (s.name == kCombinedRowName)
        r->Fail("a sequence is named 'COMBINED', as the combination is");
    s.frames = ToInt(r->CountMember(v, "frames"));
    ReadGroundTruth(v, r, &s);
    ReadLatency(v, r, &s);
    const JsonValue* classes = r->Member(v, "classes", JsonValue::Type::Array);
    if (classes == nullptr) return s;
    std::set<std::string> names;
    for (const JsonValue& c : classes->items) {
        if (c.type != JsonValue::Type::Object) {
            r->Fail("a class entry is not an object");
            return s;
        }
        ClassResult result;
        ReadClass(c, s, r, &result);
        if (!r->status.ok()) return s;
        // CombineSequences gathers metrics by class name, so a class listed twice would have its
        // boxes counted twice.
        if (!names.insert(result.className).second) {
            r->Fail("sequence " + Shown(s.name) + " lists class " + Shown(result.className) +
                    " twice");
            return s;
        }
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
        // Read as a count, so a negative or fractional size fails before the cast to an unsigned
        // type.
        d.bytes = static_cast<uint64_t>(r->CountMember(v, "bytes"));
        report->inputs.push_back(d);
    }
}

// Serves the whole document as well as an entry of "origins", since both have "tracker" and
// "library" members of the same form.
ResultOrigin ReadOrigin(const JsonValue& v, Reader* r)
{
    ResultOrigin o;
    o.tracker = r->OptionalText(v, "tracker");
    const JsonValue* library = r->Optional(v, "library");
    if (library != nullptr) {
        o.libraryPath = r->Text(*library, "path");
        o.libraryVersion = r->Text(*library, "version");
        o.librarySha256 = r->Text(*library, "sha256");
    }
    return o;
}

void ReadOrigins(const JsonValue& doc, Reader* r, EvalReport* report)
{
    // The library's digest is dropped here because the report has no field for it; it stays
    // available in the entries of "origins" and in the inputs.
    const ResultOrigin own = ReadOrigin(doc, r);
    report->tracker = own.tracker;
    report->libraryPath = own.libraryPath;
    report->libraryVersion = own.libraryVersion;
    const JsonValue* origins = r->Member(doc, "origins", JsonValue::Type::Array);
    if (origins == nullptr) return;
    for (const JsonValue& v : origins->items) {
        if (v.type != JsonValue::Type::Object) {
            r->Fail("an origin entry is not an object");
            return;
        }
        report->origins.push_back(ReadOrigin(v, r));
    }
    // FormatEvalJson writes at least one origin, even for a report without tracker or library.
    if (report->origins.empty()) r->Fail("'origins' lists none");
}

// A number of a count list, as messages show it.
std::string AlphaName(std::size_t a)
{
    char text[32];
    std::snprintf(text, sizeof(text), "alpha %.2f", HotaAlpha(static_cast<int>(a)));
    return text;
}

// Checks every alpha on its own and against the one before. With 10 gtBoxes and 12 trackerBoxes, a
// 'tp' of 8 needs an 'fn' of 2 and an 'fp' of 4. Returns the first problem, or an empty string.
std::string HotaProblem(const MotMetrics& m)
{
    const HotaCounts& h = m.hota;
    for (std::size_t a = 0; a < static_cast<std::size_t>(kHotaAlphas); ++a) {
        const std::string at = " at " + AlphaName(a);
        if (h.tp[a] + h.fn[a] != m.clear.gtBoxes) return "'tp' + 'fn'" + at + " is not 'gtBoxes'";
        if (h.tp[a] + h.fp[a] != m.clear.trackerBoxes)
            return "'tp' + 'fp'" + at + " is not 'trackerBoxes'";
        // A stricter alpha can only lose matches, so 8, 8, 5 passes and 8, 5, 6 is refused at the
        // third value.
        if (a > 0 && h.tp[a] > h.tp[a - 1]) return "'tp' grows from " + AlphaName(a - 1) + at;
        for (const auto& f : kHotaFractionFields) {
            const double v = (h.*f.member)[a];
            // Phrased as "not within" so that NaN, for which both comparisons are false, is
            // refused as well.
            if (!(v >= 0 && v <= 1))
                return "'" + std::string(f.name) + "'" + at + " is not within 0 and 1";
            // Without a match the fractions have fixed values: 1 for locA and 0 for the others.
            // Anything else could not have come from zero matches.
            const double none = f.member == &HotaCounts::locA ? 1.0 : 0.0;
            if (h.tp[a] == 0 && v != none) {
                return "'" + std::string(f.name) + "'" + at + " is " + ShortestRoundTrip(v) +
                       " where 'tp' is 0";
            }
        }
    }
    return std::string();
}

}  // namespace

// Returns the first broken relation, or an empty string when all hold. The box totals tie the
// groups together: CLEAR, identity and each HOTA alpha must split the same gtBoxes and
// trackerBoxes. With 10 ground-truth boxes, 8 matches require 2 misses, and 7 identity true
// positives require 3 false negatives.
std::string CountsProblem(const MotMetrics& m)
{
    const ClearMotCounts& c = m.clear;
    const IdentityCounts& i = m.identity;
    if (c.matches + c.misses != c.gtBoxes) return "'matches' + 'misses' is not 'gtBoxes'";
    if (c.matches + c.falsePositives != c.trackerBoxes)
        return "'matches' + 'falsePositives' is not 'trackerBoxes'";
    // Switches and fragmentations are both noted at a matched box, so neither can outnumber the
    // matches.
    if (c.idSwitches > c.matches) return "'idSwitches' is more than 'matches'";
    if (c.fragmentations > c.matches) return "'fragmentations' is more than 'matches'";
    // Each ground-truth track falls into exactly one of the three groups.
    if (c.mostlyTracked + c.partlyTracked + c.mostlyLost != c.gtTracks)
        return "'mostlyTracked' + 'partlyTracked' + 'mostlyLost' is not 'gtTracks'";
    // A track is made of at least one box, on the ground-truth side here and on the tracker's side
    // below.
    if (c.gtTracks > c.gtBoxes) return "'gtTracks' is more than 'gtBoxes'";
    if (m.trackerTracks > c.trackerBoxes) return "'trackerTracks' is more than 'trackerBoxes'";
    if (c.frames > m.frames) return "'clearFrames' is more than 'frames'";
    // Each match adds an IoU of at most 1, so 8 matches cannot sum to more than 8. The negated
    // form refuses NaN too.
    if (!(c.iouSum >= 0 && c.iouSum <= static_cast<double>(c.matches)))
        return "'iouSum' is not within 0 and 'matches'";
    if (i.truePositives + i.falseNegatives != c.gtBoxes)
        return "'idTruePositives' + 'idFalseNegatives' is not 'gtBoxes'";
    if (i.truePositives + i.falsePositives != c.trackerBoxes)
        return "'idTruePositives' + 'idFalsePositives' is not 'trackerBoxes'";
    return HotaProblem(m);
}

Status ReadEvalJson(const std::string& path, EvalReport* report)
{
    *report = EvalReport();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Status::At(path, 0, std::string("cannot open: ") + std::strerror(errno));
    struct stat info {};
    // Asked of the open descriptor, not of the path, so the answer concerns the very file that is
    // read below.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return Status::At(path, 0, "is a directory, not a result file");
    }
    const std::string limit = "more than the " + std::to_string(kMaxResultFileBytes >> 20) +
                              " MiB a result file may hold";
    // Only a regular file's size can be relied on before reading; anything else is held to the
    // limit by the loop.
    if (S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > kMaxResultFileBytes) {
        close(fd);
        return Status::At(path, 0, std::to_string(info.st_size) + " bytes, " + limit);
    }
    // In pieces, so that a device or a pipe cannot make it read more.
    std::string text;
    char buffer[65536];
    while (true) {
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        // A signal arrived before any data did; the read is simply repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            close(fd);
            if (got < 0)
                return Status::At(path, 0, std::string("read error: ") + std::strerror(errno));
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        // Tested after each piece, so the text exceeds the limit by at most one buffer of 65536
        // bytes before reading stops.
        if (text.size() > kMaxResultFileBytes) {
            close(fd);
            return Status::At(path, 0, limit);
        }
    }
    return ParseEvalJson(text, path, report);
}

Status ParseEvalJson(const std::string& text, const std::string& path, EvalReport* report)
{
    *report = EvalReport();
    JsonValue doc;
    Status parsed = ParseJson(text, path, &doc);
    if (!parsed.ok()) return parsed;
    if (doc.type != JsonValue::Type::Object) return Status::At(path, 0, "not an evaluation result");
    // Looked at before any other member, so that a file of another schema is reported as such and
    // not as one with missing members.
    const JsonValue* schema = doc.Find("schema");
    if (schema == nullptr || schema->type != JsonValue::Type::String) {
        return Status::At(path, 0, "no schema field: not an evaluation result of this tool");
    }
    if (schema->text != kEvalSchema) {
        return Status::At(path, 0, "schema " + Shown(schema->text) + " is not " + kEvalSchema);
    }
    Reader r(path);
    const JsonValue* command = r.Member(doc, "commandLine", JsonValue::Type::Array);
    for (std::size_t k = 0; command != nullptr && k < command->items.size(); ++k) {
        if (command->items[k].type != JsonValue::Type::String)
            r.Fail("commandLine holds a non-string");
        report->commandLine.push_back(command->items[k].text);
    }
    ReadInputs(doc, &r, report);
    ReadOrigins(doc, &r, report);
    report->threshold = r.Real(doc, "threshold");
    // The negated form refuses NaN along with 0 and anything above 1; a threshold of exactly 1
    // passes.
    if (r.status.ok() && !(report->threshold > 0 && report->threshold <= 1))
        r.Fail("'threshold' is not above 0 and at most 1");
    const JsonValue* sequences = r.Member(doc, "sequences", JsonValue::Type::Array);
    if (sequences != nullptr) {
        for (const JsonValue& s : sequences->items) {
            // Appended before the status is checked, so on failure the report's last sequence may
            // be incomplete.
            report->sequences.push_back(ReadSequence(s, &r));
            if (!r.status.ok()) break;
        }
    }
    return r.status;
}

}  // namespace veduz_tools

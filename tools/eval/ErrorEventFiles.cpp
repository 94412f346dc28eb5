/*
 * Turns the error events of a sequence and class into two outputs: a JSON member with one array
 * per kind of event, and rows of a CSV table for the whole report. On the JSON side
 * WriteErrorEventsJson opens an object and passes the same writer from one array function to the
 * next, so the order of those calls is the order of the members. On the CSV side the five lists
 * are first flattened into rows of one common shape, which are then joined in the column order of
 * the header line.
 */
#include "eval/ErrorEventFiles.h"

#include "common/Csv.h"

namespace veduz_tools {
namespace {

void WriteIdSwitches(const std::vector<IdSwitchEvent>& events, JsonWriter* w)
{
    w->Key("idSwitches").BeginArray();
    for (const IdSwitchEvent& e : events) {
        w->BeginObject().Key("frame").Integer(e.frame).Key("gtId").Integer(e.gtId);
        w->Key("trackerIdBefore").Integer(e.trackerIdBefore);
        w->Key("trackerId").Integer(e.trackerId).EndObject();
    }
    w->EndArray();
}

void WriteFragmentations(const std::vector<FragmentationEvent>& events, JsonWriter* w)
{
    w->Key("fragmentations").BeginArray();
    for (const FragmentationEvent& e : events) {
        w->BeginObject().Key("gtId").Integer(e.gtId);
        w->Key("firstFrame").Integer(e.firstFrame).Key("lastFrame").Integer(e.lastFrame);
        w->EndObject();
    }
    w->EndArray();
}

void WriteFalsePositives(const std::vector<FalsePositiveRun>& runs, JsonWriter* w)
{
    w->Key("falsePositives").BeginArray();
    for (const FalsePositiveRun& r : runs) {
        w->BeginObject().Key("trackerId").Integer(r.trackerId);
        w->Key("firstFrame").Integer(r.firstFrame).Key("lastFrame").Integer(r.lastFrame);
        w->Key("bestIou").Number(r.bestIou).EndObject();
    }
    w->EndArray();
}

void WriteMisses(const std::vector<MissedRun>& runs, JsonWriter* w)
{
    w->Key("misses").BeginArray();
    for (const MissedRun& r : runs) {
        w->BeginObject().Key("gtId").Integer(r.gtId);
        w->Key("firstFrame").Integer(r.firstFrame).Key("lastFrame").Integer(r.lastFrame);
        w->Key("bestIou").Number(r.bestIou).Key("covered").Bool(r.covered);
        w->Key("bestTrackerId");
        // An uncovered miss carries bestTrackerId 0, which would read as a real id, so null is
        // written in its place and the key stays present.
        if (r.covered) {
            w->Integer(r.bestTrackerId);
        } else {
            w->Null();
        }
        w->EndObject();
    }
    w->EndArray();
}

void WriteIdentity(const std::vector<IdentityMatch>& matches, JsonWriter* w)
{
    w->Key("identityMatches").BeginArray();
    for (const IdentityMatch& m : matches) {
        w->BeginObject().Key("gtId").Integer(m.gtId).Key("trackerId");
        // A track without a partner keeps its entry, with a null trackerId and idTruePositives 0.
        if (m.paired) {
            w->Integer(m.trackerId);
        } else {
            w->Null();
        }
        w->Key("idTruePositives").Integer(m.truePositives).Key("gtFrames").Integer(m.gtFrames);
        w->Key("firstFrame").Integer(m.firstFrame).Key("lastFrame").Integer(m.lastFrame);
        w->EndObject();
    }
    w->EndArray();
}

// The columns after sequence and class; an absent value is an empty field.
struct CsvEvent {
    // CsvEvents fills these members by position, so their order and its initialisers must change
    // together. Ids and IoUs are held as text so that an absent value stays distinct from 0.
    const char* kind;
    int firstFrame;
    int lastFrame;
    std::string gtId;
    std::string trackerId;
    std::string trackerIdBefore;
    std::string bestIou;
    std::string covered;
    long count;
};

std::string Id(int id)
{
    return std::to_string(id);
}

// Rows come out grouped by kind, each group in the order of its list, so the table of a class is
// not in frame order as a whole.
std::vector<CsvEvent> CsvEvents(const ErrorEvents& e)
{
    std::vector<CsvEvent> rows;
    for (const IdSwitchEvent& s : e.idSwitches) {
        // A switch happens in a single frame, which therefore stands as both first and last frame.
        rows.push_back(CsvEvent{"id switch", s.frame, s.frame, Id(s.gtId), Id(s.trackerId),
                                Id(s.trackerIdBefore), "", "", 1});
    }
    for (const FragmentationEvent& f : e.fragmentations) {
        // The frames are those of the gap, but the count is 1 however long the gap is.
        rows.push_back(
            CsvEvent{"fragmentation", f.firstFrame, f.lastFrame, Id(f.gtId), "", "", "", "", 1});
    }
    for (const FalsePositiveRun& r : e.falsePositives) {
        // Both ends belong to the run, so frames 5 to 7 count 7 - 5 + 1 = 3 false positives.
        rows.push_back(CsvEvent{"false positive", r.firstFrame, r.lastFrame, "", Id(r.trackerId),
                                "", ShortestRoundTrip(r.bestIou), "",
                                r.lastFrame - r.firstFrame + 1L});
    }
    for (const MissedRun& r : e.misses) {
        rows.push_back(CsvEvent{"missed", r.firstFrame, r.lastFrame, Id(r.gtId),
                                r.covered ? Id(r.bestTrackerId) : "", "",
                                ShortestRoundTrip(r.bestIou), r.covered ? "yes" : "no",
                                r.lastFrame - r.firstFrame + 1L});
    }
    for (const IdentityMatch& m : e.identity) {
        rows.push_back(CsvEvent{"identity match", m.firstFrame, m.lastFrame, Id(m.gtId),
                                m.paired ? Id(m.trackerId) : "", "", "", "", m.truePositives});
    }
    return rows;
}

// Dereferences c.events without a check, so the caller must have made sure that the class has
// events. The fields are joined here in the order the header line of FormatErrorEventsCsv names
// them; a column added to one has to be added to the other.
void AppendCsvRows(const std::string& sequence, const ClassResult& c, std::string* csv)
{
    for (const CsvEvent& row : CsvEvents(*c.events)) {
        *csv += CsvNameField(ShownName(sequence)) + "," + CsvField(ShownName(c.className)) + "," +
                row.kind + "," + std::to_string(row.firstFrame) + "," +
                std::to_string(row.lastFrame) + "," + row.gtId + "," + row.trackerId + "," +
                row.trackerIdBefore + "," + row.bestIou + "," + row.covered + "," +
                std::to_string(row.count) + "\n";
    }
}

}  // namespace

void WriteErrorEventsJson(const ErrorEvents& events, JsonWriter* w)
{
    // Starts with a key, so the writer must be inside an open object when this is called.
    w->Key("events").BeginObject();
    WriteIdSwitches(events.idSwitches, w);
    WriteFragmentations(events.fragmentations, w);
    WriteFalsePositives(events.falsePositives, w);
    WriteMisses(events.misses, w);
    WriteIdentity(events.identity, w);
    w->EndObject();
}

std::string FormatErrorEventsCsv(const EvalReport& report)
{
    std::string csv =
        "sequence,class,event,first frame,last frame,gt id,tracker id,tracker id before,best "
        "IoU,covered,count\n";
    for (const SequenceResult& s : report.sequences) {
        for (const ClassResult& c : s.classes) {
            // Classes without recorded events add no row; a report with none at all still gives
            // the header line.
            if (c.events) AppendCsvRows(s.name, c, &csv);
        }
    }
    return csv;
}

}  // namespace veduz_tools

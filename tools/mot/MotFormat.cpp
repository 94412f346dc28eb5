#include "mot/MotFormat.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unordered_map>

#include "common/AtomicFile.h"
#include "mot/TextLines.h"

namespace veduz_tools {
namespace {

std::string Trim(const std::string& s)
{
    return std::string(TrimField(s));
}

std::string FormatNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// Field column (from 1) of the row as its messages quote it.
std::string Quoted(std::string_view text, int column)
{
    return std::string(MotFieldText(text, column));
}

bool IsInt(double value)
{
    return value == std::floor(value) && value >= std::numeric_limits<int>::min() &&
           value <= std::numeric_limits<int>::max();
}

int MinimumColumns(MotFileKind kind)
{
    return kind == MotFileKind::Results ? 6 : 7;
}

// What the numbers of a row must be: a frame in range, integer id and
// label, a box of no negative size; fills row. Returns an error text or "".
std::string CheckRow(std::string_view text, const MotFields& f, const MotReadOptions& options,
                     MotRow* row)
{
    row->columns = f.count;
    std::copy(f.values, f.values + kMotStoredColumns, row->values);
    if (row->values[0] > kMaxFrameNumber) {
        return "frame " + Quoted(text, 1) + " is too large (at most " +
               std::to_string(kMaxFrameNumber) + ")";
    }
    if (!IsInt(row->values[0]) || row->values[0] < 1) {
        return "frame must be an integer of at least 1, found '" + Quoted(text, 1) + "'";
    }
    if (!IsInt(row->values[1])) {
        if (row->values[1] == std::floor(row->values[1]))
            return "id " + Quoted(text, 2) + " is out of range (a 32-bit integer)";
        return "id must be an integer, found '" + Quoted(text, 2) + "'";
    }
    if (options.boxFormat == BoxFormat::Tlbr) {
        if (row->values[4] < row->values[2])
            return "right " + Quoted(text, 5) + " is left of left " + Quoted(text, 3);
        if (row->values[5] < row->values[3])
            return "bottom " + Quoted(text, 6) + " is above top " + Quoted(text, 4);
        row->values[4] -= row->values[2];
        row->values[5] -= row->values[3];
    }
    if (options.kind == MotFileKind::Detections && row->values[4] < 0)
        return "negative width " + Quoted(text, 5);
    if (options.kind == MotFileKind::Detections && row->values[5] < 0)
        return "negative height " + Quoted(text, 6);
    if (options.labelColumn > 0 && !IsInt(row->Column(options.labelColumn))) {
        return "class label in column " + std::to_string(options.labelColumn) +
               " must be an integer, found '" + Quoted(text, options.labelColumn) + "'";
    }
    row->frame = static_cast<int>(row->values[0]);
    row->id = static_cast<int>(row->values[1]);
    row->box = MotBox{row->values[2], row->values[3], row->values[4], row->values[5]};
    return std::string();
}

// Reads one non-blank line into row; returns an error text or "".
std::string ParseRow(std::string_view text, const MotReadOptions& options, MotRow* row)
{
    MotFields fields;
    const int needed = std::max(MinimumColumns(options.kind), options.labelColumn);
    const std::string error = ReadMotFields(text, needed, &fields);
    return error.empty() ? CheckRow(text, fields, options, row) : error;
}

// Windows editors save "Unicode" text as UTF-16, byte-order mark first.
bool IsUtf16(std::string_view text)
{
    return text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF";
}

void StripByteOrderMark(std::string_view* text)
{
    if (text->substr(0, 3) == "\xEF\xBB\xBF") text->remove_prefix(3);
}

// A line just read is neither cut short by the length limit nor UTF-16; the
// first line loses its byte-order mark.
Status CheckLine(const std::string& path, long line, std::string_view* text)
{
    if (text->size() > kMaxLineBytes)
        return Status::At(path, line,
                          "line longer than " + std::to_string(kMaxLineBytes) + " bytes");
    if (line == 1 && IsUtf16(*text))
        return Status::At(path, line, "the file is UTF-16 text; save it as UTF-8");
    if (line == 1) StripByteOrderMark(text);
    return Status::Ok();
}

bool IsBlank(std::string_view text)
{
    return TrimField(text).empty();
}

// A column header such as "frame,id,left,...": its first field is no number.
bool IsHeader(std::string_view text)
{
    const std::string first(TrimField(text.substr(0, text.find(','))));
    char* end = nullptr;
    std::strtod(first.c_str(), &end);
    // "nan" and "inf" read as numbers: such a row is a bad row, not a header.
    return !first.empty() && end == first.c_str() &&
           std::isalpha(static_cast<unsigned char>(first[0])) != 0;
}

// Rows per frame, for files whose rows mostly come frame by frame: the
// count of the frame of the row before is at hand.
class FrameRowCounter {
public:
    // The frame's rows so far, this one included.
    int Add(int frame)
    {
        if (current == nullptr || frame != currentFrame) {
            current = &counts[frame];
            currentFrame = frame;
        }
        return ++*current;
    }

private:
    std::unordered_map<int, int> counts;  // its values stay where they are
    int* current = nullptr;
    int currentFrame = 0;
};

// Detection files give -1 as every row's id.
bool AllIdsUnset(const std::vector<MotRow>& rows)
{
    if (rows.empty()) return false;
    return std::all_of(rows.begin(), rows.end(), [](const MotRow& row) { return row.id == -1; });
}

// Whether no two rows share a frame and an id because they strictly ascend
// in one of the orders MOTChallenge files come in: by frame, then id
// (results), or by id, then frame (ground truth).
bool StrictlyAscending(const std::vector<MotRow>& rows)
{
    const auto byFrame = [](const MotRow& a, const MotRow& b) {
        return a.frame != b.frame ? a.frame < b.frame : a.id < b.id;
    };
    const auto byId = [](const MotRow& a, const MotRow& b) {
        return a.id != b.id ? a.id < b.id : a.frame < b.frame;
    };
    const auto notAscending = [](auto less) {
        return [less](const MotRow& a, const MotRow& b) { return !less(a, b); };
    };
    return std::adjacent_find(rows.begin(), rows.end(), notAscending(byFrame)) == rows.end() ||
           std::adjacent_find(rows.begin(), rows.end(), notAscending(byId)) == rows.end();
}

// Ids must be unique within a frame in ground truth and results. Reports
// the first repeat in the order of frame, id and line.
Status CheckUniqueIds(const std::string& path, const std::vector<MotRow>& rows)
{
    if (StrictlyAscending(rows)) return Status::Ok();
    // Frame and id in one key whose order is theirs: ids from -2^31 up.
    struct Entry {
        uint64_t key;
        long line;
    };
    std::vector<Entry> entries;
    entries.reserve(rows.size());
    for (const MotRow& row : rows) {
        const auto id = static_cast<uint32_t>(row.id) ^ 0x80000000u;
        entries.push_back(
            {(static_cast<uint64_t>(static_cast<uint32_t>(row.frame)) << 32) | id, row.line});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.key != b.key ? a.key < b.key : a.line < b.line;
    });
    for (std::size_t k = 1; k < entries.size(); ++k) {
        if (entries[k].key != entries[k - 1].key) continue;
        const auto frame = static_cast<int>(entries[k].key >> 32);
        const auto id = static_cast<int32_t>(static_cast<uint32_t>(entries[k].key) ^ 0x80000000u);
        return Status::At(path, entries[k].line,
                          "id " + std::to_string(id) + " appears twice in frame " +
                              std::to_string(frame) + " (also line " +
                              std::to_string(entries[k - 1].line) + ")");
    }
    return Status::Ok();
}

}  // namespace

Status OpenTextFile(const std::string& path, std::ifstream* in)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return Status::At(path, 0, "is a directory, not a file");
    in->open(path, std::ios::binary);
    if (!*in) return Status::At(path, 0, std::string("cannot open: ") + std::strerror(errno));
    return Status::Ok();
}

Status ReadMotFile(const std::string& path, const MotReadOptions& options,
                   std::vector<MotRow>* rows)
{
    rows->clear();
    std::ifstream in;
    Status opened = OpenTextFile(path, &in);
    if (!opened.ok()) return opened;
    TextLines lines(in, kMaxLineBytes);
    std::string_view text;
    long line = 0;
    int lastFrame = 0;
    FrameRowCounter rowsInFrame;
    bool headerSeen = false;
    while (lines.Next(&text)) {
        ++line;
        Status checked = CheckLine(path, line, &text);
        if (!checked.ok()) return checked;
        if (IsBlank(text)) continue;
        if (rows->empty() && !headerSeen && IsHeader(text)) {
            headerSeen = true;
            continue;
        }
        MotRow row;
        row.line = line;
        const std::string error = ParseRow(text, options, &row);
        if (!error.empty()) return Status::At(path, line, error);
        if (options.framesInOrder && row.frame < lastFrame) {
            return Status::At(path, line,
                              "frame " + std::to_string(row.frame) + " comes after frame " +
                                  std::to_string(lastFrame) + " (frames must not go backwards)");
        }
        if (rowsInFrame.Add(row.frame) > kMaxRowsPerFrame) {
            return Status::At(path, line,
                              "more than " + std::to_string(kMaxRowsPerFrame) + " rows in frame " +
                                  std::to_string(row.frame));
        }
        if (static_cast<long>(rows->size()) >= kMaxRowsPerFile) {
            return Status::At(path, line,
                              "more than " + std::to_string(kMaxRowsPerFile) + " rows in one file");
        }
        lastFrame = row.frame;
        rows->push_back(row);
    }
    if (lines.failed()) return Status::At(path, line, "read error");
    if (options.kind == MotFileKind::Detections) return Status::Ok();
    if (options.kind == MotFileKind::Results && AllIdsUnset(*rows)) {
        // Scoring the detector's file instead of the tracker's is a common slip.
        return Status::At(path, rows->front().line,
                          "every id is -1: this looks like a detection file, not tracker results "
                          "(a result row carries its track's id)");
    }
    return CheckUniqueIds(path, *rows);
}

namespace {

// Parses a positive integer field of seqinfo.ini, at most high; returns an
// error text or "".
std::string ParsePositiveInt(const std::string& key, const std::string& text, int high, int* value)
{
    double parsed = 0;
    if (!ReadFiniteNumber(text, &parsed) || !IsInt(parsed) || parsed < 1)
        return key + " must be a positive integer";
    if (parsed > high)
        return key + " " + text + " is too large (at most " + std::to_string(high) + ")";
    *value = static_cast<int>(parsed);
    return std::string();
}

std::string ApplySeqInfoKey(const std::string& key, const std::string& value, SeqInfo* info)
{
    if (key == "name") {
        info->name = value;
    } else if (key == "seqLength") {
        return ParsePositiveInt(key, value, kMaxFrameNumber, &info->length);
    } else if (key == "imWidth") {
        return ParsePositiveInt(key, value, kMaxImageSide, &info->width);
    } else if (key == "imHeight") {
        return ParsePositiveInt(key, value, kMaxImageSide, &info->height);
    } else if (key == "imDir") {
        info->imageDir = value;
    } else if (key == "imExt") {
        info->imageExt = value;
    } else if (key == "frameRate") {
        if (!ReadFiniteNumber(value, &info->frameRate) || info->frameRate <= 0) {
            return "frameRate must be a positive number";
        }
        // Frame tags count microseconds in 64 bits, up to the last frame.
        if (info->frameRate < kMinFrameRate) {
            return "frameRate " + value + " is too small (at least " + FormatNumber(kMinFrameRate) +
                   ")";
        }
    }
    return std::string();
}

}  // namespace

Status ReadSeqInfo(const std::string& path, SeqInfo* info)
{
    *info = SeqInfo();
    std::ifstream in;
    Status opened = OpenTextFile(path, &in);
    if (!opened.ok()) return opened;
    TextLines lines(in, kMaxLineBytes);
    std::string_view text;
    long line = 0;
    bool inSequence = false;
    while (lines.Next(&text)) {
        ++line;
        Status checked = CheckLine(path, line, &text);
        if (!checked.ok()) return checked;
        const std::string trimmed(TrimField(text));
        if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;
        if (trimmed.front() == '[') {
            if (trimmed.back() != ']') return Status::At(path, line, "malformed section header");
            inSequence = trimmed == "[Sequence]";
            continue;
        }
        const auto eq = trimmed.find('=');
        if (eq == std::string::npos) return Status::At(path, line, "expected key=value");
        if (!inSequence) continue;
        const std::string error =
            ApplySeqInfoKey(Trim(trimmed.substr(0, eq)), Trim(trimmed.substr(eq + 1)), info);
        if (!error.empty()) return Status::At(path, line, error);
    }
    if (lines.failed()) return Status::At(path, line, "read error");
    if (info->length == 0) return Status::At(path, 0, "no seqLength in section [Sequence]");
    return Status::Ok();
}

std::string FormatSeqInfo(const SeqInfo& info)
{
    char rate[32];
    std::snprintf(rate, sizeof(rate), "%g", info.frameRate);
    return "[Sequence]\nname=" + info.name + "\nimDir=img1\nframeRate=" + rate +
           "\nseqLength=" + std::to_string(info.length) +
           "\nimWidth=" + std::to_string(info.width) + "\nimHeight=" + std::to_string(info.height) +
           "\nimExt=.jpg\n";
}

namespace {

// The integers in decimal and conf as printf's "%.6g" writes it: to_chars
// with a format and a precision is defined to write what printf does.
void AppendResultRow(const ResultRow& row, std::string* out)
{
    char text[160];
    char* at = text;
    char* const end = text + sizeof(text);
    for (int value : {row.frame, row.id, row.left, row.top, row.width, row.height}) {
        at = std::to_chars(at, end, value).ptr;
        *at++ = ',';
    }
    at = std::to_chars(at, end, static_cast<double>(row.conf), std::chars_format::general, 6).ptr;
    out->append(text, at);
    out->append(",-1,-1,-1\n");
}

constexpr std::size_t kWriteBlockBytes = 65536;

}  // namespace

std::string FormatResultRow(const ResultRow& row)
{
    std::string text;
    AppendResultRow(row, &text);
    return text;
}

Status WriteResultFile(const std::string& path, const std::vector<ResultRow>& rows,
                       RunOutputs* outputs)
{
    AtomicFile out;
    Status opened = out.Open(path, outputs);
    if (!opened.ok()) return opened;
    std::string block;
    for (const ResultRow& row : rows) {
        AppendResultRow(row, &block);
        if (block.size() < kWriteBlockBytes) continue;
        std::fwrite(block.data(), 1, block.size(), out.stream());
        block.clear();
    }
    std::fwrite(block.data(), 1, block.size(), out.stream());
    return out.Commit();
}

int ClassLabel(const std::string& name)
{
    for (int label = 1; label <= 3; ++label) {
        if (name == ClassName(label)) return label;
    }
    return 0;
}

const char* ClassName(int label)
{
    switch (label) {
        case 1:
            return "human";
        case 2:
            return "cat";
        case 3:
            return "dog";
        default:
            return "other";
    }
}

}  // namespace veduz_tools

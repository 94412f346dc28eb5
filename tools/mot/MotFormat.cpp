#include "mot/MotFormat.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numeric>
#include <unordered_map>

#include "common/AtomicFile.h"
#include "common/SafeName.h"

namespace veduz_tools {
namespace {

const char* const kColumnNames[] = {"frame", "id", "left", "top", "width", "height"};

std::string Trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(Trim(
            line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // A trailing comma leaves an empty last column, not a missing value.
    if (fields.size() > 1 && fields.back().empty()) fields.pop_back();
    return fields;
}

// Names the separator of a line that has no comma, when it has an obvious one.
std::string OtherSeparator(const std::string& line)
{
    if (line.find(',') != std::string::npos) return std::string();
    if (line.find(';') != std::string::npos) return "';'";
    if (line.find('\t') != std::string::npos) return "tabs";
    if (Trim(line).find(' ') != std::string::npos) return "spaces";
    return std::string();
}

bool ParseFinite(const std::string& field, double* value)
{
    if (field.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(field.c_str(), &end);
    if (end != field.c_str() + field.size() || errno == ERANGE || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

bool IsInt(double value)
{
    return value == std::floor(value) && value >= std::numeric_limits<int>::min() &&
           value <= std::numeric_limits<int>::max();
}

std::string ColumnName(int column)
{
    std::string name = "column " + std::to_string(column);
    if (column <= 6) name += std::string(" (") + kColumnNames[column - 1] + ")";
    return name;
}

int MinimumColumns(MotFileKind kind)
{
    return kind == MotFileKind::Results ? 6 : 7;
}

// Parses one non-blank line into row; returns an error text or "".
std::string ParseRow(const std::string& text, const MotReadOptions& options, MotRow* row)
{
    const std::vector<std::string> fields = SplitFields(text);
    const int needed = std::max(MinimumColumns(options.kind), options.labelColumn);
    const std::string separator = OtherSeparator(text);
    if (!separator.empty()) {
        return "columns are separated by " + separator +
               "; MOTChallenge files separate them by commas";
    }
    if (static_cast<int>(fields.size()) < needed) {
        return "expected at least " + std::to_string(needed) + " comma-separated columns, found " +
               std::to_string(fields.size());
    }
    row->columns = static_cast<int>(fields.size());
    for (int c = 1; c <= row->columns; ++c) {
        double value = 0;
        if (!ParseFinite(fields[c - 1], &value)) {
            return ColumnName(c) + " is not a finite number: '" + PrintableText(fields[c - 1], 40) +
                   "'";
        }
        if (c <= kMotStoredColumns) row->values[c - 1] = value;
    }
    for (int c = row->columns + 1; c <= kMotStoredColumns; ++c) row->values[c - 1] = -1.0;
    if (row->values[0] > kMaxFrameNumber) {
        return "frame " + fields[0] + " is too large (at most " + std::to_string(kMaxFrameNumber) +
               ")";
    }
    if (!IsInt(row->values[0]) || row->values[0] < 1) {
        return "frame must be an integer of at least 1, found '" + fields[0] + "'";
    }
    if (!IsInt(row->values[1])) {
        if (row->values[1] == std::floor(row->values[1]))
            return "id " + fields[1] + " is out of range (a 32-bit integer)";
        return "id must be an integer, found '" + fields[1] + "'";
    }
    if (options.boxFormat == BoxFormat::Tlbr) {
        if (row->values[4] < row->values[2])
            return "right " + fields[4] + " is left of left " + fields[2];
        if (row->values[5] < row->values[3])
            return "bottom " + fields[5] + " is above top " + fields[3];
        row->values[4] -= row->values[2];
        row->values[5] -= row->values[3];
    }
    if (row->values[4] < 0) return "negative width " + fields[4];
    if (row->values[5] < 0) return "negative height " + fields[5];
    if (options.labelColumn > 0 && !IsInt(row->Column(options.labelColumn))) {
        return "class label in column " + std::to_string(options.labelColumn) +
               " must be an integer, found '" + fields[options.labelColumn - 1] + "'";
    }
    row->frame = static_cast<int>(row->values[0]);
    row->id = static_cast<int>(row->values[1]);
    row->box = MotBox{row->values[2], row->values[3], row->values[4], row->values[5]};
    return std::string();
}

// A line of a text file, cut after kMaxLineBytes + 1 bytes so that a file
// without line breaks (or a device such as /dev/zero) cannot fill memory.
bool ReadLine(std::istream& in, std::string* text)
{
    text->clear();
    char c = 0;
    bool any = false;
    while (in.get(c)) {
        any = true;
        if (c == '\n') return true;
        text->push_back(c);
        if (text->size() > kMaxLineBytes) return true;
    }
    return any;
}

// Windows editors save "Unicode" text as UTF-16, byte-order mark first.
bool IsUtf16(const std::string& text)
{
    return text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0;
}

void StripByteOrderMark(std::string* text)
{
    if (text->compare(0, 3, "\xEF\xBB\xBF") == 0) text->erase(0, 3);
}

// A column header such as "frame,id,left,...": its first field is no number.
// A line just read is neither cut short by the length limit nor UTF-16; the
// first line loses its byte-order mark.
Status CheckLine(const std::string& path, long line, std::string* text)
{
    if (text->size() > kMaxLineBytes)
        return Status::At(path, line,
                          "line longer than " + std::to_string(kMaxLineBytes) + " bytes");
    if (line == 1 && IsUtf16(*text))
        return Status::At(path, line, "the file is UTF-16 text; save it as UTF-8");
    if (line == 1) StripByteOrderMark(text);
    return Status::Ok();
}

bool IsHeader(const std::string& text)
{
    const std::string first = Trim(text.substr(0, text.find(',')));
    char* end = nullptr;
    std::strtod(first.c_str(), &end);
    // "nan" and "inf" read as numbers: such a row is a bad row, not a header.
    return !first.empty() && end == first.c_str() &&
           std::isalpha(static_cast<unsigned char>(first[0])) != 0;
}

// Detection files give -1 as every row's id.
bool AllIdsUnset(const std::vector<MotRow>& rows)
{
    if (rows.empty()) return false;
    return std::all_of(rows.begin(), rows.end(), [](const MotRow& row) { return row.id == -1; });
}

// Ids must be unique within a frame in ground truth and results.
Status CheckUniqueIds(const std::string& path, const std::vector<MotRow>& rows)
{
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&rows](std::size_t a, std::size_t b) {
        if (rows[a].frame != rows[b].frame) return rows[a].frame < rows[b].frame;
        if (rows[a].id != rows[b].id) return rows[a].id < rows[b].id;
        return rows[a].line < rows[b].line;
    });
    for (std::size_t k = 1; k < order.size(); ++k) {
        const MotRow& before = rows[order[k - 1]];
        const MotRow& row = rows[order[k]];
        if (row.frame == before.frame && row.id == before.id) {
            return Status::At(path, row.line,
                              "id " + std::to_string(row.id) + " appears twice in frame " +
                                  std::to_string(row.frame) + " (also line " +
                                  std::to_string(before.line) + ")");
        }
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
    std::string text;
    long line = 0;
    int lastFrame = 0;
    std::unordered_map<int, int> rowsInFrame;
    bool headerSeen = false;
    while (ReadLine(in, &text)) {
        ++line;
        Status checked = CheckLine(path, line, &text);
        if (!checked.ok()) return checked;
        if (Trim(text).empty()) continue;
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
        if (++rowsInFrame[row.frame] > kMaxRowsPerFrame) {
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
    if (in.bad()) return Status::At(path, line, "read error");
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
    if (!ParseFinite(text, &parsed) || !IsInt(parsed) || parsed < 1)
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
        if (!ParseFinite(value, &info->frameRate) || info->frameRate <= 0) {
            return "frameRate must be a positive number";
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
    std::string text;
    long line = 0;
    bool inSequence = false;
    while (ReadLine(in, &text)) {
        ++line;
        Status checked = CheckLine(path, line, &text);
        if (!checked.ok()) return checked;
        const std::string trimmed = Trim(text);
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

std::string FormatResultRow(const ResultRow& row)
{
    char text[160];
    std::snprintf(text, sizeof(text), "%d,%d,%d,%d,%d,%d,%.6g,-1,-1,-1\n", row.frame, row.id,
                  row.left, row.top, row.width, row.height, static_cast<double>(row.conf));
    return text;
}

Status WriteResultFile(const std::string& path, const std::vector<ResultRow>& rows,
                       RunOutputs* outputs)
{
    AtomicFile out;
    Status opened = out.Open(path, outputs);
    if (!opened.ok()) return opened;
    for (const ResultRow& row : rows) std::fputs(FormatResultRow(row).c_str(), out.stream());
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

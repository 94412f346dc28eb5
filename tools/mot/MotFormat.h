// MOTChallenge text files: detections, ground truth and tracker results
// ("frame,id,left,top,width,height,..." one box per line, frames from 1),
// and the sequence description seqinfo.ini.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "common/ToolStatus.h"
#include "mot/MotFields.h"

namespace veduz_tools {

class RunOutputs;

// Box in pixels: top-left corner and size; may be fractional.
struct MotBox {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// Limits on what a file may ask of memory: frame numbers, rows in one frame,
// rows in one file, image sides in pixels.
constexpr int kMaxFrameNumber = 1000000;
constexpr int kMaxRowsPerFrame = 1000;
constexpr long kMaxRowsPerFile = 5000000;
constexpr int kMaxImageSide = 8192;
constexpr std::size_t kMaxLineBytes = 4096;
// The lowest frameRate of seqinfo.ini: frame tags of microseconds stay
// within 64 bits up to the last frame.
constexpr double kMinFrameRate = 0.001;

// One line of a MOTChallenge file. Column n (1-based) is values[n - 1];
// columns beyond those present read as -1.
struct MotRow {
    int frame = 0;
    int id = -1;
    MotBox box;
    double values[kMotStoredColumns] = {};
    int columns = 0;
    long line = 0;

    double Column(int n) const
    {
        return (n >= 1 && n <= columns && n <= kMotStoredColumns) ? values[n - 1] : -1.0;
    }
    // Detection or result score; consider flag in ground truth.
    double Conf() const { return Column(7); }
};

enum class MotFileKind {
    Detections,   // at least 7 columns; the 7th is the score
    GroundTruth,  // at least 7 columns; the 7th is the consider flag; ids unique per frame
    Results,      // at least 6 columns; ids unique per frame
};

// How columns 3 to 6 give the box: left, top, width, height (MOTChallenge)
// or left, top, right, bottom (corners, as some detectors write them).
enum class BoxFormat { Tlwh, Tlbr };

struct MotReadOptions {
    MotFileKind kind = MotFileKind::Detections;
    // Reject a frame number lower than the one before it.
    bool framesInOrder = false;
    // 1-based column that holds each row's class label (an integer); 0: none.
    int labelColumn = 0;
    BoxFormat boxFormat = BoxFormat::Tlwh;
};

// Reads every row. Blank lines, a byte-order mark, one header line before
// the first row (its first field not a number) and an empty last column
// (a trailing comma) are passed over. Fails on the first bad line, naming
// file and line: too few columns, columns not separated by commas, a field
// that is not a finite number, a frame below 1 or above kMaxFrameNumber, a
// non-integer frame, id or label, a negative width or height in detections
// (a right or bottom before the left or top), a line longer than
// kMaxLineBytes, a frame
// going backwards (when asked), more
// than kMaxRowsPerFrame rows in a frame or kMaxRowsPerFile in the file, an
// id given twice in one frame, results whose every id is -1 (a detection
// file).
Status ReadMotFile(const std::string& path, const MotReadOptions& options,
                   std::vector<MotRow>* rows);

// Opens a text file for reading; a directory or an unreadable path is an
// error naming it.
Status OpenTextFile(const std::string& path, std::ifstream* in);

// The [Sequence] section of seqinfo.ini.
struct SeqInfo {
    std::string name;
    int length = 0;  // seqLength, required
    int width = 0;   // imWidth, 0 when absent
    int height = 0;  // imHeight, 0 when absent
    double frameRate = 0;
    std::string imageDir = "img1";  // imDir: the frames' images, <frame as 6 digits><imExt>
    std::string imageExt = ".jpg";  // imExt
};

// Fails on a missing seqLength and on values out of range (image sides
// above kMaxImageSide, a length above kMaxFrameNumber).
Status ReadSeqInfo(const std::string& path, SeqInfo* info);
std::string FormatSeqInfo(const SeqInfo& info);

// One tracked object as a result line: integer pixel box and score.
struct ResultRow {
    int frame = 0;
    int id = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    float conf = 0;
};

// "frame,id,left,top,width,height,conf,-1,-1,-1" and a newline.
std::string FormatResultRow(const ResultRow& row);
// Writes the rows (already in frame order) so that the file appears only
// when complete, or, with outputs, when they commit.
Status WriteResultFile(const std::string& path, const std::vector<ResultRow>& rows,
                       RunOutputs* outputs = nullptr);

// The class name of a library label: human, cat, dog, or other.
const char* ClassName(int label);
// The label of a tracked class's name (1 to 3), or 0 for any other name.
int ClassLabel(const std::string& name);

}  // namespace veduz_tools

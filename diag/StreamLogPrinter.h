// Stream log printers: each message becomes one line on an output stream,
//   <time prefix><pid:6> <tid:6> <level text><"VRL.VeDuz.":20><tag:10>: <message>
// The printer sets the stream's adjustment to left before the tag and never
// resets it, so from the second line on the pid, tid and tag-prefix fields
// are padded on the right as well. A stream in a failed state gets nothing.
#pragma once

#include <cstdarg>
#include <ostream>
#include <string>

#include "diag/FileStreamBuf.h"
#include "diag/LogPrinter.h"

namespace VRL {

// The message text of format and args, formatted in a zero-filled buffer of
// 1024 bytes that is doubled until the text fits (up to 2^30 bytes). Returns
// an empty string when the buffer cannot be allocated or the format is
// rejected. args itself is left unconsumed.
std::string FormatLogMessage(const std::string& format, va_list args);

// Prints to a stream it does not own; the stream must outlive the printer.
class OStreamLogPrinter : public ITimingLogPrinter {
public:
    explicit OStreamLogPrinter(std::ostream* out) : stream(out) {}

    void Print(int level, const char* levelText, const char* tag, const char* format,
               va_list args) override;
    void Print(int level, const std::string& levelText, const std::string& tag,
               const std::string& format, va_list args) override;
    std::string GetTimePrefix() override { return std::string(); }

private:
    void PrintLine(const std::string& levelText, const std::string& tag, const std::string& format,
                   va_list args);

    std::ostream* stream;
};

// Prints to the process's standard output stream.
class ConsoleLogPrinter : public OStreamLogPrinter {
public:
    ConsoleLogPrinter();
};

// Prints to a file it creates or empties on construction and closes when
// destroyed; every line is flushed. A file that cannot be opened leaves the
// printer silent.
class FileLogPrinter : public OStreamLogPrinter {
public:
    explicit FileLogPrinter(const std::string& path);
    std::string GetTimePrefix() override { return std::string(); }

private:
    FileStreamBuf fileBuffer;
    std::ostream file;
};

}  // namespace VRL

/*
 * Turns a printf-style message into one flushed line on a stream. Both Print overloads end in
 * PrintLine, which gives up early on a null or failed stream, then formats the message and writes
 * it behind the process and thread ids. The console and file printers reuse this path and supply
 * the stream.
 */
#include "diag/StreamLogPrinter.h"

#include <unistd.h>

#include <iomanip>
#include <iostream>
#include <memory>
#include <new>

#include "diag/Logger.h"
#include "diag/SecureFormat.h"

namespace VRL {

namespace {

constexpr std::size_t kFirstMessageSize = 1024;
constexpr std::size_t kMaxMessageSize = std::size_t{1} << 30;

// Constructing a std::string from a null pointer is undefined, so null becomes empty text.
std::string TextOrEmpty(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

}  // namespace

std::string FormatLogMessage(const std::string& format, va_list args)
{
    for (std::size_t size = kFirstMessageSize; size <= kMaxMessageSize; size *= 2) {
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]());
        if (!buffer) return std::string();
        va_list attempt;
        // Formatting consumes a va_list, so each attempt works on a copy and args stays usable for
        // the next size.
        va_copy(attempt, args);
        // With a count of size - 1, text that is too long stays cut in the buffer instead of being
        // emptied, which tells it from a rejected format. A 1500-character message keeps 1023
        // characters at size 1024, then fits at 2048.
        const int n = vsnprintf_count_s(buffer.get(), size, size - 1, format.c_str(), attempt);
        va_end(attempt);
        if (n >= 0) return std::string(buffer.get());
        // A rejected format empties the buffer at every size, and a cut text
        // that begins with a NUL gives the same empty message: stop here.
        if (buffer[0] == '\0') return std::string();
    }
    return std::string();
}

void OStreamLogPrinter::Print(int /*level*/, const char* levelText, const char* tag,
                              const char* format, va_list args)
{
    PrintLine(TextOrEmpty(levelText), TextOrEmpty(tag), TextOrEmpty(format), args);
}

void OStreamLogPrinter::Print(int /*level*/, const std::string& levelText, const std::string& tag,
                              const std::string& format, va_list args)
{
    PrintLine(levelText, tag, format, args);
}

void OStreamLogPrinter::PrintLine(const std::string& levelText, const std::string& tag,
                                  const std::string& format, va_list args)
{
    if (stream == nullptr || (stream->rdstate() & (std::ios::badbit | std::ios::failbit)) != 0) {
        return;
    }
    const std::string prefix = GetTimePrefix();
    const pid_t pid = getpid();
    const pid_t tid = gettid();
    const std::string message = FormatLogMessage(format, args);
    std::ostream& out = *stream;
    out << prefix << std::setw(6) << pid << ' ' << std::setw(6) << tid << ' ' << levelText
        << std::setw(20) << kLogTagPrefix << std::left << std::setw(10) << tag << ": " << message
        << std::endl;
}

ConsoleLogPrinter::ConsoleLogPrinter() : OStreamLogPrinter(&std::cout) {}

// The base gets the address of file before that member is constructed, and must only store it.
// fileBuffer is declared before file, so it exists first and is destroyed last.
FileLogPrinter::FileLogPrinter(const std::string& path)
    : OStreamLogPrinter(&file), fileBuffer(path), file(&fileBuffer)
{
    // PrintLine checks this bit and returns before formatting.
    if (!fileBuffer.IsOpen()) file.setstate(std::ios::failbit);
}

}  // namespace VRL

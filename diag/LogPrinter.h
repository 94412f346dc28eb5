// Log printers: the sinks the logger hands each message to. The library
// itself always prints through TimingLogPrinter<AndroidSystemLogPrinter>;
// the stream printers are in StreamLogPrinter.h.
#pragma once

#include <cstdarg>
#include <string>

namespace VRL {

class ILogPrinter {
public:
    virtual ~ILogPrinter() = default;
    // level is a LogLevel bit, levelText its two-character text ("D " ...).
    virtual void Print(int level, const char* levelText, const char* tag, const char* format,
                       va_list args) = 0;
    virtual void Print(int level, const std::string& levelText, const std::string& tag,
                       const std::string& format, va_list args) = 0;
};

class ITimingLogPrinter : public ILogPrinter {
public:
    // Text that stream printers put at the start of each line.
    virtual std::string GetTimePrefix() = 0;
};

// Prints through __android_log_vprint, under the tag prefix "VRL.VeDuz.".
// The system log records time, process and thread itself.
class AndroidSystemLogPrinter : public ITimingLogPrinter {
public:
    void Print(int level, const char* levelText, const char* tag, const char* format,
               va_list args) override;
    void Print(int level, const std::string& levelText, const std::string& tag,
               const std::string& format, va_list args) override;
    std::string GetTimePrefix() override { return std::string(); }
};

// Local date and time to the millisecond and one blank:
// "YYYY-MM-DD HH:MM:SS.mmm ".
std::string LocalTimePrefix();

// Adds the timestamp prefix to a printer.
template <typename T>
class TimingLogPrinter : public T {
public:
    using T::T;
    std::string GetTimePrefix() override { return LocalTimePrefix(); }
};

}  // namespace VRL

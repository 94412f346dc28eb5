// The log facade: four printf-style functions, one per level, gated by the
// debug switches and a level mask, printed one message at a time under the
// logger's mutex. By convention every format starts with "[%-13.13s, %3d] "
// and its first two arguments are the calling function's name and a line.
//
// The message texts and the numbers passed as "line" are fixed output:
// hosts' log parsers match them, spellings and odd spacing included. Never
// correct a text and never replace a line number by __LINE__.
#pragma once

#include <atomic>
#include <cstdarg>
#include <memory>
#include <mutex>
#include <utility>

#include "diag/DebugProperties.h"

#if defined(__GNUC__)
#define VRL_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define VRL_PRINTF_FORMAT(fmt, args)
#endif

namespace VRL {

class ILogPrinter;

// Level values are mask bits.
enum LogLevel : int {
    LOG_LEVEL_DEBUG = 1,
    LOG_LEVEL_INFO = 2,
    LOG_LEVEL_WARN = 4,
    LOG_LEVEL_ERROR = 8,
};

// Put in front of every tag.
constexpr char kLogTagPrefix[] = "VRL.VeDuz.";
// Level bit to Android log priority (3 debug, 4 info, 5 warning, 6 error);
// 0 for anything that is not one level bit.
int AndroidPriorityOfLevel(int level);

// Process-wide log state, created on first use and destroyed at exit.
class Logger {
public:
    static Logger& Instance();
    ~Logger();

    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Prints one message unless its level is masked out; creates the default
    // printer on the first message. A null format drops the message.
    void Log(LogLevel level, const char* levelText, const char* tag, const char* format,
             va_list args);

    std::atomic<int> levelMask{LOG_LEVEL_DEBUG | LOG_LEVEL_INFO | LOG_LEVEL_WARN | LOG_LEVEL_ERROR};
    std::unique_ptr<ILogPrinter> currentPrinter;  // guarded by printerMutex
    std::mutex printerMutex;
    int installCount = 0;  // guarded by printerMutex

private:
    Logger() = default;
};

// Emitted only when "vendor.camera.vrl.mot.debuglog.enable" is on.
void LogDebug(const char* tag, const char* format, ...) VRL_PRINTF_FORMAT(2, 3);
// Suppressed when "vendor.camera.vrl.mot.logi.disable" is on.
void LogInfo(const char* tag, const char* format, ...) VRL_PRINTF_FORMAT(2, 3);
void LogWarn(const char* tag, const char* format, ...) VRL_PRINTF_FORMAT(2, 3);
void LogError(const char* tag, const char* format, ...) VRL_PRINTF_FORMAT(2, 3);

// True when a message of the level would pass the level mask.
inline bool LevelOn(int level)
{
    return (Logger::Instance().levelMask.load(std::memory_order_relaxed) & level) != 0;
}

// True when a LogDebug message would be printed. Callers test it before
// loops that only build debug lines, so that nothing runs when it is off.
inline bool DebugLogOn()
{
    return GetDebugSwitches().debuglogEnable && LevelOn(LOG_LEVEL_DEBUG);
}

// Calls a printer of debug lines with the arguments only when debug logging
// is on: inline, so that with it off the caller pays the switch test alone
// and no argument is converted.
template <typename... Params, typename... Args>
inline void DebugLines(void (*printer)(Params...), Args&&... args)
{
    if (DebugLogOn()) printer(std::forward<Args>(args)...);
}

// True when a LogInfo message would be printed.
inline bool InfoLogOn()
{
    return !GetDebugSwitches().logiDisable && LevelOn(LOG_LEVEL_INFO);
}

}  // namespace VRL

// One message of the caller's module: the tag is the caller's kTag, the
// function name its kFunc (a file with several names declares kFunc in each
// function), and the format a string literal put behind the standard
// "[%-13.13s, %3d] " prefix. The first argument after the format is the
// line number of the fixed text (see above). When the level is off, none of
// the arguments is evaluated.
#define VRL_LOGD(format, ...)                                                                      \
    do {                                                                                           \
        if (VRL::DebugLogOn()) VRL::LogDebug(kTag, "[%-13.13s, %3d] " format, kFunc, __VA_ARGS__); \
    } while (0)
#define VRL_LOGI(format, ...)                                                                    \
    do {                                                                                         \
        if (VRL::InfoLogOn()) VRL::LogInfo(kTag, "[%-13.13s, %3d] " format, kFunc, __VA_ARGS__); \
    } while (0)
#define VRL_LOGW(format, ...)                                                  \
    do {                                                                       \
        if (VRL::LevelOn(VRL::LOG_LEVEL_WARN))                                 \
            VRL::LogWarn(kTag, "[%-13.13s, %3d] " format, kFunc, __VA_ARGS__); \
    } while (0)
#define VRL_LOGE(format, ...)                                                   \
    do {                                                                        \
        if (VRL::LevelOn(VRL::LOG_LEVEL_ERROR))                                 \
            VRL::LogError(kTag, "[%-13.13s, %3d] " format, kFunc, __VA_ARGS__); \
    } while (0)

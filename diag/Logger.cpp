#include "diag/Logger.h"

#include <new>

#include "diag/LogPrinter.h"
#include "diag/PlatformInterface.h"

namespace VRL {

int AndroidPriorityOfLevel(int level)
{
    switch (level) {
        case LOG_LEVEL_DEBUG:
            return kAndroidLogDebug;
        case LOG_LEVEL_INFO:
            return kAndroidLogInfo;
        case LOG_LEVEL_WARN:
            return kAndroidLogWarn;
        case LOG_LEVEL_ERROR:
            return kAndroidLogError;
        default:
            return 0;
    }
}

Logger& Logger::Instance()
{
    static Logger logger;
    return logger;
}

Logger::~Logger()
{
    std::lock_guard<std::mutex> lock(printerMutex);
    currentPrinter.reset();
    installCount = 0;
}

void Logger::Log(LogLevel level, const char* levelText, const char* tag, const char* format,
                 va_list args)
{
    if ((levelMask.load(std::memory_order_relaxed) & level) == 0) return;
    if (format == nullptr) return;
    std::lock_guard<std::mutex> lock(printerMutex);
    if (!currentPrinter) {
        currentPrinter.reset(new (std::nothrow) TimingLogPrinter<AndroidSystemLogPrinter>());
        if (!currentPrinter) return;  // dropped; the next message tries again
        installCount = 1;
    }
    currentPrinter->Print(level, levelText, tag != nullptr ? tag : "", format, args);
}

void LogDebug(const char* tag, const char* format, ...)
{
    if (!GetDebugSwitches().debuglogEnable) return;
    va_list args;
    va_start(args, format);
    Logger::Instance().Log(LOG_LEVEL_DEBUG, "D ", tag, format, args);
    va_end(args);
}

void LogInfo(const char* tag, const char* format, ...)
{
    if (GetDebugSwitches().logiDisable) return;
    va_list args;
    va_start(args, format);
    Logger::Instance().Log(LOG_LEVEL_INFO, "I ", tag, format, args);
    va_end(args);
}

void LogWarn(const char* tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Logger::Instance().Log(LOG_LEVEL_WARN, "W ", tag, format, args);
    va_end(args);
}

void LogError(const char* tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Logger::Instance().Log(LOG_LEVEL_ERROR, "E ", tag, format, args);
    va_end(args);
}

}  // namespace VRL

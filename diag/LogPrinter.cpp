#include "diag/LogPrinter.h"

#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "diag/Logger.h"
#include "diag/PlatformInterface.h"

namespace VRL {

namespace {

// Android tags longer than this are cut.
constexpr std::size_t kAndroidTagMax = 40;

// Built on the stack: every message of the library passes here. A level
// that is not one level bit has no priority, and its message is dropped.
void PrintToSystemLog(int level, const char* tag, const char* format, va_list args)
{
    const int priority = AndroidPriorityOfLevel(level);
    if (priority == 0) return;
    constexpr std::size_t kPrefix = sizeof(kLogTagPrefix) - 1;
    static_assert(kPrefix <= kAndroidTagMax, "the prefix fits a tag");
    char androidTag[kAndroidTagMax + 1];
    std::memcpy(androidTag, kLogTagPrefix, kPrefix);
    const std::size_t length = strnlen(tag, kAndroidTagMax - kPrefix);
    std::memcpy(androidTag + kPrefix, tag, length);
    androidTag[kPrefix + length] = '\0';
    __android_log_vprint(priority, androidTag, format, args);
}

}  // namespace

void AndroidSystemLogPrinter::Print(int level, const char* /*levelText*/, const char* tag,
                                    const char* format, va_list args)
{
    PrintToSystemLog(level, tag != nullptr ? tag : "", format, args);
}

void AndroidSystemLogPrinter::Print(int level, const std::string& /*levelText*/,
                                    const std::string& tag, const std::string& format, va_list args)
{
    PrintToSystemLog(level, tag.c_str(), format.c_str(), args);
}

std::string LocalTimePrefix()
{
    struct timeval tv {};
    gettimeofday(&tv, nullptr);
    const long long now = static_cast<long long>(tv.tv_sec) * 1000000LL + tv.tv_usec;
    const std::time_t seconds = static_cast<std::time_t>(now / 1000000);
    struct tm local {};
    char date[20] = {0};
    if (localtime_r(&seconds, &local) != nullptr) {
        std::strftime(date, sizeof(date), "%Y-%m-%d %H:%M:%S", &local);
    }
    char millis[24];
    std::snprintf(millis, sizeof(millis), ".%03lld ", (now - seconds * 1000000LL) / 1000);
    return std::string(date) + millis;
}

}  // namespace VRL

#include "diag/LogPrinter.h"

#include <sys/time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "diag/Logger.h"
#include "diag/PlatformInterface.h"

namespace VRL {

namespace {

// Android tags longer than this are cut.
constexpr std::size_t kAndroidTagMax = 40;

// Built on the stack: every message of the library passes here.
void PrintToSystemLog(int level, const char* tag, const char* format, va_list args)
{
    char androidTag[kAndroidTagMax + 1];
    const std::size_t prefix = std::min(kLogTagPrefix.size(), kAndroidTagMax);
    std::memcpy(androidTag, kLogTagPrefix.data(), prefix);
    std::size_t length = prefix;
    for (; length < kAndroidTagMax && *tag != '\0'; ++tag) androidTag[length++] = *tag;
    androidTag[length] = '\0';
    const int priority = kAndroidPriorityOfLevel.at(level);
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

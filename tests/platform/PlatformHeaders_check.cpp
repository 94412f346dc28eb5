// Compiled, never run: the library's declarations of the platform functions
// next to AOSP's own <android/log.h> and <cutils/trace.h>. A declaration of
// the same C symbol with another type is already an error; the asserts also
// pin each type and constant the library relies on to the platform's.
#include <android/log.h>
#include <cutils/trace.h>

#include <type_traits>

#include "diag/PlatformInterface.h"

namespace {

// Only a function of exactly the type Fn converts to Fn*.
template <typename Fn>
constexpr bool HasType(Fn*)
{
    return true;
}

}  // namespace

static_assert(HasType<int(int, const char*, const char*, va_list)>(&__android_log_vprint),
              "__android_log_vprint");
static_assert(HasType<void()>(&atrace_setup), "atrace_setup");
static_assert(HasType<void(const char*)>(&atrace_begin_body), "atrace_begin_body");
static_assert(HasType<void()>(&atrace_end_body), "atrace_end_body");
static_assert(std::is_same<decltype(atrace_is_ready), atomic_bool>::value, "atrace_is_ready");
static_assert(std::is_same<decltype(atrace_enabled_tags), uint64_t>::value, "atrace_enabled_tags");

static_assert(VRL::kAndroidLogDebug == ANDROID_LOG_DEBUG, "debug priority");
static_assert(VRL::kAndroidLogInfo == ANDROID_LOG_INFO, "info priority");
static_assert(VRL::kAndroidLogWarn == ANDROID_LOG_WARN, "warning priority");
static_assert(VRL::kAndroidLogError == ANDROID_LOG_ERROR, "error priority");
static_assert(VRL::kAtraceTagCamera == ATRACE_TAG_CAMERA, "camera trace tag");

// Not shipped outside the platform's C library: pinned to bionic's
// declaration and its PROP_VALUE_MAX (see PlatformInterface.h).
static_assert(HasType<int(const char*, char*)>(&__system_property_get), "__system_property_get");
static_assert(VRL::kPropValueMax == 92, "PROP_VALUE_MAX");

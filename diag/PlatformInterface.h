// The platform functions the library calls, declared with their Android
// prototypes. They stay undefined in libVeDuz.so and are bound at load time:
// on a device by the system's log, cutils and libc, on a host by the stand-in
// library (or by the host application itself, which is searched first).
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

extern "C" {

// Writes the property's value (at most 91 characters and a NUL) into value,
// which holds at least VRL::kPropValueMax bytes. Returns the value's length,
// 0 when unset. From the platform's C library (bionic), whose
// <sys/system_properties.h> declares it as
//   int __system_property_get(const char* __name, char* __value);
int __system_property_get(const char* name, char* value);

int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap);

void atrace_setup(void);
void atrace_begin_body(const char* name);
void atrace_end_body(void);
extern std::atomic<bool> atrace_is_ready;
extern uint64_t atrace_enabled_tags;

}  // extern "C"

namespace VRL {

// The platform's category bit for camera trace sections (ATRACE_TAG_CAMERA).
constexpr uint64_t kAtraceTagCamera = 1ull << 10;

// The platform's log priorities (android_LogPriority) that the levels use.
constexpr int kAndroidLogDebug = 3;
constexpr int kAndroidLogInfo = 4;
constexpr int kAndroidLogWarn = 5;
constexpr int kAndroidLogError = 6;

// Size of a property value with its NUL: bionic's <sys/system_properties.h>
// has #define PROP_VALUE_MAX 92.
constexpr std::size_t kPropValueMax = 92;

}  // namespace VRL

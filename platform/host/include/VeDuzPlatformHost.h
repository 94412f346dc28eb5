/*
 * Host stand-in for the Android platform functions that libVeDuz.so calls
 * (system properties, system log, system trace), plus a small C API through
 * which tests and tools set properties and capture log lines and trace
 * sections. Used only on non-Android builds.
 *
 * Environment, read once when the stand-in is first used:
 *   VEDUZ_PROPERTY_FILE  property file (key=value lines, '#' comments) loaded
 *                        before the first property read
 *   VEDUZ_LOG_FILE       every log line is also appended to this file
 *   VEDUZ_LOG_STDERR     "0" keeps log lines off standard error
 *   VEDUZ_TRACE_FILE     trace sections are written here as trace-marker text
 */
#ifndef VEDUZ_PLATFORM_HOST_H
#define VEDUZ_PLATFORM_HOST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VEDUZ_HOST_EXPORT __attribute__((visibility("default")))

/* Android's limits: a value holds at most 91 characters plus its NUL. */
#define VEDUZ_HOST_PROP_VALUE_MAX 92

/* Sets (value not null) or clears (value null) one property. Keys and values
 * longer than the platform allows are refused. Returns 0, or -1 on refusal. */
VEDUZ_HOST_EXPORT int veduz_host_property_set(const char* key, const char* value);
/* Clears every property. */
VEDUZ_HOST_EXPORT void veduz_host_property_clear_all(void);
/* Adds the properties of a file in the format above. Returns the number of
 * properties read, or -1 when the file cannot be opened. */
VEDUZ_HOST_EXPORT int veduz_host_property_load_file(const char* path);

/* Receives every log message: priority, full tag and the formatted text. */
typedef void (*veduz_host_log_sink)(int prio, const char* tag, const char* text, void* user);
/* Installs a sink (null removes it). Lines still go to stderr/file as set. */
VEDUZ_HOST_EXPORT void veduz_host_log_set_sink(veduz_host_log_sink sink, void* user);
/* The sink receives only messages of at least this priority (initially 0:
 * all). A message that no destination takes is not even formatted. */
VEDUZ_HOST_EXPORT void veduz_host_log_set_sink_priority(int lowest);
/* Turns the standard error copy of each line on (1) or off (0). */
VEDUZ_HOST_EXPORT void veduz_host_log_set_stderr(int enabled);
/* Appends every later line to path (null stops). Returns 0, or -1. */
VEDUZ_HOST_EXPORT int veduz_host_log_set_file(const char* path);

/* Receives every trace event: begin (1, name) or end (0, null name). */
typedef void (*veduz_host_trace_sink)(int begin, const char* name, void* user);
VEDUZ_HOST_EXPORT void veduz_host_trace_set_sink(veduz_host_trace_sink sink, void* user);
/* Writes later sections to path as trace-marker text (null stops). */
VEDUZ_HOST_EXPORT int veduz_host_trace_set_file(const char* path);
/* Forgets the setup, so the next atrace_setup reads the property again. */
VEDUZ_HOST_EXPORT void veduz_host_trace_reset(void);

#ifdef __cplusplus
}
#endif

#endif /* VEDUZ_PLATFORM_HOST_H */

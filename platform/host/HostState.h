/* Shared pieces of the host stand-in. */
#ifndef VEDUZ_PLATFORM_HOST_STATE_H
#define VEDUZ_PLATFORM_HOST_STATE_H

#include <stdarg.h>
#include <stdatomic.h>
#include <stdint.h>
#include <sys/types.h>

/* The platform functions this library stands in for, with their Android
 * prototypes. */
int __system_property_get(const char* name, char* value);
int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap)
    __attribute__((format(printf, 3, 0)));
void atrace_setup(void);
void atrace_begin_body(const char* name);
void atrace_end_body(void);
extern atomic_bool atrace_is_ready;
extern uint64_t atrace_enabled_tags;

/* Calling thread's kernel id. */
pid_t veduz_host_thread_id(void);

/* Monotonic clock in microseconds. */
int64_t veduz_host_monotonic_us(void);

/* Reads a property into value (VEDUZ_HOST_PROP_VALUE_MAX bytes); returns its
 * length, 0 when unset. */
int veduz_host_property_read(const char* key, char* value);

#endif

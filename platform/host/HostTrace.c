/* The system trace on the host: the enabled categories come from the
 * property "debug.atrace.tags.enableflags"; sections go to the sink installed
 * through the C API and, as trace-marker text that trace viewers open, to the
 * file named by VEDUZ_TRACE_FILE. */
#define _GNU_SOURCE
#include <pthread.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "HostState.h"
#include "VeDuzPlatformHost.h"

VEDUZ_HOST_EXPORT atomic_bool atrace_is_ready = false;
VEDUZ_HOST_EXPORT uint64_t atrace_enabled_tags = 0;

static pthread_mutex_t g_mutex = PTHREAD_MUTEX_INITIALIZER;
/* Serialises the setup: threads of several cameras may call it at once. */
static pthread_mutex_t g_setup_mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_once_t g_once = PTHREAD_ONCE_INIT;
static FILE* g_file = NULL;
static veduz_host_trace_sink g_sink = NULL;
static void* g_sink_user = NULL;

static FILE* open_trace_file(const char* path)
{
    FILE* f = fopen(path, "we");
    if (f == NULL) return NULL;
    fputs("# tracer: nop\n#\n", f);
    fputs("#           TASK-PID     CPU#  ||||    TIMESTAMP  FUNCTION\n", f);
    fputs("#              | |         |   ||||       |         |\n", f);
    fflush(f);
    return f;
}

static void read_environment(void)
{
    const char* path = getenv("VEDUZ_TRACE_FILE");
    if (path != NULL && path[0] != '\0') {
        g_file = open_trace_file(path);
        if (g_file == NULL) fprintf(stderr, "VeDuzPlatformHost: cannot open trace file %s\n", path);
    }
}

void veduz_host_trace_set_sink(veduz_host_trace_sink sink, void* user)
{
    pthread_once(&g_once, read_environment);
    pthread_mutex_lock(&g_mutex);
    g_sink = sink;
    g_sink_user = user;
    pthread_mutex_unlock(&g_mutex);
}

int veduz_host_trace_set_file(const char* path)
{
    pthread_once(&g_once, read_environment);
    FILE* f = NULL;
    if (path != NULL) {
        f = open_trace_file(path);
        if (f == NULL) return -1;
    }
    pthread_mutex_lock(&g_mutex);
    if (g_file != NULL) fclose(g_file);
    g_file = f;
    pthread_mutex_unlock(&g_mutex);
    return 0;
}

void veduz_host_trace_reset(void)
{
    pthread_mutex_lock(&g_setup_mutex);
    atomic_store(&atrace_is_ready, false);
    atrace_enabled_tags = 0;
    pthread_mutex_unlock(&g_setup_mutex);
}

/* Reads the categories once; they are written before atrace_is_ready is set,
 * so a caller that sees it set may read them without a lock. */
VEDUZ_HOST_EXPORT void atrace_setup(void)
{
    pthread_once(&g_once, read_environment);
    pthread_mutex_lock(&g_setup_mutex);
    if (atomic_load(&atrace_is_ready)) {
        pthread_mutex_unlock(&g_setup_mutex);
        return;
    }
    char value[VEDUZ_HOST_PROP_VALUE_MAX];
    uint64_t tags = 0;
    if (veduz_host_property_read("debug.atrace.tags.enableflags", value) > 0) {
        /* Decimal or 0x-hex; anything unparsable enables nothing. */
        char* end = NULL;
        unsigned long long parsed = strtoull(value, &end, 0);
        if (end != value && *end == '\0') tags = (uint64_t)parsed;
    }
    atrace_enabled_tags = tags;
    atomic_store(&atrace_is_ready, true);
    pthread_mutex_unlock(&g_setup_mutex);
}

static void emit(int begin, const char* name)
{
    pthread_mutex_lock(&g_mutex);
    if (g_file != NULL) {
        const int64_t us = veduz_host_monotonic_us();
        const int pid = (int)getpid();
        const int tid = (int)veduz_host_thread_id();
        fprintf(g_file, "%16s-%-5d [000] ...1 %5lld.%06lld: tracing_mark_write: ", "<...>", tid,
                (long long)(us / 1000000), (long long)(us % 1000000));
        if (begin) {
            fprintf(g_file, "B|%d|%s\n", pid, name);
        } else {
            fprintf(g_file, "E|%d\n", pid);
        }
        fflush(g_file);
    }
    if (g_sink != NULL) g_sink(begin, name, g_sink_user);
    pthread_mutex_unlock(&g_mutex);
}

VEDUZ_HOST_EXPORT void atrace_begin_body(const char* name)
{
    pthread_once(&g_once, read_environment);
    emit(1, name != NULL ? name : "");
}

VEDUZ_HOST_EXPORT void atrace_end_body(void)
{
    pthread_once(&g_once, read_environment);
    emit(0, NULL);
}

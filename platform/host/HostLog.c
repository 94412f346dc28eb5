/* The system log on the host: each message becomes one line in the layout of
 * logcat's threadtime format, written to standard error, to the file named by
 * VEDUZ_LOG_FILE and to the sink installed through the C API. */
#define _GNU_SOURCE
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "HostState.h"
#include "VeDuzPlatformHost.h"

/* The platform cuts a message at about this many bytes. */
#define HOST_LOG_MESSAGE_MAX 4068

static pthread_mutex_t g_mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_once_t g_once = PTHREAD_ONCE_INIT;
static int g_stderr = 1;
static FILE* g_file = NULL;
static veduz_host_log_sink g_sink = NULL;
static void* g_sink_user = NULL;
static int g_sink_lowest = 0;

static void read_environment(void)
{
    const char* quiet = getenv("VEDUZ_LOG_STDERR");
    if (quiet != NULL && strcmp(quiet, "0") == 0) g_stderr = 0;
    const char* path = getenv("VEDUZ_LOG_FILE");
    if (path != NULL && path[0] != '\0') {
        g_file = fopen(path, "ae");
        if (g_file == NULL) fprintf(stderr, "VeDuzPlatformHost: cannot open log file %s\n", path);
    }
}

static char priority_letter(int prio)
{
    static const char letters[] = "??VDIWEF";
    return (prio >= 0 && prio < 8) ? letters[prio] : '?';
}

/* "MM-DD HH:MM:SS.mmm" of the wall clock, local time. */
static void format_time(char* out, size_t size)
{
    struct timeval tv;
    gettimeofday(&tv, NULL);
    struct tm local;
    time_t seconds = tv.tv_sec;
    char date[32] = "00-00 00:00:00";
    if (localtime_r(&seconds, &local) != NULL)
        strftime(date, sizeof(date), "%m-%d %H:%M:%S", &local);
    snprintf(out, size, "%s.%03d", date, (int)(tv.tv_usec / 1000));
}

/* As the platform's log viewer shows a message: each line of its text on a
 * line of its own with the header; trailing newlines add no empty line. */
static void write_lines(FILE* out, const char* when, int pid, int tid, char letter, const char* tag,
                        const char* message)
{
    size_t length = strlen(message);
    while (length > 0 && message[length - 1] == '\n') --length;
    size_t start = 0;
    for (;;) {
        const char* newline = memchr(message + start, '\n', length - start);
        const size_t end = newline != NULL ? (size_t)(newline - message) : length;
        fprintf(out, "%s %5d %5d %c %s: %.*s\n", when, pid, tid, letter, tag, (int)(end - start),
                message + start);
        if (newline == NULL) return;
        start = end + 1;
    }
}

void veduz_host_log_set_sink(veduz_host_log_sink sink, void* user)
{
    pthread_once(&g_once, read_environment);
    pthread_mutex_lock(&g_mutex);
    g_sink = sink;
    g_sink_user = user;
    pthread_mutex_unlock(&g_mutex);
}

void veduz_host_log_set_sink_priority(int lowest)
{
    pthread_once(&g_once, read_environment);
    pthread_mutex_lock(&g_mutex);
    g_sink_lowest = lowest;
    pthread_mutex_unlock(&g_mutex);
}

void veduz_host_log_set_stderr(int enabled)
{
    pthread_once(&g_once, read_environment);
    pthread_mutex_lock(&g_mutex);
    g_stderr = enabled != 0;
    pthread_mutex_unlock(&g_mutex);
}

int veduz_host_log_set_file(const char* path)
{
    pthread_once(&g_once, read_environment);
    FILE* f = NULL;
    if (path != NULL) {
        f = fopen(path, "ae");
        if (f == NULL) return -1;
    }
    pthread_mutex_lock(&g_mutex);
    if (g_file != NULL) fclose(g_file);
    g_file = f;
    pthread_mutex_unlock(&g_mutex);
    return 0;
}

VEDUZ_HOST_EXPORT int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap)
{
    pthread_once(&g_once, read_environment);
    pthread_mutex_lock(&g_mutex);
    const int to_sink = g_sink != NULL && prio >= g_sink_lowest;
    const int anywhere = g_stderr || g_file != NULL || to_sink;
    pthread_mutex_unlock(&g_mutex);
    /* A message with nowhere to go is not even formatted. */
    if (!anywhere) return 1;
    char message[HOST_LOG_MESSAGE_MAX];
    message[0] = '\0';
    if (fmt != NULL) vsnprintf(message, sizeof(message), fmt, ap);
    if (tag == NULL) tag = "";
    char when[40];
    format_time(when, sizeof(when));
    const int pid = (int)getpid();
    const int tid = (int)veduz_host_thread_id();
    const char letter = priority_letter(prio);

    /* One message is one unit: sink and streams see it whole. The sink must
     * not log. */
    pthread_mutex_lock(&g_mutex);
    if (g_stderr) write_lines(stderr, when, pid, tid, letter, tag, message);
    if (g_file != NULL) {
        write_lines(g_file, when, pid, tid, letter, tag, message);
        fflush(g_file);
    }
    if (g_sink != NULL && prio >= g_sink_lowest) g_sink(prio, tag, message, g_sink_user);
    pthread_mutex_unlock(&g_mutex);
    return 1;
}

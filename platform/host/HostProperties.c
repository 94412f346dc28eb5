/* System properties on the host: an in-process table, filled from the file
 * named by VEDUZ_PROPERTY_FILE on first use and changed through the C API. */
#define _GNU_SOURCE
#include <ctype.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "HostState.h"
#include "VeDuzPlatformHost.h"

/* Keys longer than this are refused (the platform itself allows long names). */
#define HOST_PROP_KEY_MAX 256

/* Keeps string properties in one growing, unsorted array that is searched linearly, and supplies
   the thread id and monotonic clock helpers. Each public property call first runs the one-time
   environment load, then takes g_mutex and works through the _locked helpers, which expect the
   caller to hold it. File loading and direct setting both end in set_locked, so the same length
   limits and replacement rule apply to both. Readers get a copy of the value, never a pointer into
   the table. */
typedef struct HostProperty {
    char key[HOST_PROP_KEY_MAX];
    char value[VEDUZ_HOST_PROP_VALUE_MAX];
} HostProperty;

static pthread_mutex_t g_mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_once_t g_once = PTHREAD_ONCE_INIT;
static HostProperty* g_props = NULL;
static size_t g_count = 0;
static size_t g_capacity = 0;

pid_t veduz_host_thread_id(void)
{
    return (pid_t)syscall(SYS_gettid);
}

int64_t veduz_host_monotonic_us(void)
{
    /* Whole microseconds, rounded down: 2 s and 5999 ns give 2000005. The cast comes before the
       multiplication so that the product is formed in 64 bits. */
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

/* Released when the stand-in is unloaded, so that leak checkers stay quiet. */
__attribute__((destructor)) static void release_properties(void)
{
    pthread_mutex_lock(&g_mutex);
    free(g_props);
    /* Pointer, count and capacity are reset together, so a later call would find an empty table
       and not freed memory. */
    g_props = NULL;
    g_count = 0;
    g_capacity = 0;
    pthread_mutex_unlock(&g_mutex);
}

/* The result points into the table and holds only under the lock, until a removal moves entries or
   growth reallocates them. */
static HostProperty* find_locked(const char* key)
{
    for (size_t i = 0; i < g_count; ++i) {
        if (strcmp(g_props[i].key, key) == 0) return &g_props[i];
    }
    return NULL;
}

static int set_locked(const char* key, const char* value)
{
    if (key == NULL || key[0] == '\0' || strlen(key) >= HOST_PROP_KEY_MAX) return -1;
    HostProperty* p = find_locked(key);
    if (value == NULL) {
        /* The last entry fills the gap, so removal does not keep the order. Removing an absent key
           also succeeds. */
        if (p != NULL) {
            *p = g_props[g_count - 1];
            --g_count;
        }
        return 0;
    }
    if (strlen(value) >= VEDUZ_HOST_PROP_VALUE_MAX) return -1;
    if (p == NULL) {
        if (g_count == g_capacity) {
            /* Capacity goes 16, 32, 64 and so on. If realloc fails, the old table stays intact. */
            size_t capacity = g_capacity ? g_capacity * 2 : 16;
            HostProperty* grown = realloc(g_props, capacity * sizeof(*grown));
            if (grown == NULL) return -1;
            g_props = grown;
            g_capacity = capacity;
        }
        p = &g_props[g_count++];
        strcpy(p->key, key);
    }
    strcpy(p->value, value);
    return 0;
}

static char* trim(char* s)
{
    while (isspace((unsigned char)*s)) ++s;
    char* end = s + strlen(s);
    while (end > s && isspace((unsigned char)end[-1])) --end;
    *end = '\0';
    return s;
}

/* Reads key=value lines; '#' starts a comment line; blank lines are skipped. */
static int load_file_locked(const char* path)
{
    FILE* f = fopen(path, "re");
    if (f == NULL) return -1;
    char line[1024];
    int loaded = 0;
    while (fgets(line, sizeof(line), f) != NULL) {
        char* text = trim(line);
        if (text[0] == '\0' || text[0] == '#') continue;
        /* Only the first '=' splits the line: "a = b=c" stores "b=c" under "a". */
        char* eq = strchr(text, '=');
        if (eq == NULL) continue;
        *eq = '\0';
        if (set_locked(trim(text), trim(eq + 1)) == 0) ++loaded;
    }
    fclose(f);
    return loaded;
}

static void load_environment_file(void)
{
    const char* path = getenv("VEDUZ_PROPERTY_FILE");
    if (path == NULL || path[0] == '\0') return;
    /* This takes the non-recursive g_mutex itself, so callers must finish pthread_once before
       locking. */
    pthread_mutex_lock(&g_mutex);
    if (load_file_locked(path) < 0) {
        fprintf(stderr, "VeDuzPlatformHost: cannot read property file %s\n", path);
    }
    pthread_mutex_unlock(&g_mutex);
}

int veduz_host_property_set(const char* key, const char* value)
{
    pthread_once(&g_once, load_environment_file);
    pthread_mutex_lock(&g_mutex);
    int rc = set_locked(key, value);
    pthread_mutex_unlock(&g_mutex);
    return rc;
}

void veduz_host_property_clear_all(void)
{
    /* Loading first keeps a later call from refilling the cleared table from the environment's
       file. */
    pthread_once(&g_once, load_environment_file);
    pthread_mutex_lock(&g_mutex);
    g_count = 0;
    pthread_mutex_unlock(&g_mutex);
}

int veduz_host_property_load_file(const char* path)
{
    if (path == NULL) return -1;
    pthread_once(&g_once, load_environment_file);
    pthread_mutex_lock(&g_mutex);
    int rc = load_file_locked(path);
    pthread_mutex_unlock(&g_mutex);
    return rc;
}

int veduz_host_property_read(const char* key, char* value)
{
    if (value == NULL) return 0;
    value[0] = '\0';
    if (key == NULL) return 0;
    pthread_once(&g_once, load_environment_file);
    pthread_mutex_lock(&g_mutex);
    const HostProperty* p = find_locked(key);
    /* An unset key and an empty value both return 0 with an empty string. */
    int length = 0;
    if (p != NULL) {
        length = (int)strlen(p->value);
        memcpy(value, p->value, (size_t)length + 1);
    }
    pthread_mutex_unlock(&g_mutex);
    return length;
}

VEDUZ_HOST_EXPORT int __system_property_get(const char* name, char* value)
{
    return veduz_host_property_read(name, value);
}

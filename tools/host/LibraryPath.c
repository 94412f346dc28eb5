#define _GNU_SOURCE /* readlink */
#include "host/LibraryPath.h"

#include <dlfcn.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

/* Folders of the library relative to the program's folder, set by the build:
 * in the build tree, and once installed (bin/ to lib/ of the prefix). */
#ifndef VEDUZ_BUILD_LIBRARY_DIR
#define VEDUZ_BUILD_LIBRARY_DIR "../interface"
#endif
#ifndef VEDUZ_INSTALL_LIBRARY_DIR
#define VEDUZ_INSTALL_LIBRARY_DIR "../lib"
#endif

static const char kLibraryName[] = "libVeDuz.so";

/* Drops the last "/component" of out; the root is the empty string. */
static void drop_last(char* out, size_t* len)
{
    while (*len > 0 && out[*len - 1] != '/') --*len;
    if (*len > 0) --*len;
    out[*len] = '\0';
}

/* Appends "/part" (partLen bytes) to out when it fits. */
static int append(char* out, size_t size, size_t* len, const char* part, size_t partLen)
{
    if (*len + 1 + partLen + 1 > size) return -1;
    out[(*len)++] = '/';
    memcpy(out + *len, part, partLen);
    *len += partLen;
    out[*len] = '\0';
    return 0;
}

/* Walks the relative path rel from out: "." stays, ".." goes up. */
static int walk(char* out, size_t size, size_t* len, const char* rel)
{
    while (*rel != '\0') {
        const char* end = strchr(rel, '/');
        const size_t partLen = end != NULL ? (size_t)(end - rel) : strlen(rel);
        if (partLen == 2 && rel[0] == '.' && rel[1] == '.') {
            drop_last(out, len);
        } else if (partLen > 0 && !(partLen == 1 && rel[0] == '.')) {
            if (append(out, size, len, rel, partLen) != 0) return -1;
        }
        rel += partLen;
        if (*rel == '/') ++rel;
    }
    return 0;
}

int veduz_library_candidate(const char* exe, int index, char* out, size_t outSize)
{
    static const char* const kDirs[] = {VEDUZ_BUILD_LIBRARY_DIR, VEDUZ_INSTALL_LIBRARY_DIR};
    if (exe == NULL || exe[0] != '/' || out == NULL || index < 0 || index > 1) return -1;
    const size_t exeLen = strlen(exe);
    if (exeLen >= outSize) return -1;
    memcpy(out, exe, exeLen + 1);
    size_t len = exeLen;
    while (len > 0 && out[len - 1] == '/') out[--len] = '\0';
    drop_last(out, &len); /* the program's own name */
    if (walk(out, outSize, &len, kDirs[index]) != 0) return -1;
    return append(out, outSize, &len, kLibraryName, sizeof(kLibraryName) - 1);
}

int veduz_library_beside_program(char* out, size_t outSize)
{
    char exe[PATH_MAX];
    const ssize_t exeLen = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (exeLen <= 0 || (size_t)exeLen >= sizeof(exe) - 1) return -1;
    exe[exeLen] = '\0';
    for (int index = 0; index < 2; ++index) {
        if (veduz_library_candidate(exe, index, out, outSize) == 0 && access(out, F_OK) == 0)
            return 0;
    }
    return -1;
}

void* veduz_open_library(const char* path, int flags)
{
    if (path != NULL) return dlopen(path, flags);
    char candidate[PATH_MAX];
    if (veduz_library_beside_program(candidate, sizeof(candidate)) == 0)
        return dlopen(candidate, flags);
    return dlopen(kLibraryName, flags);
}

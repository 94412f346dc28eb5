/* Where the host tools look for libVeDuz.so when none is named: next to the
 * running program first (the build tree's library, then the installed one),
 * so that the search does not depend on the loader honouring the program's
 * run path (a sanitizer's or any preloaded dlopen resolves as if called from
 * itself); then the bare name through the loader's own search. */
#ifndef VEDUZ_TOOLS_LIBRARY_PATH_H
#define VEDUZ_TOOLS_LIBRARY_PATH_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* dlopen of path, or, when path is NULL, of the first candidate beside the
 * program that exists, else of "libVeDuz.so". A candidate that exists but
 * fails to load is the answer (NULL, dlerror() says why): the tools never
 * fall back to another copy of the library silently. */
void* veduz_open_library(const char* path, int flags);

/* The library beside the program at exe (an absolute path): writes the
 * candidate number index (0 the build tree's, 1 the installed one) into out,
 * lexically normalised. Returns 0, or -1 when there is no such candidate or
 * it does not fit outSize bytes. */
int veduz_library_candidate(const char* exe, int index, char* out, size_t outSize);

/* The first candidate beside the running program that exists, written into
 * out; returns 0, or -1 when there is none (or it does not fit). */
int veduz_library_beside_program(char* out, size_t outSize);

#ifdef __cplusplus
}
#endif

#endif

/* Loads libVeDuz.so the way a camera host does and prints its version.
 * Without a path the library is looked for beside the tool (the build tree's
 * library, or the installed lib/ directory), then on the loader's path, as
 * veduz-replay does. */
#define _GNU_SOURCE /* dlinfo */
#include <dlfcn.h>
#include <link.h>
#include <stdio.h>
#include <string.h>

#include "host/LibraryPath.h"

typedef const char* (*GetVersionFn)(void);

static const char kUsage[] =
    "Usage: veduz-version [LIBRARY]\n"
    "Loads libVeDuz.so as a camera host does and prints the file it loaded and its GetVersion().\n"
    "\n"
    "LIBRARY   path of the library (default: libVeDuz.so beside the tool, else on the loader's\n"
    "          path)\n"
    "\n"
    "  -h, --help    this text\n"
    "  --version     the tool's version\n"
    "\n"
    "Exit status: 0 done, 1 the library cannot be loaded or has no GetVersion, 2 bad command "
    "line.\n";

/* The file the loader opened, or the name asked for. */
static const char* loaded_path(void* lib, const char* asked)
{
    if (asked == NULL) asked = "libVeDuz.so";
    struct link_map* map = NULL;
    if (dlinfo(lib, RTLD_DI_LINKMAP, &map) != 0 || map == NULL || map->l_name == NULL ||
        map->l_name[0] == '\0') {
        return asked;
    }
    return map->l_name;
}

/* path NULL: the library beside the tool, else the loader's search. */
static int print_version(const char* path)
{
    void* lib = veduz_open_library(path, RTLD_NOW | RTLD_LOCAL);
    if (lib == NULL) {
        fprintf(stderr, "veduz-version: cannot load %s: %s\n", path != NULL ? path : "libVeDuz.so",
                dlerror());
        return 1;
    }
    void* symbol = dlsym(lib, "GetVersion");
    GetVersionFn getVersion = NULL;
    /* POSIX guarantees a data pointer from dlsym converts to a function pointer. */
    memcpy(&getVersion, &symbol, sizeof(getVersion));
    if (getVersion == NULL) {
        fprintf(stderr, "veduz-version: %s has no GetVersion\n", loaded_path(lib, path));
        dlclose(lib);
        return 1;
    }
    printf("%s: %s\n", loaded_path(lib, path), getVersion());
    dlclose(lib);
    return 0;
}

int main(int argc, char** argv)
{
    const char* path = NULL;
    for (int k = 1; k < argc; ++k) {
        const char* arg = argv[k];
        if (strcmp(arg, "-h") == 0 || strcmp(arg, "--help") == 0) {
            fputs(kUsage, stdout);
            return 0;
        }
        if (strcmp(arg, "--version") == 0) {
            printf("veduz-version %s\n", VEDUZ_TOOLS_VERSION);
            return 0;
        }
        if (arg[0] == '-' && arg[1] != '\0') {
            fprintf(stderr,
                    "veduz-version: unknown option %s\n(veduz-version --help for the options)\n",
                    arg);
            return 2;
        }
        if (path != NULL) {
            fprintf(stderr, "veduz-version: more than one library: '%s'\n", arg);
            return 2;
        }
        path = arg;
    }
    return print_version(path);
}

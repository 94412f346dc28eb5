/* Loads libVeDuz.so the way a camera host does and prints its version.
 * Usage: veduz-version [path/to/libVeDuz.so] */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

typedef const char* (*GetVersionFn)(void);

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "libVeDuz.so";
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (lib == NULL) {
        fprintf(stderr, "veduz-version: cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    void* symbol = dlsym(lib, "GetVersion");
    GetVersionFn getVersion = NULL;
    /* POSIX guarantees a data pointer from dlsym converts to a function pointer. */
    memcpy(&getVersion, &symbol, sizeof(getVersion));
    if (getVersion == NULL) {
        fprintf(stderr, "veduz-version: %s has no GetVersion\n", path);
        dlclose(lib);
        return 1;
    }
    printf("%s: %s\n", path, getVersion());
    dlclose(lib);
    return 0;
}

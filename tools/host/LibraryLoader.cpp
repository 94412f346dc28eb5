/*
 * Opens the shared library, resolves its entry points into function pointers the host calls
 * through, and turns result codes into readable text. Load must succeed before those pointers are
 * used: a missing required function fails it, while missing optional controls do not. Load stores
 * the handle, and LoadedPath asks the loader about it, also for Load's own error message.
 */
#include "host/LibraryLoader.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>

#include "host/LibraryPath.h"

namespace veduz_tools {
namespace {

// dlsym returns an object pointer; the host casts it to the function type.
template <typename Fn>
bool Lookup(void* handle, const char* name, Fn* fn)
{
    void* symbol = dlsym(handle, name);
    *fn = reinterpret_cast<Fn>(symbol);
    return symbol != nullptr;
}

}  // namespace

Status VeDuzLibrary::Load(const std::string& path)
{
    handle = veduz_open_library(path.empty() ? nullptr : path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror() clears the error it returns, so it is called once and its result kept.
        const char* why = dlerror();
        const std::string text = std::string("cannot load: ") + (why ? why : "unknown error");
        if (!path.empty()) return Status::At(path, 0, text);
        return Status::At("libVeDuz.so", 0, text + "; give its path with --library");
    }
    // The chain stops at the first name not found, so the dlerror() text below is about that
    // function.
    const bool complete =
        Lookup(handle, "MotAlgoInit", &init) && Lookup(handle, "MotAlgoProcess", &process) &&
        Lookup(handle, "MotAlgoReset", &reset) && Lookup(handle, "MotAlgoDeinit", &deinit) &&
        Lookup(handle, "GetVersion", &getVersion);
    if (!complete) {
        const char* why = dlerror();
        return Status::At(LoadedPath(), 0,
                          std::string("missing exported function: ") + (why ? why : "unknown"));
    }
    // Found in the stand-in the library was linked with; absent on a device.
    if (!(Lookup(handle, "veduz_host_property_set", &setProperty) &&
          Lookup(handle, "veduz_host_log_set_file", &setLogFile) &&
          Lookup(handle, "veduz_host_log_set_stderr", &setLogStderr) &&
          Lookup(handle, "veduz_host_trace_set_file", &setTraceFile))) {
        // This one pointer stands for the whole group: HasHostControls tests only it, so one
        // missing control makes all four count as absent.
        setProperty = nullptr;
    }
    if (setProperty == nullptr || !Lookup(handle, "veduz_host_log_set_sink", &setLogSink))
        setLogSink = nullptr;
    return Status::Ok();
}

std::string VeDuzLibrary::LoadedPath() const
{
    struct link_map* map = nullptr;
    if (handle == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        return std::string();
    }
    return map->l_name;
}

std::string ResultCodeText(MotResultCode code)
{
    static const char* const kFailures[] = {
        "RC_Error",           "RC_NoImplementation", "RC_NullPointer", "RC_OutOfMemory",
        "RC_NoEntity",        "RC_NoInterface",      "RC_Busy",        "RC_InvalidArgument",
        "RC_IndexOutOfRange", "RC_OutOfTime",        "RC_Retry",       nullptr,
        "RC_OpenFailed",      "RC_RWFailed",         "RC_InitFailed"};
    const uint32_t bits = static_cast<uint32_t>(code);
    const char* name = nullptr;
    if (code == RC_OK) name = "RC_OK";
    if (code == RC_NG) name = "RC_NG";
    // The low digits index the table. 0x8000000B lands on its null entry and so prints as "unknown
    // code (0x8000000b)".
    if (bits >= 0x80000000u && bits <= 0x8000000Eu) name = kFailures[bits - 0x80000000u];
    char text[64];
    std::snprintf(text, sizeof(text), "%s (0x%08x)", name ? name : "unknown code", bits);
    return text;
}

}  // namespace veduz_tools

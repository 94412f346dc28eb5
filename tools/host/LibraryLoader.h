// libVeDuz.so loaded at run time with dlopen and its five functions looked
// up by name, as a camera host does; on the host also the stand-in's
// controls for properties, log and trace, which the library brings along.
// Once loaded it stays loaded until the process exits, as in a camera host:
// its process-wide state (switches, logger, property table) ends with the
// process, not with this object.
#pragma once

#include <string>

#include "MotAlgoInterface.h"
#include "common/ToolStatus.h"

namespace veduz_tools {

using MotAlgoInitFn = MotResultCode (*)(void**, MotInitParam*, uint64_t);
using MotAlgoProcessFn = MotResultCode (*)(void*, MotProcessParam*, uint64_t);
using MotAlgoResetFn = MotResultCode (*)(void*);
using MotAlgoDeinitFn = void (*)(void**);
using GetVersionFn = const char* (*)();

class VeDuzLibrary {
public:
    VeDuzLibrary() = default;
    VeDuzLibrary(const VeDuzLibrary&) = delete;
    VeDuzLibrary& operator=(const VeDuzLibrary&) = delete;

    // path as for dlopen; empty: the library beside the tool, else the
    // loader's search for "libVeDuz.so". Fails when a function is missing.
    Status Load(const std::string& path);
    // The file the loader actually opened.
    std::string LoadedPath() const;
    // Whether the host stand-in's controls were found.
    bool HasHostControls() const { return setProperty != nullptr; }

    MotAlgoInitFn init = nullptr;
    MotAlgoProcessFn process = nullptr;
    MotAlgoResetFn reset = nullptr;
    MotAlgoDeinitFn deinit = nullptr;
    GetVersionFn getVersion = nullptr;

    int (*setProperty)(const char* key, const char* value) = nullptr;
    int (*setLogFile)(const char* path) = nullptr;
    void (*setLogStderr)(int enabled) = nullptr;
    int (*setTraceFile)(const char* path) = nullptr;
    // Sees every log message; null when the stand-in has no sink.
    void (*setLogSink)(void (*sink)(int prio, const char* tag, const char* text, void* user),
                       void* user) = nullptr;

private:
    void* handle = nullptr;
};

// "RC_InvalidArgument (0x80000007)" and the like.
std::string ResultCodeText(MotResultCode code);

}  // namespace veduz_tools

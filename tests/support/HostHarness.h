// A test camera host: loads the built libVeDuz.so with dlopen and lays the
// host records over raw byte buffers at odd addresses, as a host may.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "MotAlgoInterface.h"

namespace veduz_test {

// The five exported functions of a loaded libVeDuz.so.
struct VeDuzLibrary {
    using InitFn = MotResultCode (*)(void**, MotInitParam*, uint64_t);
    using ProcessFn = MotResultCode (*)(void*, MotProcessParam*, uint64_t);
    using ResetFn = MotResultCode (*)(void*);
    using DeinitFn = void (*)(void**);
    using VersionFn = const char* (*)(void);

    VeDuzLibrary();  // loads VEDUZ_LIBRARY_PATH; fails the test on error
    ~VeDuzLibrary();
    VeDuzLibrary(const VeDuzLibrary&) = delete;
    VeDuzLibrary& operator=(const VeDuzLibrary&) = delete;

    void* handle = nullptr;
    // False when the library was loaded already in this process, so that its
    // debug switches may have been read before this test set them.
    bool freshlyLoaded = false;
    InitFn Init = nullptr;
    ProcessFn Process = nullptr;
    ResetFn Reset = nullptr;
    DeinitFn Deinit = nullptr;
    VersionFn GetVersion = nullptr;
};

// One detection as the test describes it.
struct Det {
    int32_t label;
    int32_t left, top, right, bottom;
    float conf;
    int32_t id = 0;
};

// A byte buffer holding one record at an odd offset, with guard bytes on
// both sides that must stay untouched.
class RawRecord {
public:
    RawRecord(std::size_t size, std::size_t offset = 1);
    unsigned char* data() { return buffer.data() + offset; }
    const unsigned char* data() const { return buffer.data() + offset; }
    std::size_t size() const { return recordSize; }
    bool GuardsIntact() const;

private:
    static constexpr unsigned char kGuard = 0xC3;
    static constexpr std::size_t kGuardBytes = 64;
    std::vector<unsigned char> buffer;
    std::size_t offset;
    std::size_t recordSize;
};

// The records of one frame: MotProcessParam, MotImage and MotObjectList,
// each in its own raw buffer at an odd address.
class HostFrame {
public:
    HostFrame();
    void SetFrame(uint64_t frameNumber, uint64_t frameTag = 0, int32_t frameExtra = 0);
    void SetObjects(const std::vector<Det>& dets);
    void SetCount(int32_t count);
    void SetImage(void* pixels, int32_t width, int32_t height);

    MotProcessParam* param() { return reinterpret_cast<MotProcessParam*>(paramRaw.data()); }
    MotObjectList* list() { return reinterpret_cast<MotObjectList*>(listRaw.data()); }
    MotImage* image() { return reinterpret_cast<MotImage*>(imageRaw.data()); }
    int32_t count() const;
    MotObjectInfo Object(int index) const;
    // Byte copy of the whole object list.
    std::vector<unsigned char> ListBytes() const;
    bool GuardsIntact() const;

private:
    RawRecord paramRaw;
    RawRecord imageRaw;
    RawRecord listRaw;
};

MotObjectInfo MakeObject(const Det& d);

// Sets the debug switches a host test needs; they must be set before the
// library's first call of the process, which reads them once.
void SetHostDebugSwitches(bool debuglog, bool time = false, bool systrace = false,
                          bool logiDisable = false, bool dumpfile = false);

}  // namespace veduz_test

// For host tests: sets the switches, and skips when the library was loaded
// before in this process (the test then needs its own process, as under
// CTest). Use before the first call into the library.
#define VEDUZ_HOST_DEBUG_SWITCHES(lib, ...)                                             \
    do {                                                                                \
        ::veduz_test::SetHostDebugSwitches(__VA_ARGS__);                                \
        if (!(lib).freshlyLoaded) {                                                     \
            GTEST_SKIP() << "libVeDuz.so was loaded before in this process; its debug " \
                            "switches are read once: run this test in its own process"; \
        }                                                                               \
    } while (0)

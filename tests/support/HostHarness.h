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

}  // namespace veduz_test

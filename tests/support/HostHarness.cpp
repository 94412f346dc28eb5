/*
 * Loads the library under test and builds the records a test passes to it. VeDuzLibrary turns
 * exported names into typed function pointers, and HostFrame links three guarded buffers into one
 * frame that a test fills, hands over through param() and reads back. count() and Object() copy
 * the bytes out, because the records sit at odd addresses.
 */
#include "HostHarness.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "VeDuzPlatformHost.h"

namespace veduz_test {

namespace {

// A missing symbol is recorded as a test failure and gives a null pointer. Copying the bytes
// avoids a direct cast from an object pointer to a function pointer.
template <typename Fn>
Fn Resolve(void* handle, const char* name)
{
    void* symbol = dlsym(handle, name);
    EXPECT_NE(symbol, nullptr) << name;
    Fn fn = nullptr;
    std::memcpy(&fn, &symbol, sizeof(fn));
    return fn;
}

}  // namespace

VeDuzLibrary::VeDuzLibrary()
{
    // RTLD_NOLOAD yields a handle only when the library is already in the process. That handle
    // holds a reference of its own, so it is closed again; otherwise the destructor's dlclose
    // would leave one behind.
    void* already = dlopen(VEDUZ_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    freshlyLoaded = already == nullptr;
    if (already != nullptr) dlclose(already);
    handle = dlopen(VEDUZ_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << dlerror();
    if (handle == nullptr) return;
    Init = Resolve<InitFn>(handle, "MotAlgoInit");
    Process = Resolve<ProcessFn>(handle, "MotAlgoProcess");
    Reset = Resolve<ResetFn>(handle, "MotAlgoReset");
    Deinit = Resolve<DeinitFn>(handle, "MotAlgoDeinit");
    GetVersion = Resolve<VersionFn>(handle, "GetVersion");
}

VeDuzLibrary::~VeDuzLibrary()
{
    if (handle != nullptr) dlclose(handle);
}

// With size 10 and offset 1 the buffer has 64 + 1 + 10 + 64 = 139 bytes and the record fills bytes
// 65 to 74; the bytes around it hold kGuard.
RawRecord::RawRecord(std::size_t size, std::size_t recordOffset)
    : buffer(kGuardBytes + recordOffset + size + kGuardBytes, kGuard),
      offset(kGuardBytes + recordOffset),
      recordSize(size)
{
    std::memset(data(), 0, size);
}

bool RawRecord::GuardsIntact() const
{
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        const bool inRecord = i >= offset && i < offset + recordSize;
        if (!inRecord && buffer[i] != kGuard) return false;
    }
    return true;
}

MotObjectInfo MakeObject(const Det& d)
{
    MotObjectInfo o{};
    o.left = d.left;
    o.top = d.top;
    o.right = d.right;
    o.bottom = d.bottom;
    o.conf = d.conf;
    o.label = d.label;
    o.id = d.id;
    return o;
}

// The pointers lead into this frame's own buffers, so the record behind param() is usable only
// while this object lives.
HostFrame::HostFrame()
    : paramRaw(sizeof(MotProcessParam), 1),
      imageRaw(sizeof(MotImage), 3),
      listRaw(sizeof(MotObjectList), 5)
{
    MotProcessParam* p = param();
    p->ibuf = image();
    p->objects = list();
}

void HostFrame::SetFrame(uint64_t frameNumber, uint64_t frameTag, int32_t frameExtra)
{
    param()->frameNumber = frameNumber;
    param()->frameTag = frameTag;
    param()->frameExtra = frameExtra;
}

void HostFrame::SetObjects(const std::vector<Det>& dets)
{
    std::memset(list(), 0, sizeof(MotObjectList));
    for (std::size_t i = 0; i < dets.size() && i < MOT_OBJECT_LIST_CAPACITY; ++i) {
        list()->objs[i] = MakeObject(dets[i]);
    }
    // The count keeps the full size even when entries beyond the capacity were not stored, so a
    // list can claim more than it holds.
    list()->count = static_cast<int32_t>(dets.size());
}

void HostFrame::SetCount(int32_t count)
{
    list()->count = count;
}

void HostFrame::SetImage(void* pixels, int32_t width, int32_t height)
{
    image()->pixelData = pixels;
    image()->width = width;
    image()->height = height;
}

int32_t HostFrame::count() const
{
    int32_t count = 0;
    std::memcpy(&count, listRaw.data(), sizeof(count));
    return count;
}

MotObjectInfo HostFrame::Object(int index) const
{
    MotObjectInfo o;
    // Entries start at byte 4, right behind the count; index is not checked against it.
    std::memcpy(&o, listRaw.data() + 4 + sizeof(MotObjectInfo) * static_cast<std::size_t>(index),
                sizeof(o));
    return o;
}

std::vector<unsigned char> HostFrame::ListBytes() const
{
    return std::vector<unsigned char>(listRaw.data(), listRaw.data() + listRaw.size());
}

bool HostFrame::GuardsIntact() const
{
    return paramRaw.GuardsIntact() && imageRaw.GuardsIntact() && listRaw.GuardsIntact();
}

void SetHostDebugSwitches(bool debuglog, bool time, bool systrace, bool logiDisable, bool dumpfile)
{
    veduz_host_property_set("vendor.camera.vrl.mot.debuglog.enable", debuglog ? "1" : nullptr);
    veduz_host_property_set("vendor.camera.vrl.mot.time.enable", time ? "1" : nullptr);
    veduz_host_property_set("vendor.camera.vrl.mot.systrace.enable", systrace ? "1" : nullptr);
    veduz_host_property_set("vendor.camera.vrl.mot.logi.disable", logiDisable ? "1" : nullptr);
    veduz_host_property_set("vendor.camera.vrl.mot.dumpfile.enable", dumpfile ? "1" : nullptr);
}

}  // namespace veduz_test

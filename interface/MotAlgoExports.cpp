// The exported functions of libVeDuz.so: argument checks, the bypass switch,
// the timing scope and trace section, and the result codes the host sees.
// No C++ exception leaves any of them.
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "MotAlgoInterface.h"
#include "algo/MotAlgo.h"
#include "algo/Version.h"
#include "diag/DebugProperties.h"
#include "diag/Logger.h"
#include "diag/ScopeTimer.h"
#include "diag/Trace.h"
#include "interface/ResultCodeName.h"

namespace {

// The four calls that act on an instance run in layers: the exported function wraps the call in
// CatchAll, a body such as Init or Process handles the bypass switch and the arguments, and a
// helper such as InitInstance does the work. The host's void* handle is a MotAlgo pointer. Init
// passes its ownership to the host, Process and Reset borrow it, and Deinit takes it back and
// deletes it. Nothing is remembered here between calls.
constexpr const char* kTag = "MOTInterface";

// Ends a trace section on every way out of a call once it was begun.
class TraceSection {
public:
    explicit TraceSection(const char* name) { TraceBegin(name); }
    ~TraceSection() { End(); }
    TraceSection(const TraceSection&) = delete;
    TraceSection& operator=(const TraceSection&) = delete;
    // Success paths call this before stopping the timer, and the destructor calls it again.
    // Without the flag, the second TraceEnd would close whichever section encloses this one on the
    // thread.
    void End()
    {
        if (open) TraceEnd();
        open = false;
    }

private:
    bool open = true;
};

// The function name and line belong to the calling body, so the message points there and not to
// this helper.
bool Bypassed(const char* function, int line)
{
    if (!GetProperty(kMotAlgoBypassProperty.c_str())) return false;
    const char* const kFunc = function;
    VRL_LOGD("property = %s has set", line, kMotAlgoBypassProperty.c_str());
    return true;
}

void LogException(const char* function, const std::exception* e)
{
    const char* const kFunc = function;
    VRL_LOGE("exception: %s", 900, e != nullptr ? e->what() : "unknown");
}

// Runs call and returns its result; an exception that leaves it is logged
// under the exported function's name and answered by failed(), which may
// also release what the call left behind. The one place that keeps C++
// exceptions from crossing into the host.
template <typename Call, typename Failed>
auto CatchAll(const char* function, Call call, Failed failed) -> decltype(call())
{
    // Only std::exception carries a what() text; anything else is logged as "unknown". failed()
    // runs outside the try block, so it must not throw.
    try {
        return call();
    } catch (const std::exception& e) {
        LogException(function, &e);
    } catch (...) {
        LogException(function, nullptr);
    }
    return failed();
}

// The handle may sit at any address the host chose.
void StoreHandle(void** algoPtr, void* value)
{
    // A byte copy needs no alignment, whereas assigning through *algoPtr would be undefined at an
    // address not aligned for a pointer.
    std::memcpy(algoPtr, &value, sizeof(value));
}

void* LoadHandle(void* const* algoPtr)
{
    void* value = nullptr;
    std::memcpy(&value, algoPtr, sizeof(value));
    return value;
}

// After an exception the instance is released all the same.
void ReleaseLeftInstance(void** algoPtr)
{
    if (algoPtr == nullptr) return;
    // Once DeinitInstance has taken the instance, the handle is already null and this deletes
    // nothing; after an earlier exception it still holds the instance.
    delete static_cast<MotAlgo*>(LoadHandle(algoPtr));
    StoreHandle(algoPtr, nullptr);
}

MotResultCode InitInstance(void** algoPtr, MotInitParam* param)
{
    const char* const kFunc = "MotAlgoInit";
    ScopeTimer timer(kTag, TIME_UNIT_MS, false);
    timer.Start("MotAlgoInit");
    TraceSection trace("MotAlgoInit");

    // nothrow covers only the memory of the object itself, which gives RC_NullPointer below. An
    // exception from the constructor goes to CatchAll and becomes RC_InitFailed.
    std::unique_ptr<MotAlgo> algo(new (std::nothrow) MotAlgo());
    if (!algo) {
        VRL_LOGE("new handle failed!", 65);
        return RC_NullPointer;
    }
    MotResultCode ret = RC_Error;
    try {
        ret = algo->MotInit(param);
    } catch (...) {
        // Unwinding deletes the instance, so an address MotInit may already have stored would
        // dangle. The bare rethrow keeps the original exception for CatchAll to log.
        param->reservedArea = nullptr;
        throw;
    }
    if (ret != RC_OK) {
        VRL_LOGE("algo Init failed! ret = %s", 71, GetResultCodeName(ret));
        algo.reset();
        // The reserved area died with the instance; leave no pointer to it.
        param->reservedArea = nullptr;
        return RC_InitFailed;
    }
    // The handle is published only after MotInit succeeded; until then it stays at the null Init
    // stored, and algo frees the instance on an early return.
    StoreHandle(algoPtr, algo.release());
    trace.End();
    timer.Stop();
    return RC_OK;
}

MotResultCode CheckProcessParam(const MotProcessParam* param)
{
    const char* const kFunc = "CheckProcessParam";
    if (param->ibuf == nullptr || param->objects == nullptr) {
        // Either pointer can lead here, so a non-null ibuf in this message means that objects was
        // the null one.
        VRL_LOGE("ibuf = %p", 31, static_cast<void*>(param->ibuf));
        return RC_NullPointer;
    }
    return RC_OK;
}

MotResultCode ProcessFrame(MotAlgo* algo, MotProcessParam* param)
{
    const char* const kFunc = "MotAlgoProcess";
    ScopeTimer timer(kTag, TIME_UNIT_MS, false);
    timer.Start("MotAlgoProcess");
    TraceSection trace("MotAlgoProcess");

    MotResultCode ret = CheckProcessParam(param);
    if (ret != RC_OK) {
        VRL_LOGE("CheckInit Failed! ret = %s", 100, GetResultCodeName(ret));
        return RC_InvalidArgument;
    }
    // The specific failure code reaches only the log; the host gets RC_InvalidArgument for each of
    // them.
    ret = algo->MotProcess(param);
    if (ret != RC_OK) {
        VRL_LOGE("CheckInit Failed! ret = %s", 112, GetResultCodeName(ret));
        return RC_InvalidArgument;
    }
    trace.End();
    timer.Stop();
    return RC_OK;
}

MotResultCode ResetInstance(MotAlgo* algo)
{
    const char* const kFunc = "MotAlgoReset";
    ScopeTimer timer(kTag, TIME_UNIT_MS, false);
    timer.Start("MotAlgoReset");
    TraceSection trace("MotAlgoReset");
    if (algo->MotReset() != RC_OK) {
        VRL_LOGE("Reset failed", 136);
        return RC_InvalidArgument;
    }
    trace.End();
    timer.Stop();
    return RC_OK;
}

void DeinitInstance(void** algoPtr)
{
    const char* const kFunc = "MotAlgoDeinit";
    ScopeTimer timer(kTag, TIME_UNIT_MS, false);
    timer.Start("MotAlgoDeinit");
    TraceSection trace("MotAlgoDeinit");
    std::unique_ptr<MotAlgo> algo(static_cast<MotAlgo*>(LoadHandle(algoPtr)));
    // Nulled before MotDeinit runs, so that the cleanup in MotAlgoDeinit can't delete the instance
    // a second time.
    StoreHandle(algoPtr, nullptr);
    // A failed deinit, even by an exception, still releases the instance.
    CatchAll(
        kFunc,
        [&] {
            const MotResultCode ret = algo->MotDeinit();
            if (ret != RC_OK) {
                VRL_LOGE("algo Process failed! ret = %s", 161, GetResultCodeName(ret));
            }
        },
        [] {});
    // Deleting here, not at scope exit, keeps the destructor's work inside the trace section and
    // the timed span.
    algo.reset();
    trace.End();
    timer.Stop();
}

// The exported functions' bodies, each run through CatchAll.
MotResultCode Init(void** algoPtr, MotInitParam* param, uint64_t sizeofParam)
{
    const char* const kFunc = "MotAlgoInit";
    VRL_LOGD("enter", 39);
    // Tested before the handle is nulled: a bypassed call returns RC_OK with *algoPtr as the host
    // left it.
    if (Bypassed(kFunc, 41)) return RC_OK;
    // Done before the other checks, so a call refused for its param or size also leaves a null
    // handle.
    if (algoPtr != nullptr) StoreHandle(algoPtr, nullptr);
    if (algoPtr == nullptr || param == nullptr || sizeofParam != sizeof(MotInitParam)) {
        // The casts match %d, but the check compares all 64 bits: a size of 2^32 + 64 is refused
        // although it would print as 64.
        VRL_LOGE(
            "algoPtr = %p, param = %p, sizeofParam = %d, "
            "sizeof(MotInitParam) = %d",
            50, static_cast<void*>(algoPtr), static_cast<void*>(param),
            static_cast<int>(sizeofParam), static_cast<int>(sizeof(MotInitParam)));
        return RC_InvalidArgument;
    }
    CBaseAlgo::ShowVersion();
    return InitInstance(algoPtr, param);
}

MotResultCode Process(void* algo, MotProcessParam* param, uint64_t sizeofParam)
{
    const char* const kFunc = "MotAlgoProcess";
    if (Bypassed(kFunc, 85)) return RC_OK;
    // The record is not dereferenced until its size matches, so a host built with another layout
    // gets an error instead of misread fields.
    if (algo == nullptr || param == nullptr || sizeofParam != sizeof(MotProcessParam)) {
        VRL_LOGE(
            "algo = %p, param = %p, sizeofParam = %d, "
            "sizeof(MotProcessParam) = %d",
            93, algo, static_cast<void*>(param), static_cast<int>(sizeofParam),
            static_cast<int>(sizeof(MotProcessParam)));
        return RC_InvalidArgument;
    }
    return ProcessFrame(static_cast<MotAlgo*>(algo), param);
}

MotResultCode Reset(void* algo)
{
    const char* const kFunc = "MotAlgoReset";
    if (Bypassed(kFunc, 123)) return RC_OK;
    VRL_LOGD("enter", 126);
    if (algo == nullptr) {
        VRL_LOGE("algo is nullptr", 128);
        // This equals none of the RC_ codes, so the host can tell a null handle from a failed
        // reset.
        return -1;
    }
    return ResetInstance(static_cast<MotAlgo*>(algo));
}

void Deinit(void** algo)
{
    const char* const kFunc = "MotAlgoDeinit";
    VRL_LOGD("enter", 146);
    if (Bypassed(kFunc, 148)) return;
    // The order matters: LoadHandle reads through algo. A second Deinit on the same variable ends
    // here, since the first nulled it.
    if (algo == nullptr || LoadHandle(algo) == nullptr) {
        VRL_LOGE("algo is nullptr", 153);
        return;
    }
    DeinitInstance(algo);
}

}  // namespace

extern "C" VEDUZ_EXPORT MotResultCode MotAlgoInit(void** algoPtr, MotInitParam* param,
                                                  uint64_t sizeofParam)
{
    return CatchAll(
        "MotAlgoInit", [&] { return Init(algoPtr, param, sizeofParam); },
        [] { return RC_InitFailed; });
}

extern "C" VEDUZ_EXPORT MotResultCode MotAlgoProcess(void* algo, MotProcessParam* param,
                                                     uint64_t sizeofParam)
{
    return CatchAll(
        "MotAlgoProcess", [&] { return Process(algo, param, sizeofParam); },
        [] { return RC_InvalidArgument; });
}

extern "C" VEDUZ_EXPORT MotResultCode MotAlgoReset(void* algo)
{
    return CatchAll(
        "MotAlgoReset", [&] { return Reset(algo); }, [] { return RC_InvalidArgument; });
}

extern "C" VEDUZ_EXPORT void MotAlgoDeinit(void** algo)
{
    // The one call whose failure handler also cleans up; with no result code to return, the host
    // sees only the nulled handle.
    CatchAll(
        "MotAlgoDeinit", [&] { Deinit(algo); }, [&] { ReleaseLeftInstance(algo); });
}

extern "C" VEDUZ_EXPORT const char* GetVersion(void)
{
    return veduz::kProjectVersion;
}

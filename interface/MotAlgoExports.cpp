// The exported functions of libVeDuz.so: argument checks, the bypass switch,
// the timing scope and trace section, and the result codes the host sees.
// No C++ exception leaves any of them.
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "diag/DebugProperties.h"
#include "diag/Logger.h"
#include "algo/MotAlgo.h"
#include "MotAlgoInterface.h"
#include "interface/ResultCodeName.h"
#include "diag/ScopeTimer.h"
#include "diag/Trace.h"
#include "algo/Version.h"

namespace {

constexpr const char* kTag = "MOTInterface";

// Ends a trace section on every way out of a call once it was begun.
class TraceSection {
public:
    explicit TraceSection(const char* name) { TraceBegin(name); }
    ~TraceSection() { End(); }
    TraceSection(const TraceSection&) = delete;
    TraceSection& operator=(const TraceSection&) = delete;
    void End()
    {
        if (open) TraceEnd();
        open = false;
    }

private:
    bool open = true;
};

bool Bypassed(const char* function, int line)
{
    if (!GetProperty(kMotAlgoBypassProperty.c_str())) return false;
    VRL::LogDebug(kTag, "[%-13.13s, %3d] property = %s has set", function, line,
                  kMotAlgoBypassProperty.c_str());
    return true;
}

void LogException(const char* function, const std::exception* e)
{
    VRL::LogError(kTag, "[%-13.13s, %3d] exception: %s", function, 900,
                  e != nullptr ? e->what() : "unknown");
}

// The handle may sit at any address the host chose.
void StoreHandle(void** algoPtr, void* value)
{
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
    delete static_cast<MotAlgo*>(LoadHandle(algoPtr));
    StoreHandle(algoPtr, nullptr);
}

MotResultCode InitInstance(void** algoPtr, MotInitParam* param)
{
    ScopeTimer timer(kTag, TIME_UNIT_MS, false);
    timer.Start("MotAlgoInit");
    TraceSection trace("MotAlgoInit");

    std::unique_ptr<MotAlgo> algo(new (std::nothrow) MotAlgo());
    if (!algo) {
        VRL::LogError(kTag, "[%-13.13s, %3d] new handle failed!", "MotAlgoInit", 65);
        return RC_NullPointer;
    }
    MotResultCode ret = RC_Error;
    try {
        ret = algo->MotInit(param);
    } catch (...) {
        param->reservedArea = nullptr;
        throw;
    }
    if (ret != RC_OK) {
        VRL::LogError(kTag, "[%-13.13s, %3d] algo Init failed! ret = %s", "MotAlgoInit", 71,
                      GetResultCodeName(ret));
        algo.reset();
        // The reserved area died with the instance; leave no pointer to it.
        param->reservedArea = nullptr;
        return RC_InitFailed;
    }
    StoreHandle(algoPtr, algo.release());
    trace.End();
    timer.Stop();
    return RC_OK;
}

MotResultCode CheckProcessParam(const MotProcessParam* param)
{
    if (param->ibuf == nullptr || param->objects == nullptr) {
        VRL::LogError(kTag, "[%-13.13s, %3d] ibuf = %p", "CheckProcessParam", 31,
                      static_cast<void*>(param->ibuf));
        return RC_NullPointer;
    }
    return RC_OK;
}

MotResultCode ProcessFrame(MotAlgo* algo, MotProcessParam* param)
{
    ScopeTimer timer(kTag, TIME_UNIT_MS, false);
    timer.Start("MotAlgoProcess");
    TraceSection trace("MotAlgoProcess");

    MotResultCode ret = CheckProcessParam(param);
    if (ret != RC_OK) {
        VRL::LogError(kTag, "[%-13.13s, %3d] CheckInit Failed! ret = %s", "MotAlgoProcess", 100,
                      GetResultCodeName(ret));
        return RC_InvalidArgument;
    }
    ret = algo->MotProcess(param);
    if (ret != RC_OK) {
        VRL::LogError(kTag, "[%-13.13s, %3d] CheckInit Failed! ret = %s", "MotAlgoProcess", 112,
                      GetResultCodeName(ret));
        return RC_InvalidArgument;
    }
    trace.End();
    timer.Stop();
    return RC_OK;
}

MotResultCode ResetInstance(MotAlgo* algo)
{
    ScopeTimer timer(kTag, TIME_UNIT_MS, false);
    timer.Start("MotAlgoReset");
    TraceSection trace("MotAlgoReset");
    if (algo->MotReset() != RC_OK) {
        VRL::LogError(kTag, "[%-13.13s, %3d] Reset failed", "MotAlgoReset", 136);
        return RC_InvalidArgument;
    }
    trace.End();
    timer.Stop();
    return RC_OK;
}

void DeinitInstance(void** algoPtr)
{
    ScopeTimer timer(kTag, TIME_UNIT_MS, false);
    timer.Start("MotAlgoDeinit");
    TraceSection trace("MotAlgoDeinit");
    std::unique_ptr<MotAlgo> algo(static_cast<MotAlgo*>(LoadHandle(algoPtr)));
    StoreHandle(algoPtr, nullptr);
    try {
        const MotResultCode ret = algo->MotDeinit();
        if (ret != RC_OK) {
            VRL::LogError(kTag, "[%-13.13s, %3d] algo Process failed! ret = %s", "MotAlgoDeinit",
                          161, GetResultCodeName(ret));
        }
    } catch (const std::exception& e) {
        LogException("MotAlgoDeinit", &e);
    } catch (...) {
        LogException("MotAlgoDeinit", nullptr);
    }
    algo.reset();
    trace.End();
    timer.Stop();
}

}  // namespace

extern "C" VEDUZ_EXPORT MotResultCode MotAlgoInit(void** algoPtr, MotInitParam* param,
                                                  uint64_t sizeofParam)
{
    try {
        VRL::LogDebug(kTag, "[%-13.13s, %3d] enter", "MotAlgoInit", 39);
        if (Bypassed("MotAlgoInit", 41)) return RC_OK;
        if (algoPtr != nullptr) StoreHandle(algoPtr, nullptr);
        if (algoPtr == nullptr || param == nullptr || sizeofParam != sizeof(MotInitParam)) {
            VRL::LogError(kTag,
                          "[%-13.13s, %3d] algoPtr = %p, param = %p, sizeofParam = %d, "
                          "sizeof(MotInitParam) = %d",
                          "MotAlgoInit", 50, static_cast<void*>(algoPtr),
                          static_cast<void*>(param), static_cast<int>(sizeofParam),
                          static_cast<int>(sizeof(MotInitParam)));
            return RC_InvalidArgument;
        }
        CBaseAlgo::ShowVersion();
        return InitInstance(algoPtr, param);
    } catch (const std::exception& e) {
        LogException("MotAlgoInit", &e);
    } catch (...) {
        LogException("MotAlgoInit", nullptr);
    }
    return RC_InitFailed;
}

extern "C" VEDUZ_EXPORT MotResultCode MotAlgoProcess(void* algo, MotProcessParam* param,
                                                     uint64_t sizeofParam)
{
    try {
        if (Bypassed("MotAlgoProcess", 85)) return RC_OK;
        if (algo == nullptr || param == nullptr || sizeofParam != sizeof(MotProcessParam)) {
            VRL::LogError(kTag,
                          "[%-13.13s, %3d] algo = %p, param = %p, sizeofParam = %d, "
                          "sizeof(MotProcessParam) = %d",
                          "MotAlgoProcess", 93, algo, static_cast<void*>(param),
                          static_cast<int>(sizeofParam),
                          static_cast<int>(sizeof(MotProcessParam)));
            return RC_InvalidArgument;
        }
        return ProcessFrame(static_cast<MotAlgo*>(algo), param);
    } catch (const std::exception& e) {
        LogException("MotAlgoProcess", &e);
    } catch (...) {
        LogException("MotAlgoProcess", nullptr);
    }
    return RC_InvalidArgument;
}

extern "C" VEDUZ_EXPORT MotResultCode MotAlgoReset(void* algo)
{
    try {
        if (Bypassed("MotAlgoReset", 123)) return RC_OK;
        VRL::LogDebug(kTag, "[%-13.13s, %3d] enter", "MotAlgoReset", 126);
        if (algo == nullptr) {
            VRL::LogError(kTag, "[%-13.13s, %3d] algo is nullptr", "MotAlgoReset", 128);
            return -1;
        }
        return ResetInstance(static_cast<MotAlgo*>(algo));
    } catch (const std::exception& e) {
        LogException("MotAlgoReset", &e);
    } catch (...) {
        LogException("MotAlgoReset", nullptr);
    }
    return RC_InvalidArgument;
}

extern "C" VEDUZ_EXPORT void MotAlgoDeinit(void** algo)
{
    try {
        VRL::LogDebug(kTag, "[%-13.13s, %3d] enter", "MotAlgoDeinit", 146);
        if (Bypassed("MotAlgoDeinit", 148)) return;
        if (algo == nullptr || LoadHandle(algo) == nullptr) {
            VRL::LogError(kTag, "[%-13.13s, %3d] algo is nullptr", "MotAlgoDeinit", 153);
            return;
        }
        DeinitInstance(algo);
    } catch (const std::exception& e) {
        LogException("MotAlgoDeinit", &e);
        ReleaseLeftInstance(algo);
    } catch (...) {
        LogException("MotAlgoDeinit", nullptr);
        ReleaseLeftInstance(algo);
    }
}

extern "C" VEDUZ_EXPORT const char* GetVersion(void)
{
    return veduz::kProjectVersion;
}

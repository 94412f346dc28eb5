// The exported functions of libVeDuz.so.
#include "MotAlgoInterface.h"

namespace {

constexpr const char* kProjectVersion = "MotAlgo Project V2023.1.3";

}  // namespace

extern "C" VEDUZ_EXPORT const char* GetVersion(void)
{
    return kProjectVersion;
}

/*
 * Turns a result code into a constant string by indexing a table with the code's distance from
 * 0x80000000, with RC_NG handled apart.
 */
#include "interface/ResultCodeName.h"

#include <cstdint>

namespace {

// Names of 0x80000000 ... 0x8000000E, in order; 0x8000000B has no code.
constexpr const char* kFailureNames[] = {
    "RC_Error",           "RC_NoImplementation", "RC_NullPointer", "RC_OutOfMemory",
    "RC_NoEntity",        "RC_NoInterface",      "RC_Busy",        "RC_InvalidArgument",
    "RC_IndexOutOfRange", "RC_OutOfTime",        "RC_Retry",       "unknow error code",
    "RC_OpenFailed",      "RC_RWFailed",         "RC_InitFailed",
};

}  // namespace

const char* GetResultCodeName(MotResultCode code)
{
    const uint32_t value = static_cast<uint32_t>(code);
    const uint32_t first = 0x80000000u;
    // The bound follows the table's size: 0x8000000E gives index 14, "RC_InitFailed", while
    // 0x8000000F gives 15 and falls through.
    if (value >= first && value - first < sizeof(kFailureNames) / sizeof(kFailureNames[0])) {
        return kFailureNames[value - first];
    }
    if (code == RC_NG) return "RC_NG";
    return "unknow error code";
}

/*
 * Turns system properties into on/off switches. ReadDebugSwitches looks up seven keys through
 * GetProperty, one by one and without caching, so a failed lookup leaves its own switch off and
 * does not affect the others.
 */
#include "diag/DebugProperties.h"

#include <strings.h>

#include "diag/Logger.h"
#include "diag/PlatformInterface.h"
#include "diag/SecureMemory.h"

const std::string kMotAlgoBypassProperty = "vendor.camera.vrl.MotAlgo.bypass";

namespace {

constexpr const char* kTag = "PropertyParse";
// Larger than any Android property value (91 characters and a NUL).
constexpr std::size_t kPropertyBufferSize = 256;
// Stops the build if the platform's limit outgrows the buffer, since the property call below is
// not told the buffer's size.
static_assert(kPropertyBufferSize >= VRL::kPropValueMax, "a property value must fit");

}  // namespace

DebugSwitches VRL::ReadDebugSwitches()
{
    DebugSwitches s;
    s.systraceEnable = GetProperty("vendor.camera.vrl.mot.systrace.enable");
    s.timeEnable = GetProperty("vendor.camera.vrl.mot.time.enable");
    s.debuglogEnable = GetProperty("vendor.camera.vrl.mot.debuglog.enable");
    s.logiDisable = GetProperty("vendor.camera.vrl.mot.logi.disable");
    s.memorydebugEnable = GetProperty("vendor.camera.vrl.mot.memorydebug.enable");
    s.dumpfileEnable = GetProperty("vendor.camera.vrl.mot.dumpfile.enable");
    s.acckernelversionshowEnable = GetProperty("vendor.camera.vrl.mot.acckernelversionshow.enable");
    return s;
}

bool GetProperty(const char* key)
{
    const char* const kFunc = "GetProperty";
    char value[kPropertyBufferSize];
    const int err = memset_s(value, sizeof(value), 0, sizeof(value));
    if (err != VRL::kMemOk) {
        VRL_LOGE("memset_s failed! err = %d", 26, err);
        return false;
    }
    if (key == nullptr) return false;
    // The call returns the value's length, so an unset or empty property gives 0 and counts as
    // off.
    if (__system_property_get(key, value) < 1) return false;
    // Guarantees a terminator for the string comparisons.
    value[sizeof(value) - 1] = '\0';
    // A prefix test: "1x" and "trueish" are on, "tru" is off.
    return strncasecmp(value, "1", 1) == 0 || strncasecmp(value, "true", 4) == 0;
}

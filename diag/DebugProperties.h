// Debug switches read from system properties: seven switches under
// "vendor.camera.vrl.mot.", read once per process on first use, and the
// bypass switch, read afresh on every exported call.
#pragma once

#include <string>

struct DebugSwitches {
    bool timeEnable = false;
    bool systraceEnable = false;
    bool debuglogEnable = false;
    bool logiDisable = false;
    bool memorydebugEnable = false;  // read and kept; nothing consults it
    bool dumpfileEnable = false;
    bool acckernelversionshowEnable = false;  // read and kept; nothing consults it
};

// Key of the bypass switch; note its prefix differs from the seven switches.
extern const std::string kMotAlgoBypassProperty;

// True when the property's value starts with "1" or, ignoring case, "true".
// Unset, empty or unreadable properties, and a null key, are off.
bool GetProperty(const char* key);

namespace VRL {

// The seven switches as the properties hold them now.
DebugSwitches ReadDebugSwitches();

}  // namespace VRL

// The process-wide switch record, filled on the first call (safe when two
// threads make it together); later property changes are not seen. Inline,
// because every log line of the library asks it.
inline const DebugSwitches& GetDebugSwitches()
{
    // Only level-E messages can be logged while filling, and those never
    // consult the switches, so the fill cannot recurse into itself.
    static const DebugSwitches switches = VRL::ReadDebugSwitches();
    return switches;
}

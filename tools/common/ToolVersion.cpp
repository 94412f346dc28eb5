/*
 * Takes the version text from the VEDUZ_TOOLS_VERSION macro at compile time.
 */
#include "common/ToolVersion.h"

namespace veduz_tools {

const char kToolsVersion[] = VEDUZ_TOOLS_VERSION;

}  // namespace veduz_tools

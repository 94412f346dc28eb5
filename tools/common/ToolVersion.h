// The tools' own version, the project's, for --version.
#pragma once

namespace veduz_tools {

extern const char kToolsVersion[];

}  // namespace veduz_tools

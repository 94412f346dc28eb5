// Version texts of the library.
#pragma once

namespace veduz {

// What GetVersion returns.
constexpr const char* kProjectVersion = "MotAlgo Project V2023.1.3";
// Tag printed first in the version banner.
constexpr const char* kVersionTag = "VeDuz V0.0.5";

}  // namespace veduz

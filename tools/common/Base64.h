// Base64 (RFC 4648, with padding), for files embedded in a page as data:
// URLs.
#pragma once

#include <string>

namespace veduz_tools {

std::string Base64(const std::string& bytes);

}  // namespace veduz_tools

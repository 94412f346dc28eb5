#include "SafeName.h"

namespace veduz_tools {

std::string SafeName(const std::string& raw)
{
    std::string name;
    for (char c : raw) {
        const unsigned char u = static_cast<unsigned char>(c);
        // u is unsigned because a plain char may be signed, and a UTF-8 byte would then compare
        // below 0x20.
        const bool unsafe = c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7f;
        name += unsafe ? '_' : c;
    }
    if (name.size() > kMaxSafeNameBytes) name.resize(kMaxSafeNameBytes);
    if (name.empty()) return "unnamed";
    // "." and ".." name directories, not files.
    if (name.find_first_not_of('.') == std::string::npos) name = "_" + name;
    return name;
}

}  // namespace veduz_tools

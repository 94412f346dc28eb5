#include "common/SafeName.h"

#include <algorithm>

namespace veduz_tools {

std::string SafeName(const std::string& raw)
{
    std::string name;
    for (char c : raw) {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool unsafe = c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7f;
        name += unsafe ? '_' : c;
    }
    if (name.size() > kMaxSafeNameBytes) name.resize(kMaxSafeNameBytes);
    if (name.empty()) return "unnamed";
    // "." and ".." name directories, not files.
    if (name.find_first_not_of('.') == std::string::npos) name = "_" + name;
    return name;
}

namespace {

// Length of the UTF-8 character starting at text[at], or 0 when the bytes
// there are no well-formed character.
std::size_t Utf8Length(const std::string& text, std::size_t at)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
    }
    return length;
}

}  // namespace

std::string PrintableText(const std::string& raw, std::size_t maxBytes)
{
    std::string text;
    for (std::size_t at = 0; at < raw.size();) {
        const unsigned char c = static_cast<unsigned char>(raw[at]);
        const std::size_t length = c < 0x80 ? 1 : Utf8Length(raw, at);
        if (text.size() + std::max<std::size_t>(length, 1) > maxBytes) return text + "...";
        if (length == 0 || c < 0x20 || c == 0x7f) {
            text += '?';
            at += std::max<std::size_t>(length, 1);
            continue;
        }
        text.append(raw, at, length);
        at += length;
    }
    return text;
}

}  // namespace veduz_tools

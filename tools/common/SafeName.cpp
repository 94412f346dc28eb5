/*
 * Cleans text from input byte by byte. SafeName replaces single bytes and does not check the
 * encoding, while PrintableText steps through whole characters and relies on Utf8Length both to
 * validate each one and to say how far to advance.
 */
#include "common/SafeName.h"

#include <algorithm>

namespace veduz_tools {

std::string SafeName(const std::string& raw)
{
    std::string name;
    for (char c : raw) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters.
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

std::size_t Utf8Length(const std::string& text, std::size_t at)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    // The range of the second byte, narrower after E0, ED, F0 and F4: no
    // overlong form, no surrogate, nothing beyond U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    // Checked before any later byte is read, so a character cut off by the end of the text counts
    // as malformed.
    if (length == 0 || at + length > text.size()) return 0;
    const unsigned char second = static_cast<unsigned char>(text[at + 1]);
    if (second < low || second > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
    }
    return length;
}

std::string PrintableText(const std::string& raw, std::size_t maxBytes)
{
    std::string text;
    for (std::size_t at = 0; at < raw.size();) {
        const unsigned char c = static_cast<unsigned char>(raw[at]);
        const std::size_t length = Utf8Length(raw, at);
        // The limit covers the text before the dots, so a cut result can be up to three bytes
        // longer than maxBytes.
        if (text.size() + std::max<std::size_t>(length, 1) > maxBytes) return text + "...";
        if (length == 0 || c < 0x20 || c == 0x7f) {
            text += '?';
            // A malformed byte is skipped alone and decoding resumes at the next one: 61 FF 62
            // becomes "a?b".
            at += std::max<std::size_t>(length, 1);
            continue;
        }
        text.append(raw, at, length);
        at += length;
    }
    return text;
}

}  // namespace veduz_tools

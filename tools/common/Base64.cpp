#include "common/Base64.h"

namespace veduz_tools {

std::string Base64(const std::string& bytes)
{
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t k = 0;
    for (; k + 2 < bytes.size(); k += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[k]) << 16 |
                           static_cast<unsigned char>(bytes[k + 1]) << 8 |
                           static_cast<unsigned char>(bytes[k + 2]);
        text += kDigits[v >> 18];
        text += kDigits[(v >> 12) & 63];
        text += kDigits[(v >> 6) & 63];
        text += kDigits[v & 63];
    }
    const std::size_t left = bytes.size() - k;
    if (left == 0) return text;
    unsigned v = static_cast<unsigned char>(bytes[k]) << 16;
    if (left == 2) v |= static_cast<unsigned char>(bytes[k + 1]) << 8;
    text += kDigits[v >> 18];
    text += kDigits[(v >> 12) & 63];
    text += left == 2 ? kDigits[(v >> 6) & 63] : '=';
    text += '=';
    return text;
}

}  // namespace veduz_tools

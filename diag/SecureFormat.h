// Bounds-checked printf-style formatting into a buffer whose capacity is
// given beside the most characters to write. Same family as memcpy_s and
// memset_s: it reports -1 instead of overrunning, and never aborts.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace VRL {

// Largest destination capacity accepted (2^31 - 1 bytes).
constexpr std::size_t kSecureFormatMaxDest = 0x7FFFFFFF;
// Most characters to write that is accepted (2^31 - 2).
constexpr std::size_t kSecureFormatMaxCount = 0x7FFFFFFE;

}  // namespace VRL

// Formats into dest (capacity destMax), writing at most count characters and
// a NUL. Returns the number of characters written (without the NUL), or -1:
// - a null dest or format, destMax 0 or above kSecureFormatMaxDest, or count
//   above kSecureFormatMaxCount: dest[0] becomes NUL when dest is usable;
// - a format error ("%n", "%a", an unknown conversion, a width or precision
//   beyond its limit, a format ending inside a conversion, a wide character
//   without a multibyte form): dest becomes empty;
// - text longer than fits: with destMax > count the first count characters
//   and a NUL stay, otherwise dest becomes empty.
// Conversions: d i o u x X p c C s S e E f F g G with the flags "-+ #0",
// width and precision (digits or "*") and the size prefixes hh h l ll L q j
// z Z t w I I32 I64 N. A null string prints "(null)", a null pointer "(nil)";
// integer precision is capped at 512 digits.
int vsnprintf_count_s(char* dest, std::size_t destMax, std::size_t count, const char* format,
                      va_list args);

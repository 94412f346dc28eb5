/*
 * Formats printf-style text into a bounded buffer with an own parser. The entry point checks its
 * arguments and picks the limit, RunEngine copies the va_list, and Walk runs a state machine that
 * fills a ConversionSpec and lets Convert write through BoundedOutput. Integers, pointers,
 * characters and strings are formatted here; floating values go through the C library.
 * BoundedOutput keeps count of what fitted, while a bad format ends the walk and empties the
 * buffer. Arguments are read from one shared list, so they must be consumed strictly in format
 * order.
 */
#include "diag/SecureFormat.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <type_traits>

namespace {

// A width or precision in digits may not exceed this before its next digit.
constexpr int kDigitValueLimit = 21474836;
// INT_MIN has no positive counterpart in int, so the bound also keeps the negation in
// TakeStarWidth from overflowing.
constexpr int kStarWidthMin = -214748360;
constexpr int kStarPrecisionMax = 214748360;
// Larger integer precisions are lowered to this value, not rejected: "%.600d" writes 512 digits.
constexpr int kIntegerPrecisionMax = 512;
// A floating conversion with a larger precision writes nothing.
constexpr int kDoublePrecisionMax = 214748011;
constexpr int kLongDoublePrecisionMax = 214743388;
// Scratch bytes of a floating conversion beyond its precision.
constexpr std::size_t kDoubleScratchExtra = 351;
constexpr std::size_t kLongDoubleScratchExtra = 4974;
constexpr std::size_t kLocalScratchSize = 512;
// Digits of a 64-bit value in octal, the longest form.
constexpr std::size_t kMaxDigits = 22;

// DidNotFit leaves a terminated, shortened text in the buffer, FormatError an empty one. The entry
// point relies on the difference when it decides what the caller gets to see.
enum class Outcome { Written, DidNotFit, FormatError };

struct EngineResult {
    Outcome outcome;
    std::size_t length;
};

// Keeps at most size - 1 characters of the text and notes when more came.
class BoundedOutput {
public:
    // One byte is set aside for the NUL. A size of 0 would wrap room to a huge value, so callers
    // must pass at least 1.
    BoundedOutput(char* dest, std::size_t size) : buffer(dest), room(size - 1) {}

    void Put(const char* text, std::size_t n)
    {
        const std::size_t take = Take(n);
        if (take > 0) std::memcpy(buffer + used, text, take);
        used += take;
    }

    void Repeat(char c, std::size_t n)
    {
        const std::size_t take = Take(n);
        if (take > 0) std::memset(buffer + used, c, take);
        used += take;
    }

    EngineResult Finish()
    {
        buffer[used] = '\0';
        return {cut ? Outcome::DidNotFit : Outcome::Written, used};
    }

    // Text already written by earlier conversions is given up too: after a format error the buffer
    // reads as an empty string.
    EngineResult Fail()
    {
        buffer[0] = '\0';
        return {Outcome::FormatError, 0};
    }

private:
    // Returns how many of n characters still fit. used never exceeds room, so the subtraction
    // cannot wrap. Once a piece is cut the buffer is full, so no later piece can slip in behind
    // the gap and the result is a true prefix of the whole text. With room 4, Put of "abc" and
    // then "def" leaves "abcd" and sets cut.
    std::size_t Take(std::size_t n)
    {
        const std::size_t free = room - used;
        if (n <= free) return n;
        cut = true;
        return free;
    }

    char* buffer;
    std::size_t room;
    std::size_t used = 0;
    bool cut = false;
};

// A va_list that helpers can consume from and hand back.
struct ArgList {
    // On some ABIs va_list is an array type, which turns into a pointer when passed as a
    // parameter. Wrapped in a struct it can be passed by reference everywhere, and the helpers
    // share one read position.
    va_list ap;
};

enum class SizePrefix {
    None,
    Char,        // hh
    Short,       // h
    Long,        // l
    LongLong,    // ll
    LongDouble,  // L, q: long double, or 64-bit for integers
    IntMax,      // j
    Size,        // z, Z
    PtrDiff,     // t
    Wide,        // w
    Pointer,     // I
    Int32,       // I32
    Int64,       // I64
};

enum class Source { None, Digits, Star };

// What has been parsed between "%" and the conversion character. Walk resets it at every "%", so
// nothing carries over to the next conversion. The two Source fields remember whether digits or
// "*" gave the number, because mixing both is a format error.
struct ConversionSpec {
    bool left = false;
    bool plus = false;
    bool blank = false;
    bool alternate = false;
    bool zero = false;
    int width = 0;
    Source widthSource = Source::None;
    int precision = -1;  // -1: none given
    Source precisionSource = Source::None;
    SizePrefix size = SizePrefix::None;
    char lastSizeChar = '\0';
};

enum class State { Normal, Percent, Flag, Width, Dot, Precision, Size, Type, Invalid };

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool SetFlag(ConversionSpec& spec, char c)
{
    switch (c) {
        case '-':
            spec.left = true;
            return true;
        case '+':
            spec.plus = true;
            return true;
        case ' ':
            spec.blank = true;
            return true;
        case '#':
            spec.alternate = true;
            return true;
        case '0':
            spec.zero = true;
            return true;
        default:
            return false;
    }
}

// Tests before multiplying, so the int cannot overflow: 21474836 still takes a 9 and becomes
// 214748369, but a further digit is refused and makes the format invalid.
bool AddDigit(int& value, char c)
{
    if (value > kDigitValueLimit) return false;
    value = value * 10 + (c - '0');
    return true;
}

bool TakeStarWidth(ConversionSpec& spec, ArgList& args)
{
    const int width = va_arg(args.ap, int);
    spec.widthSource = Source::Star;
    if (width < kStarWidthMin) return false;
    // A negative width argument means the "-" flag plus its absolute value: "%*d" with -6 and 42
    // writes "42" and four blanks.
    if (width < 0) {
        spec.left = true;
        spec.width = -width;
    } else {
        spec.width = width;
    }
    return true;
}

bool TakeStarPrecision(ConversionSpec& spec, ArgList& args)
{
    const int precision = va_arg(args.ap, int);
    spec.precisionSource = Source::Star;
    if (precision > kStarPrecisionMax) return false;
    // A negative precision argument counts as none given, so "%.*d" with -5 behaves like "%d".
    spec.precision = precision < 0 ? -1 : precision;
    return true;
}

enum class SizeStep { Taken, NotSize, LiteralI, Invalid };

bool IsIntegerConversion(char c)
{
    // strchr also finds the terminating NUL of the set, so without the first test the end of the
    // format would pass as a conversion.
    return c != '\0' && std::strchr("diouxX", c) != nullptr;
}

// Accepts one prefix per conversion; a second one, as in "%lzd", is invalid. The doubled forms
// "hh" and "ll" are handled by TakeSize before it gets here.
SizeStep SetSize(ConversionSpec& spec, SizePrefix size)
{
    if (spec.size != SizePrefix::None) return SizeStep::Invalid;
    spec.size = size;
    return SizeStep::Taken;
}

// Takes one size prefix at p and advances p past it.
SizeStep TakeSize(ConversionSpec& spec, const char*& p)
{
    const char c = *p;
    SizeStep step = SizeStep::Taken;
    switch (c) {
        case 'h':
            // Only two adjacent "h" combine. A third finds Char instead of Short, goes to SetSize
            // and is refused; "l" works the same way.
            if (spec.size == SizePrefix::Short && spec.lastSizeChar == 'h')
                spec.size = SizePrefix::Char;
            else
                step = SetSize(spec, SizePrefix::Short);
            break;
        case 'l':
            if (spec.size == SizePrefix::Long && spec.lastSizeChar == 'l')
                spec.size = SizePrefix::LongLong;
            else
                step = SetSize(spec, SizePrefix::Long);
            break;
        case 'L':
        case 'q':
            step = SetSize(spec, SizePrefix::LongDouble);
            break;
        case 'j':
            step = SetSize(spec, SizePrefix::IntMax);
            break;
        case 'z':
        case 'Z':
            step = SetSize(spec, SizePrefix::Size);
            break;
        case 't':
            step = SetSize(spec, SizePrefix::PtrDiff);
            break;
        case 'w':
            step = SetSize(spec, SizePrefix::Wide);
            break;
        // Accepted and skipped without choosing a size. It still becomes lastSizeChar, so "hNh"
        // does not count as "hh" and is invalid.
        case 'N':
            break;
        case 'I':
            // The tests stop at the first mismatch, so a format that ends right after "I" is not
            // read beyond its NUL.
            if (p[1] == '3' && p[2] == '2') {
                // Skips two of the three characters; the common increment at the end skips the
                // third.
                p += 2;
                step = SetSize(spec, SizePrefix::Int32);
            } else if (p[1] == '6' && p[2] == '4') {
                p += 2;
                step = SetSize(spec, SizePrefix::Int64);
            } else if (IsIntegerConversion(p[1])) {
                step = SetSize(spec, SizePrefix::Pointer);
            } else {
                // No integer conversion follows, so the "I" is ordinary text. Walk writes it and
                // drops the flags and width parsed so far: "%5I!" gives "I!".
                step = SizeStep::LiteralI;
            }
            break;
        default:
            return SizeStep::NotSize;
    }
    spec.lastSizeChar = c;
    ++p;
    return step;
}

// Unsigned argument of the size the prefix names.
std::uintmax_t ReadUnsigned(SizePrefix size, ArgList& args)
{
    switch (size) {
        case SizePrefix::Char:
            // Narrow arguments arrive promoted to int, so they must be read as int-sized and then
            // cut down: 300 with "%hhu" prints 44.
            return static_cast<unsigned char>(va_arg(args.ap, unsigned int));
        case SizePrefix::Short:
            return static_cast<unsigned short>(va_arg(args.ap, unsigned int));
        case SizePrefix::Long:
            return va_arg(args.ap, unsigned long);
        case SizePrefix::LongLong:
        case SizePrefix::LongDouble:
            return va_arg(args.ap, unsigned long long);
        case SizePrefix::IntMax:
            return va_arg(args.ap, std::uintmax_t);
        case SizePrefix::Size:
            return va_arg(args.ap, std::size_t);
        case SizePrefix::PtrDiff:
            return va_arg(args.ap, std::make_unsigned_t<std::ptrdiff_t>);
        case SizePrefix::Pointer:
            return va_arg(args.ap, std::uintptr_t);
        case SizePrefix::Int32:
            return va_arg(args.ap, std::uint32_t);
        case SizePrefix::Int64:
            return va_arg(args.ap, std::uint64_t);
        // Also serves Wide, which has no meaning for integers: "%wu" reads a plain unsigned int.
        default:
            return va_arg(args.ap, unsigned int);
    }
}

// Signed argument of the size the prefix names.
std::intmax_t ReadSigned(SizePrefix size, ArgList& args)
{
    switch (size) {
        case SizePrefix::Char:
            // The cast restores the sign of the narrow type: 200 with "%hhd" prints -56.
            return static_cast<signed char>(va_arg(args.ap, int));
        case SizePrefix::Short:
            return static_cast<short>(va_arg(args.ap, int));
        case SizePrefix::Long:
            return va_arg(args.ap, long);
        case SizePrefix::LongLong:
        case SizePrefix::LongDouble:
            return va_arg(args.ap, long long);
        case SizePrefix::IntMax:
            return va_arg(args.ap, std::intmax_t);
        case SizePrefix::Size:
            return va_arg(args.ap, std::make_signed_t<std::size_t>);
        case SizePrefix::PtrDiff:
            return va_arg(args.ap, std::ptrdiff_t);
        case SizePrefix::Pointer:
            return va_arg(args.ap, std::intptr_t);
        case SizePrefix::Int32:
            return va_arg(args.ap, std::int32_t);
        case SizePrefix::Int64:
            return va_arg(args.ap, std::int64_t);
        default:
            return va_arg(args.ap, int);
    }
}

// Digits of value in base 8, 10 or 16, right-aligned in digits; returns the
// index of the first digit.
std::size_t ToDigits(std::uintmax_t value, unsigned base, bool upper, char (&digits)[kMaxDigits])
{
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::size_t first = kMaxDigits;
    // Runs at least once, so 0 yields the digit "0". For 255 in base 16 it fills the last two
    // places and returns 20.
    do {
        digits[--first] = set[value % base];
        value /= base;
    } while (value != 0);
    return first;
}

std::size_t PaddingFor(const ConversionSpec& spec, std::size_t length)
{
    const auto width = static_cast<std::size_t>(spec.width);
    // Compared before subtracting because both are unsigned; text longer than the width gets no
    // padding and is not cut.
    return width > length ? width - length : 0;
}

// Text padded with blanks to the width, on the side the "-" flag gives.
void WriteText(BoundedOutput& out, const ConversionSpec& spec, const char* text, std::size_t n)
{
    const std::size_t pad = PaddingFor(spec, n);
    if (!spec.left) out.Repeat(' ', pad);
    out.Put(text, n);
    if (spec.left) out.Repeat(' ', pad);
}

struct NumberText {
    const char* prefix;  // sign or "0x"
    std::size_t prefixLength;
    std::size_t zeros;  // leading zeros the precision asks for
    const char* digits;
    std::size_t digitCount;
};

// Blanks, prefix, zeros, digits, blanks; with zeroPad the width is filled
// with zeros after the prefix instead of blanks.
void WriteNumber(BoundedOutput& out, const ConversionSpec& spec, const NumberText& number,
                 bool zeroPad)
{
    std::size_t zeros = number.zeros;
    std::size_t pad = PaddingFor(spec, number.prefixLength + zeros + number.digitCount);
    // Turning the padding into zeros keeps them behind the sign: -42 with "%05d" has length 3 and
    // pad 2, giving "-0042". With "%8.5d" the precision asks for 3 zeros and the remaining 2
    // places are blanks: "  -00042".
    if (zeroPad) {
        zeros += pad;
        pad = 0;
    }
    if (!spec.left) out.Repeat(' ', pad);
    out.Put(number.prefix, number.prefixLength);
    out.Repeat('0', zeros);
    out.Put(number.digits, number.digitCount);
    if (spec.left) out.Repeat(' ', pad);
}

void FormatInteger(BoundedOutput& out, const ConversionSpec& spec, char conversion, ArgList& args)
{
    const bool isSigned = conversion == 'd' || conversion == 'i';
    std::uintmax_t magnitude = 0;
    const char* sign = "";
    if (isSigned) {
        const std::intmax_t value = ReadSigned(spec.size, args);
        // Negated as an unsigned value, because the smallest intmax_t has no positive counterpart
        // and negating it as signed would overflow.
        magnitude =
            value < 0 ? 0 - static_cast<std::uintmax_t>(value) : static_cast<std::uintmax_t>(value);
        if (value < 0)
            sign = "-";
        else if (spec.plus)
            sign = "+";
        else if (spec.blank)
            sign = " ";
    } else {
        magnitude = ReadUnsigned(spec.size, args);
    }
    const unsigned base = conversion == 'o'                          ? 8
                          : (conversion == 'x' || conversion == 'X') ? 16
                                                                     : 10;
    char digits[kMaxDigits];
    std::size_t first = ToDigits(magnitude, base, conversion == 'X', digits);
    // Without a precision at least one digit is written, which is the same as a precision of 1.
    const std::size_t precision =
        spec.precision < 0
            ? 1
            : static_cast<std::size_t>(std::min(spec.precision, kIntegerPrecisionMax));
    // An explicit precision of 0 prints the value 0 as no digits at all; sign and padding still
    // apply.
    if (magnitude == 0 && precision == 0) first = kMaxDigits;
    NumberText number{sign, std::strlen(sign), 0, digits + first, kMaxDigits - first};
    if (precision > number.digitCount) number.zeros = precision - number.digitCount;
    // "#" makes octal output start with a 0 unless it already does. 8 gives "010", while 0 stays
    // "0". Since "%#.0o" with 0 has no digits left, it gets its single "0" here. This must follow
    // the precision step, whose zeros already satisfy the rule.
    if (spec.alternate && conversion == 'o' && number.zeros == 0 &&
        (number.digitCount == 0 || number.digits[0] != '0')) {
        number.zeros = 1;
    }
    // Zero gets no "0x". The prefix overwrites the sign field, which is empty here because base 16
    // is unsigned.
    if (spec.alternate && base == 16 && magnitude != 0) {
        number.prefix = conversion == 'X' ? "0X" : "0x";
        number.prefixLength = 2;
    }
    // A "-" flag or an explicit precision switches zero filling off: "%05.2d" with 7 writes three
    // blanks and "07".
    WriteNumber(out, spec, number, spec.zero && !spec.left && spec.precision < 0);
}

void FormatPointer(BoundedOutput& out, const ConversionSpec& spec, ArgList& args)
{
    const void* value = va_arg(args.ap, void*);
    if (value == nullptr) {
        // Goes through WriteText, so a null pointer is padded with blanks even when the "0" flag
        // is given.
        WriteText(out, spec, "(nil)", 5);
        return;
    }
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(value));
    char digits[kMaxDigits];
    // Pointers are always lower case. With "%08p" the address 0x1f needs 4 characters, and the 4
    // filling zeros follow the prefix: "0x0000001f" is not reached, the text is "0x00001f".
    const std::size_t first = ToDigits(bits, 16, false, digits);
    const NumberText number{"0x", 2, 0, digits + first, kMaxDigits - first};
    WriteNumber(out, spec, number, spec.zero && !spec.left && spec.precision < 0);
}

// "C" and "S" are wide unless "h" or "hh" is given; "l" and "w" make any
// character or string conversion wide.
bool IsWideForm(const ConversionSpec& spec, char conversion)
{
    if (spec.size == SizePrefix::Long || spec.size == SizePrefix::Wide) return true;
    if (spec.size == SizePrefix::Short || spec.size == SizePrefix::Char) return false;
    return conversion == 'C' || conversion == 'S';
}

// Returns false when the wide character has no multibyte form.
bool FormatCharacter(BoundedOutput& out, const ConversionSpec& spec, bool wide, ArgList& args)
{
    if (!wide) {
        // A zero character is written and counted like any other, so the returned length can
        // exceed what strlen reports for the buffer. A precision has no effect on characters.
        const char c = static_cast<char>(static_cast<unsigned char>(va_arg(args.ap, int)));
        WriteText(out, spec, &c, 1);
        return true;
    }
    const auto wc = static_cast<wchar_t>(va_arg(args.ap, wint_t));
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    // The multibyte form depends on the C locale in force at the call. The width is then measured
    // against its bytes, not against one character.
    const std::size_t n = std::wcrtomb(bytes, wc, &state);
    if (n == static_cast<std::size_t>(-1)) return false;
    WriteText(out, spec, bytes, n);
    return true;
}

// With a precision it looks at no more than that many bytes, so "%.4s" may be given an array of 4
// characters without a NUL.
std::size_t LimitedLength(const char* s, int precision)
{
    if (precision < 0) return std::strlen(s);
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(precision) && s[n] != '\0') ++n;
    return n;
}

// Multibyte length of the first chars wide characters; false when one of
// them has no multibyte form. With out, the bytes are also written.
bool ConvertWide(const wchar_t* ws, std::size_t chars, std::size_t& bytes, BoundedOutput* out)
{
    std::mbstate_t state{};
    bytes = 0;
    for (std::size_t i = 0; i < chars; ++i) {
        char mb[MB_LEN_MAX];
        const std::size_t n = std::wcrtomb(mb, ws[i], &state);
        if (n == static_cast<std::size_t>(-1)) return false;
        if (out != nullptr) out->Put(mb, n);
        bytes += n;
    }
    return true;
}

// Returns false when a wide character has no multibyte form.
bool FormatString(BoundedOutput& out, const ConversionSpec& spec, bool wide, ArgList& args)
{
    const wchar_t* ws = nullptr;
    const char* s = nullptr;
    if (wide)
        ws = va_arg(args.ap, const wchar_t*);
    else
        s = va_arg(args.ap, const char*);
    // Reached by narrow strings and by null pointers of either kind. A null prints as "(null)",
    // which the precision shortens like any text: "%.3s" writes "(nu".
    if (ws == nullptr) {
        if (s == nullptr) s = "(null)";
        WriteText(out, spec, s, LimitedLength(s, spec.precision));
        return true;
    }
    // For wide strings the precision counts wide characters, whereas the width counts the bytes
    // they turn into.
    std::size_t chars = 0;
    while ((spec.precision < 0 || chars < static_cast<std::size_t>(spec.precision)) &&
           ws[chars] != L'\0') {
        ++chars;
    }
    std::size_t bytes = 0;
    // The first pass only measures, because right alignment needs the byte count before the text.
    // Three characters of two bytes each in a width of 8 get 2 blanks. It also finds an
    // unconvertible character before any of this string is written, so the second pass needs no
    // check.
    if (!ConvertWide(ws, chars, bytes, nullptr)) return false;
    const std::size_t pad = PaddingFor(spec, bytes);
    if (!spec.left) out.Repeat(' ', pad);
    ConvertWide(ws, chars, bytes, &out);
    if (spec.left) out.Repeat(' ', pad);
    return true;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// The text is built by BuildFloatingText from checked flags only.
int PrintScratch(char* scratch, std::size_t size, const char* text, ...)
{
    va_list ap;
    va_start(ap, text);
    const int n = std::vsnprintf(scratch, size, text, ap);
    va_end(ap);
    return n;
}
#pragma GCC diagnostic pop

// "%<flags>*.*<L><conversion>": width and precision always travel as
// arguments, and only "L" reaches the C library as a size prefix.
void BuildFloatingText(const ConversionSpec& spec, char conversion, bool longDouble,
                       char (&text)[16])
{
    // The longest text has "%", five flags, "*.*", "L" and the conversion: 11 characters and a
    // NUL, which fits the 16 bytes. A new flag or prefix must be counted in.
    std::size_t n = 0;
    text[n++] = '%';
    if (spec.left) text[n++] = '-';
    if (spec.plus) text[n++] = '+';
    if (spec.blank) text[n++] = ' ';
    if (spec.alternate) text[n++] = '#';
    if (spec.zero) text[n++] = '0';
    text[n++] = '*';
    text[n++] = '.';
    text[n++] = '*';
    if (longDouble) text[n++] = 'L';
    text[n++] = conversion;
    text[n] = '\0';
}

// Delegated to the C library through a scratch buffer; writes nothing when
// the precision is beyond its limit, the scratch cannot be allocated or the
// library fails. The argument is consumed in every case.
void FormatFloating(BoundedOutput& out, const ConversionSpec& spec, char conversion, ArgList& args)
{
    const bool longDouble = spec.size == SizePrefix::LongDouble;
    long double longValue = 0;
    double value = 0;
    if (longDouble)
        longValue = va_arg(args.ap, long double);
    else
        value = va_arg(args.ap, double);

    // Leaves the output unchanged but is no format error: Convert reports success and the walk
    // goes on behind the conversion.
    if (spec.precision > (longDouble ? kLongDoublePrecisionMax : kDoublePrecisionMax)) return;
    // Mirrors the C library's own rules, 6 digits by default and at least 1 for "g", but only to
    // size the scratch. The call below still receives the original precision, where a negative
    // value means none given.
    std::size_t digits = spec.precision < 0 ? 6 : static_cast<std::size_t>(spec.precision);
    if (digits == 0 && (conversion == 'g' || conversion == 'G')) digits = 1;
    std::size_t size = digits + (longDouble ? kLongDoubleScratchExtra : kDoubleScratchExtra);
    size = std::max(size, static_cast<std::size_t>(spec.width) + 2);

    char local[kLocalScratchSize];
    std::unique_ptr<char[]> heap;
    char* scratch = local;
    // Doubles use the stack up to a precision of 161 (161 + 351 = 512), if the width does not need
    // more. Long doubles always need the heap, since their extra alone is larger than the local
    // buffer.
    if (size > kLocalScratchSize) {
        heap.reset(new (std::nothrow) char[size]);
        if (!heap) return;
        scratch = heap.get();
    }
    char text[16];
    BuildFloatingText(spec, conversion, longDouble, text);
    const int n = longDouble
                      ? PrintScratch(scratch, size, text, spec.width, spec.precision, longValue)
                      : PrintScratch(scratch, size, text, spec.width, spec.precision, value);
    // A result of size or more means vsnprintf cut the text; it is dropped rather than written in
    // part.
    if (n < 0 || static_cast<std::size_t>(n) >= size) return;
    out.Put(scratch, static_cast<std::size_t>(n));
}

// Returns false for a character that is no conversion.
bool Convert(BoundedOutput& out, const ConversionSpec& spec, char conversion, ArgList& args)
{
    switch (conversion) {
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            FormatInteger(out, spec, conversion, args);
            return true;
        case 'p':
            FormatPointer(out, spec, args);
            return true;
        case 'c':
        case 'C':
            return FormatCharacter(out, spec, IsWideForm(spec, conversion), args);
        case 's':
        case 'S':
            return FormatString(out, spec, IsWideForm(spec, conversion), args);
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
            FormatFloating(out, spec, conversion, args);
            return true;
        // Covers "%n", "%a" and the end of the format. The caller turns the false into a format
        // error for the whole call.
        default:
            return false;
    }
}

// One pass over the format. Each state takes the characters it accepts and
// hands any other to the next state: percent, flag, width, dot, precision,
// size, type; a character no state takes is a format error.
EngineResult Walk(BoundedOutput& out, const char* p, ArgList& args)
{
    State state = State::Normal;
    ConversionSpec spec;
    for (;;) {
        const char c = *p;
        switch (state) {
            case State::Normal:
                if (c == '\0') return out.Finish();
                if (c == '%') {
                    spec = ConversionSpec();
                    state = State::Percent;
                    ++p;
                } else {
                    // Copies a run of plain text up to the next "%" or the end. The current
                    // character is neither, so n is at least 1 and the loop advances.
                    const std::size_t n = std::strcspn(p, "%");
                    out.Put(p, n);
                    p += n;
                }
                break;
            case State::Percent:
                // Only a "%" directly behind the first is a literal one. "%5%" reaches Convert
                // with "%" as the conversion and fails.
                if (c == '%') {
                    out.Put("%", 1);
                    state = State::Normal;
                    ++p;
                } else {
                    state = State::Flag;
                }
                break;
            case State::Flag:
                // Flags may repeat and come in any order. A "0" is a flag only before the width
                // starts: in "%010d" the first 0 is the flag and the rest is the width 10.
                if (SetFlag(spec, c))
                    ++p;
                else
                    state = State::Width;
                break;
            case State::Width:
                // The width is either one "*" or digits; "%*5d" and "%5*d" both end in Invalid.
                if (c == '*' && spec.widthSource == Source::None) {
                    ++p;
                    if (!TakeStarWidth(spec, args)) state = State::Invalid;
                } else if (IsDigit(c) && spec.widthSource != Source::Star) {
                    ++p;
                    spec.widthSource = Source::Digits;
                    if (!AddDigit(spec.width, c)) state = State::Invalid;
                } else if (c == '*' || IsDigit(c)) {
                    state = State::Invalid;
                } else if (c == '.') {
                    ++p;
                    // Replaces the -1 for "none given", so that digits add up from 0 and a lone
                    // "." means precision 0.
                    spec.precision = 0;
                    state = State::Dot;
                } else {
                    state = State::Size;
                }
                break;
            case State::Dot:
                if (c == '*') {
                    ++p;
                    if (!TakeStarPrecision(spec, args))
                        state = State::Invalid;
                    else
                        state = State::Precision;
                } else {
                    state = State::Precision;
                }
                break;
            case State::Precision:
                if (IsDigit(c) && spec.precisionSource != Source::Star) {
                    ++p;
                    spec.precisionSource = Source::Digits;
                    if (!AddDigit(spec.precision, c)) state = State::Invalid;
                } else if (c == '*' || IsDigit(c)) {
                    state = State::Invalid;
                } else {
                    state = State::Size;
                }
                break;
            case State::Size:
                switch (TakeSize(spec, p)) {
                    // Stays in this state, so that a second letter of "ll" or a conflicting prefix
                    // is seen on the next turn.
                    case SizeStep::Taken:
                        break;
                    case SizeStep::NotSize:
                        state = State::Type;
                        break;
                    case SizeStep::LiteralI:
                        out.Put("I", 1);
                        state = State::Normal;
                        break;
                    case SizeStep::Invalid:
                        state = State::Invalid;
                        break;
                }
                break;
            case State::Type:
                if (Convert(out, spec, c, args)) {
                    ++p;
                    state = State::Normal;
                } else {
                    state = State::Invalid;
                }
                break;
            // Every parse error and failed conversion ends here on the next turn, without
            // consuming anything further.
            case State::Invalid:
                return out.Fail();
        }
    }
}

// Formats into a buffer of size bytes (size >= 1).
EngineResult RunEngine(char* buffer, std::size_t size, const char* format, va_list source)
{
    BoundedOutput out(buffer, size);
    ArgList args;
    // Works on a copy, so the caller's list keeps its position and remains the caller's to end.
    va_copy(args.ap, source);
    const EngineResult result = Walk(out, format, args);
    va_end(args.ap);
    return result;
}

}  // namespace

int vsnprintf_count_s(char* dest, std::size_t destMax, std::size_t count, const char* format,
                      va_list args)
{
    if (count > VRL::kSecureFormatMaxCount || destMax == 0 || destMax > VRL::kSecureFormatMaxDest ||
        dest == nullptr || format == nullptr) {
        // Even a refused call leaves an empty string behind, provided dest and its size are
        // usable; otherwise dest is not touched.
        if (dest != nullptr && destMax >= 1 && destMax <= VRL::kSecureFormatMaxDest) dest[0] = '\0';
        return -1;
    }
    // Here count is the tighter limit and cutting is expected: with destMax 16 and count 3,
    // "hello" leaves "hel" and still returns -1. Because destMax is larger than count, count + 1
    // neither overflows nor passes the end of dest.
    if (destMax > count) {
        const EngineResult result = RunEngine(dest, count + 1, format, args);
        if (result.outcome == Outcome::Written) return static_cast<int>(result.length);
        // A cut text stays; a format error has already emptied dest.
        return -1;
    }
    // Here the buffer is the limit, and a text that does not fit counts as a failure: with destMax
    // 4 and count 10, "hello" leaves an empty string and returns -1. With destMax 8 it fits and
    // returns 5.
    const EngineResult result = RunEngine(dest, destMax, format, args);
    if (result.outcome == Outcome::Written) return static_cast<int>(result.length);
    dest[0] = '\0';
    return -1;
}

/*
 * Tests vsnprintf_count_s, a bounded formatter that returns the text length, or -1 for a cut text
 * or an error. Calls go through Format into a buffer with guard bytes behind it. Where the
 * formatter should match the C library, ExpectAgreement formats the same arguments with both and
 * compares them, over grids of flags, widths and precisions. Where it differs, or cuts or rejects,
 * tables state the exact result and remaining text. Table rows hold closures that run inside the
 * test, so one row type can carry arguments of many types.
 */
#include "diag/SecureFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Any byte that still holds this value after a call counts as untouched; it must not be NUL, which
// marks an emptied destination.
constexpr char kFill = '\x5a';
constexpr std::size_t kGuardBytes = 32;
// Capacity of the calls whose text is meant to fit.
constexpr std::size_t kRoom = 2048;
// Capacity of the calls that cut every longer text.
constexpr std::size_t kCutRoom = 8;

// The outcome of one call. After a result of 0 or more, text has exactly that many characters,
// embedded NULs included; after -1 it stops at the first NUL and shows what a cut or an error left
// behind.
struct Formatted {
    int result;
    std::string text;  // the result's characters, or the buffer up to its first NUL
    char first;        // dest[0] after the call
    bool guardIntact;  // nothing written past the capacity
};

// Calls vsnprintf_count_s on a buffer of room bytes (filled with kFill)
// followed by a guard region; destMax may claim more than room only when the
// call cannot write beyond room.
Formatted VFormatInRoom(std::size_t room, std::size_t destMax, std::size_t count,
                        const char* format, va_list args)
{
    std::vector<char> arena(room + kGuardBytes, kFill);
    Formatted f{};
    f.result = vsnprintf_count_s(arena.data(), destMax, count, format, args);
    if (f.result >= 0) {
        f.text.assign(arena.data(), static_cast<std::size_t>(f.result));
    } else {
        // The search ends at room, so a missing NUL gives the whole buffer as text instead of a
        // read into the guard.
        f.text.assign(arena.data(), std::find(arena.data(), arena.data() + room, '\0'));
    }
    f.first = arena[0];
    f.guardIntact =
        std::all_of(arena.begin() + room, arena.end(), [](char c) { return c == kFill; });
    return f;
}

Formatted Format(std::size_t destMax, std::size_t count, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Normally the buffer is exactly destMax bytes. Above 65536 it is sized by count instead,
    // since at most count characters and a NUL are written: destMax 0x7FFFFFFF with count 5 needs
    // 6 bytes. This lets the largest capacity be tested without allocating it.
    const std::size_t room =
        destMax <= (1u << 16) ? destMax : std::min<std::size_t>(count + 1, 1u << 16);
    const Formatted f = VFormatInRoom(room, destMax, count, format, args);
    va_end(args);
    return f;
}

// The C library's full text of format and its result. The formats come from
// the case tables, so clang's -Wformat-nonliteral is silenced as in the library.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string Reference(int& result, const char* format, ...)
{
    // One buffer shared by all calls, so the text is copied out before returning. The copy relies
    // on the returned length, so reference texts have to stay below 64 KiB.
    static char text[64 * 1024];
    va_list args;
    va_start(args, format);
    result = std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // A negative result is a conversion error, such as a wide character with no form in the
    // current locale; there is no text to compare then.
    if (result < 0) return std::string();
    return std::string(text, static_cast<std::size_t>(result));
}
#pragma GCC diagnostic pop

// What vsnprintf_count_s must give for the C library's outcome, with a
// capacity of room and count room - 1.
void ExpectOutcome(const Formatted& got, int expected, const std::string& text, std::size_t room,
                   const std::string& what)
{
    EXPECT_TRUE(got.guardIntact) << what;
    // If the C library fails, ours must fail with an empty destination, even in the small buffer
    // where the text may already have been cut before the error.
    if (expected < 0) {
        EXPECT_EQ(got.result, -1) << what;
        EXPECT_EQ(got.first, '\0') << what;
        return;
    }
    // room includes the NUL, so a room of 8 holds 7 characters; a text of 8 already counts as cut.
    if (static_cast<std::size_t>(expected) < room) {
        EXPECT_EQ(got.result, expected) << what;
        EXPECT_EQ(got.text, text) << what;
        return;
    }
    EXPECT_EQ(got.result, -1) << what;
    // The expected cut text also ends at its first NUL, because VFormatInRoom reads text that way
    // after -1. For "<%-24c>" with character 0 both sides are just "<".
    EXPECT_EQ(got.text, std::string(text.substr(0, room - 1).c_str())) << what;
}

// Formats the same arguments with both functions, once with room for 2048 bytes and once with 8,
// so each format is checked whole and cut. The arguments go through "...", so their types must
// suit both formats. A text longer than 2047 characters is cut in the roomy call as well.
template <typename... Args>
void ExpectAgreement(const std::string& ours, const std::string& reference, Args... args)
{
    int expected = 0;
    const std::string text = Reference(expected, reference.c_str(), args...);
    const std::string what = "\"" + ours + "\" against \"" + reference + "\"";
    ExpectOutcome(Format(kRoom, kRoom - 1, ours.c_str(), args...), expected, text, kRoom, what);
    ExpectOutcome(Format(kCutRoom, kCutRoom - 1, ours.c_str(), args...), expected, text, kCutRoom,
                  what + " cut");
}

// Test names taken from each case's name.
struct CaseName {
    // Works for any case type with a name member. gtest wants names that are unique within an
    // instantiation and made of letters, digits and underscores.
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& param) const
    {
        return param.param.name;
    }
};

// Every subset of the flags, in the order given.
std::vector<std::string> FlagSets(const std::string& allowed)
{
    std::vector<std::string> sets;
    // Each bit of mask stands for one flag, so five flags give 32 sets, from none to all. With "-+
    // #0", mask 5 has bits 0 and 2 set and gives "- ".
    for (unsigned mask = 0; mask < (1u << allowed.size()); ++mask) {
        std::string flags;
        for (std::size_t i = 0; i < allowed.size(); ++i) {
            if ((mask & (1u << i)) != 0) flags += allowed[i];
        }
        sets.push_back(flags);
    }
    return sets;
}

// Compares every flag set, width and precision, in digits and through "*",
// for each value.
template <typename T>
void ExpectGridAgreement(const char* ours, const char* reference, const char* flags,
                         bool precisions, const std::vector<T>& values)
{
    // Per flag set and value this makes 4 widths x 6 precisions = 24 formats in digits and 3 x (1
    // + 3) = 12 through "*", or 4 + 3 = 7 when precisions are left out. With all five flags that
    // is 32 x 36 = 1152 formats for one value, so a longer list here adds up quickly.
    const std::vector<std::string> widths = {"", "1", "6", "24"};
    const std::vector<std::string> digitPrecisions =
        precisions ? std::vector<std::string>{"", ".", ".0", ".1", ".4", ".17"}
                   : std::vector<std::string>{""};
    // A negative "*" width means left-justified in that many columns: -9 acts like "-" with width
    // 9.
    const std::vector<int> starWidths = {-9, 0, 7};
    // A precision of -1 through "*" counts as none given, unlike 0, which is a real precision.
    const std::vector<int> starPrecisions =
        precisions ? std::vector<int>{-1, 0, 3} : std::vector<int>{};
    for (const std::string& f : FlagSets(flags)) {
        for (const T& value : values) {
            for (const std::string& w : widths) {
                for (const std::string& p : digitPrecisions) {
                    // The < and > around the conversion mark where padding begins and ends, as in
                    // "<%-6.4d>".
                    const std::string spec = "<%" + f + w + p;
                    ExpectAgreement(spec + ours + ">", spec + reference + ">", value);
                }
            }
            for (int w : starWidths) {
                ExpectAgreement("<%" + f + "*" + ours + ">", "<%" + f + "*" + reference + ">", w,
                                value);
                for (int p : starPrecisions) {
                    const std::string spec = "<%" + f + "*.*";
                    ExpectAgreement(spec + ours + ">", spec + reference + ">", w, p, value);
                }
            }
        }
    }
}

// One row compares a conversion with its C library spelling. The values have a different type from
// row to row, so they sit inside run, and the row itself needs no type parameter.
struct AgreementCase {
    const char* name;
    const char* ours;       // size prefix and conversion given to vsnprintf_count_s
    const char* reference;  // the same for the C library
    // Flags with a deliberate difference are left out here and tested in the Differences table:
    // "p" omits + and blank, which this formatter ignores for pointers.
    const char* flags;      // flags both treat alike with this conversion
    // False for "p", where a given precision has no effect on the digits in this formatter.
    bool precisions;        // whether both treat precisions alike
    std::function<void(const AgreementCase&)> run;
};

// gtest prints parameters through this operator; otherwise it would dump the bytes of the row.
std::ostream& operator<<(std::ostream& os, const AgreementCase& c)
{
    return os << c.ours;
}

// Stores the values in a closure of the common type used by run. They are copied, since the vector
// passed in may be a temporary that is gone when the test runs. T has to be a type the conversion
// can read from "...".
template <typename T>
std::function<void(const AgreementCase&)> Over(std::vector<T> values)
{
    return [values](const AgreementCase& c) {
        ExpectGridAgreement<T>(c.ours, c.reference, c.flags, c.precisions, values);
    };
}

using SignedSize = std::make_signed_t<std::size_t>;
using UnsignedPtrDiff = std::make_unsigned_t<std::ptrdiff_t>;

// Includes values that change under short sizes: with hh, 300 becomes 44 and -255 becomes 1; with
// h, 70000 becomes 4464.
const std::vector<int> kInts = {0, 1, -1, 42, -255, 300, 70000, INT_MAX, INT_MIN};
const std::vector<unsigned> kUnsigned = {0u, 1u, 7u, 8u, 255u, 256u, 0x80000000u, UINT_MAX};
const std::vector<long> kLongs = {0L, 9L, -9L, LONG_MAX, LONG_MIN};
const std::vector<unsigned long> kUnsignedLongs = {0UL, 8UL, 0xDEADBEEFUL, ULONG_MAX};
const std::vector<long long> kLongLongs = {0LL, -1LL, 123456789012345LL, LLONG_MAX, LLONG_MIN};
const std::vector<unsigned long long> kUnsignedLongLongs = {0ULL, 64ULL, ULLONG_MAX};
// Covers signed zero, the smallest subnormal, infinities and NaN. 9.9999995 with four decimals
// rounds up to 10.0000 and so gains a digit before the point.
const std::vector<double> kDoubles = {0.0,        -0.0,     1.5,       -2.25,       0.1,
                                      123456.789, 1e300,    -1e-300,   5e-324,      1e15,
                                      9.9999995,  HUGE_VAL, -HUGE_VAL, std::nan("")};
// 1e400L is beyond the range of double, so a path that narrowed the value to double would show up
// where long double is wider.
const std::vector<long double> kLongDoubles = {0.0L, 1.5L, -0.1L, 1e400L, LDBL_MIN, -HUGE_VALL};
const std::vector<const char*> kStrings = {"", "a", "hello", "a longer text with blanks"};
// The last string holds 0x100, which the C locale cannot convert. With precision 1 only "a" is
// needed and the call succeeds; without a precision both sides have to fail.
const std::vector<const wchar_t*> kWideStrings = {L"", L"w", L"wide text", L"ab\x100z"};
// 0 puts a NUL inside the text, and 255 and -1 end up as the same byte.
const std::vector<int> kChars = {'a', ' ', 0, 255, -1};
// 0x7f and 0x80 lie on either side of the last character the C locale can convert.
const std::vector<wint_t> kWideChars = {L'a', 0, 0x7f, 0x80, 0x100};
const std::vector<void*> kPointers = {nullptr, reinterpret_cast<void*>(1),
                                      reinterpret_cast<void*>(0x1234),
                                      reinterpret_cast<void*>(UINTPTR_MAX)};

class AgreesWithCLibrary : public ::testing::TestWithParam<AgreementCase> {};

// The closure holds just the values, so the row is handed to it for the spellings, flags and the
// precision setting.
TEST_P(AgreesWithCLibrary, OverEveryFlagWidthAndPrecision)
{
    GetParam().run(GetParam());
}

// Several spellings on the left are mapped to a standard one for the reference: Ld and qi to long
// long, Zd to zd, I64d to the 64-bit macro, C and wc to lc, S and ws to ls, qg to Lg. Size
// prefixes such as l, ll, h and I64 in front of a floating conversion leave it a plain double.
INSTANTIATE_TEST_SUITE_P(
    Conversions, AgreesWithCLibrary,
    ::testing::Values(
        AgreementCase{"d", "d", "d", "-+ #0", true, Over(kInts)},
        AgreementCase{"i", "i", "i", "-+ #0", true, Over(kInts)},
        AgreementCase{"hhd", "hhd", "hhd", "-+ 0", true, Over(kInts)},
        AgreementCase{"hd", "hd", "hd", "-+ 0", true, Over(kInts)},
        AgreementCase{"ld", "ld", "ld", "-+ 0", true, Over(kLongs)},
        AgreementCase{"lld", "lld", "lld", "-+ 0", true, Over(kLongLongs)},
        AgreementCase{"Ld", "Ld", "lld", "-+ 0", true, Over(kLongLongs)},
        AgreementCase{"qi", "qi", "lli", "-+ 0", true, Over(kLongLongs)},
        AgreementCase{"jd", "jd", "jd", "-+ 0", true,
                      Over(std::vector<std::intmax_t>{0, -7, INTMAX_MAX, INTMAX_MIN})},
        AgreementCase{"zd", "zd", "zd", "-+ 0", true, Over(std::vector<SignedSize>{0, -7, 99})},
        AgreementCase{"Zd", "Zd", "zd", "-+ 0", true, Over(std::vector<SignedSize>{0, -7, 99})},
        AgreementCase{"td", "td", "td", "-+ 0", true,
                      Over(std::vector<std::ptrdiff_t>{0, -7, PTRDIFF_MAX})},
        AgreementCase{"I64d", "I64d", PRId64, "-+ 0", true,
                      Over(std::vector<std::int64_t>{0, -5, INT64_MIN, INT64_MAX})},
        AgreementCase{"I32d", "I32d", PRId32, "-+ 0", true,
                      Over(std::vector<std::int32_t>{0, -5, INT32_MIN})},
        AgreementCase{"Id", "Id", PRIdPTR, "-+ 0", true,
                      Over(std::vector<std::intptr_t>{0, -5, INTPTR_MAX})},
        AgreementCase{"Nd", "Nd", "d", "-+ 0", true, Over(kInts)},
        AgreementCase{"wd", "wd", "d", "-+ 0", true, Over(kInts)},
        AgreementCase{"u", "u", "u", "-+ #0", true, Over(kUnsigned)},
        AgreementCase{"o", "o", "o", "-+ #0", true, Over(kUnsigned)},
        AgreementCase{"x", "x", "x", "-+ #0", true, Over(kUnsigned)},
        AgreementCase{"X", "X", "X", "-+ #0", true, Over(kUnsigned)},
        AgreementCase{"hhx", "hhx", "hhx", "-#0", true, Over(kUnsigned)},
        AgreementCase{"hu", "hu", "hu", "-#0", true, Over(kUnsigned)},
        AgreementCase{"lo", "lo", "lo", "-#0", true, Over(kUnsignedLongs)},
        AgreementCase{"llX", "llX", "llX", "-#0", true, Over(kUnsignedLongLongs)},
        AgreementCase{"qx", "qx", "llx", "-#0", true, Over(kUnsignedLongLongs)},
        AgreementCase{"jo", "jo", "jo", "-#0", true,
                      Over(std::vector<std::uintmax_t>{0, 8, UINTMAX_MAX})},
        AgreementCase{"zu", "zu", "zu", "-#0", true,
                      Over(std::vector<std::size_t>{0, 8, SIZE_MAX})},
        AgreementCase{"tx", "tx", "tx", "-#0", true,
                      Over(std::vector<UnsignedPtrDiff>{0, 8, PTRDIFF_MAX})},
        AgreementCase{"I64X", "I64X", PRIX64, "-#0", true,
                      Over(std::vector<std::uint64_t>{0, 10, UINT64_MAX})},
        AgreementCase{"I32o", "I32o", PRIo32, "-#0", true,
                      Over(std::vector<std::uint32_t>{0, 8, UINT32_MAX})},
        AgreementCase{"Iu", "Iu", PRIuPTR, "-#0", true,
                      Over(std::vector<std::uintptr_t>{0, 8, UINTPTR_MAX})},
        AgreementCase{"p", "p", "p", "-#0", false, Over(kPointers)},
        AgreementCase{"c", "c", "c", "-+ #0", true, Over(kChars)},
        AgreementCase{"hC", "hC", "c", "-0", true, Over(kChars)},
        AgreementCase{"lc", "lc", "lc", "-+ #0", true, Over(kWideChars)},
        AgreementCase{"wc", "wc", "lc", "-0", true, Over(kWideChars)},
        AgreementCase{"C", "C", "lc", "-0", true, Over(kWideChars)},
        AgreementCase{"s", "s", "s", "-+ #0", true, Over(kStrings)},
        AgreementCase{"hS", "hS", "s", "-0", true, Over(kStrings)},
        AgreementCase{"ls", "ls", "ls", "-+ #0", true, Over(kWideStrings)},
        AgreementCase{"ws", "ws", "ls", "-0", true, Over(kWideStrings)},
        AgreementCase{"S", "S", "ls", "-0", true, Over(kWideStrings)},
        AgreementCase{"lS", "lS", "ls", "-0", true, Over(kWideStrings)},
        AgreementCase{"e", "e", "e", "-+ #0", true, Over(kDoubles)},
        AgreementCase{"E", "E", "E", "-+ #0", true, Over(kDoubles)},
        AgreementCase{"f", "f", "f", "-+ #0", true, Over(kDoubles)},
        AgreementCase{"F", "F", "F", "-+ #0", true, Over(kDoubles)},
        AgreementCase{"g", "g", "g", "-+ #0", true, Over(kDoubles)},
        AgreementCase{"G", "G", "G", "-+ #0", true, Over(kDoubles)},
        AgreementCase{"lf", "lf", "f", "-+0", true, Over(kDoubles)},
        AgreementCase{"llg", "llg", "g", "-+0", true, Over(kDoubles)},
        AgreementCase{"hE", "hE", "E", "-+0", true, Over(kDoubles)},
        AgreementCase{"I64f", "I64f", "f", "-+0", true, Over(kDoubles)},
        AgreementCase{"Le", "Le", "Le", "-+ #0", true, Over(kLongDoubles)},
        AgreementCase{"Lf", "Lf", "Lf", "-+ #0", true, Over(kLongDoubles)},
        AgreementCase{"LG", "LG", "LG", "-+ #0", true, Over(kLongDoubles)},
        AgreementCase{"qg", "qg", "Lg", "-+0", true, Over(kLongDoubles)}),
    CaseName());

// Floating texts that need a scratch buffer larger than the local one.
struct WideFloatCase {
    const char* name;
    const char* format;
    // A row uses either value or longValue, chosen by its format; the other one is 0.
    double value;
    long double longValue;
};

std::ostream& operator<<(std::ostream& os, const WideFloatCase& c)
{
    return os << c.name;
}

class LargeFloatingConversion : public ::testing::TestWithParam<WideFloatCase> {};

TEST_P(LargeFloatingConversion, AgreesWithCLibrary)
{
    const WideFloatCase& c = GetParam();
    // A long double must be passed exactly when the format has the L size, because a mismatch
    // through "..." is undefined. An L anywhere else in a format would mislead this test.
    const bool isLong = std::strchr(c.format, 'L') != nullptr;
    if (isLong)
        ExpectAgreement(c.format, c.format, c.longValue);
    else
        ExpectAgreement(c.format, c.format, c.value);
}

// The sizes come from the width, the precision or the value: DBL_MAX has 309 digits before the
// point, so with 40 decimals and the brackets it makes 352 characters. Where long double reaches
// 1e4000, that row gives over 4000 characters and is compared as a cut text even in the larger
// buffer.
INSTANTIATE_TEST_SUITE_P(Scratch, LargeFloatingConversion,
                         ::testing::Values(WideFloatCase{"Width600", "[%600f]", -3.25, 0},
                                           WideFloatCase{"LeftWidth700", "[%-700.3e]", 1e-300, 0},
                                           WideFloatCase{"Precision600", "[%.600f]", 1.0 / 3.0, 0},
                                           WideFloatCase{"LargestDouble", "[%.40f]", DBL_MAX, 0},
                                           WideFloatCase{"ZeroPadded", "[%0+1500.2f]", 7.5, 0},
                                           WideFloatCase{"LongDoubleLarge", "[%.30Lf]", 0, 1e4000L},
                                           WideFloatCase{"LongDoubleMax", "[%Lf]", 0, LDBL_MAX},
                                           WideFloatCase{"LongDoubleWide", "[%1200Lg]", 0, -1.5L}),
                         CaseName());

// A call with its expected result and text.
struct FixedCase {
    // After a result of -1, text is what the call left in the destination, so a row can tell a cut
    // text from a rejected call.
    const char* name;
    std::function<Formatted()> run;
    int result;
    std::string text;
};

std::ostream& operator<<(std::ostream& os, const FixedCase& c)
{
    return os << c.name;
}

// Used by two tables. Some rows pin the handling of "I": without 64, 32 or an integer conversion
// after it, it ends the specification, and the text goes on from the I. "%-08Ic" gives "Ic", and
// "%*If%d" with 99 and 5 gives "If5", because the star has already taken 99.
class FixedText : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedText, IsWrittenAsGiven)
{
    const FixedCase& c = GetParam();
    const Formatted got = c.run();
    EXPECT_EQ(got.result, c.result);
    EXPECT_EQ(got.text, c.text);
    EXPECT_TRUE(got.guardIntact);
}

// Delays the call until the test runs. The arguments are captured by value, but strings as
// pointers, so they have to outlive the table; literals and the constants below do.
template <typename... Args>
std::function<Formatted()> Fmt(const char* format, Args... args)
{
    return [=]() { return Format(kRoom, kRoom - 1, format, args...); };
}

// Typed nulls, so that the argument passed through "..." has the pointer type its conversion
// reads.
const char* const kNullString = nullptr;
const wchar_t* const kNullWide = nullptr;
void* const kNullPointer = nullptr;
void* const kSomePointer = reinterpret_cast<void*>(0x1234);

// Used for integer precisions, which are capped at 512 digits. "%.600d" of 1 is 511 zeros and "1";
// a sign or "0X" comes on top of the 512, so "%#.600X" of 0xAB is 2 + 510 + 2 = 514 characters.
std::string Zeros(std::size_t n)
{
    return std::string(n, '0');
}

// Where the text deliberately differs from the C library's.
INSTANTIATE_TEST_SUITE_P(
    Differences, FixedText,
    ::testing::Values(
        FixedCase{"NullString", Fmt("%s", kNullString), 6, "(null)"},
        FixedCase{"NullStringCutByPrecision", Fmt("%.3s", kNullString), 3, "(nu"},
        FixedCase{"NullStringPadded", Fmt("[%-8.2s][%8s]", kNullString, kNullString), 20,
                  "[(n      ][  (null)]"},
        FixedCase{"NullWideString", Fmt("%ls|%.2S", kNullWide, kNullWide), 9, "(null)|(n"},
        FixedCase{"NullPointer",
                  Fmt("%p|%8p|%-8p|%08p", kNullPointer, kNullPointer, kNullPointer, kNullPointer),
                  32, "(nil)|   (nil)|(nil)   |   (nil)"},
        FixedCase{"PointerIgnoresSignFlags", Fmt("%+p|% p", kSomePointer, kSomePointer), 13,
                  "0x1234|0x1234"},
        FixedCase{"PointerPrecisionBecomesZero",
                  Fmt("%.8p|%010.8p|%.0p", kSomePointer, kSomePointer, kSomePointer), 24,
                  "0x1234|    0x1234|0x1234"},
        FixedCase{"IntegerPrecisionCappedAt512", Fmt("%.600d", 1), 512, Zeros(511) + "1"},
        FixedCase{"CappedPrecisionKeepsSign", Fmt("%.513d", -7), 513, "-" + Zeros(511) + "7"},
        FixedCase{"CappedPrecisionOfZero", Fmt("%.700x", 0u), 512, Zeros(512)},
        FixedCase{"CappedPrecisionHex", Fmt("%#.600X", 0xABu), 514, "0X" + Zeros(510) + "AB"},
        FixedCase{"CappedPrecisionFromStar", Fmt("%.*u", 100000, 5u), 512, Zeros(511) + "5"},
        FixedCase{"IBeforeNonIntegerIsText", Fmt("%Is|%d", 5), 4, "Is|5"},
        FixedCase{"IEndsTheSpecification", Fmt("%-08Ic", 0), 2, "Ic"},
        FixedCase{"IKeepsConsumedStar", Fmt("%*If%d", 99, 5), 3, "If5"},
        FixedCase{"IWithoutFullSize", Fmt("%I3d|%I6x", 0), 7, "I3d|I6x"},
        FixedCase{"IAtFormatEnd", Fmt("ab%I"), 3, "abI"},
        FixedCase{"PercentPercent", Fmt("100%% %d%%", 5), 7, "100% 5%"}),
    CaseName());

// Formats that yield -1 and an empty destination.
struct RejectedCase {
    const char* name;
    const char* format;
};

std::ostream& operator<<(std::ostream& os, const RejectedCase& c)
{
    return os << c.name;
}

// Malformed or unsupported formats. Any text written before the bad specification has to be
// removed again, so "abc%n" leaves an empty string and not "abc".
class RejectedFormat : public ::testing::TestWithParam<RejectedCase> {};

TEST_P(RejectedFormat, YieldsMinusOneAndEmptyText)
{
    // Ints for any "*" the format takes before it fails; extra ones are unused.
    const Formatted got = Format(64, 63, GetParam().format, 1, 2, 3);
    EXPECT_EQ(got.result, -1);
    EXPECT_EQ(got.first, '\0');
    EXPECT_TRUE(got.guardIntact);
    // With room for 3 characters, "abcdefgh%" is cut before the error is reached. The destination
    // must still be emptied, so parsing has to go on to the end of the format after a cut.
    const Formatted cut = Format(4, 3, GetParam().format, 1, 2, 3);
    EXPECT_EQ(cut.result, -1);
    EXPECT_EQ(cut.first, '\0');
    EXPECT_TRUE(cut.guardIntact);
}

// The parts of a specification have a fixed order and appear once: flags, width, precision, size,
// conversion. The overflow rows sit just past the limit: 214748370 is refused as a width or
// precision, while 214748369 is accepted in the limits table below.
INSTANTIATE_TEST_SUITE_P(
    Formats, RejectedFormat,
    ::testing::Values(
        RejectedCase{"ConversionN", "abc%n"}, RejectedCase{"ConversionLongN", "%ln"},
        RejectedCase{"ConversionA", "%a"}, RejectedCase{"ConversionUpperA", "%.3A"},
        RejectedCase{"UnknownConversion", "%k"}, RejectedCase{"ConversionB", "%b"},
        RejectedCase{"LonePercentAtEnd", "abcdefgh%"}, RejectedCase{"EndsAfterFlags", "%-+"},
        RejectedCase{"EndsAfterWidth", "%12"}, RejectedCase{"EndsAfterDot", "%5."},
        RejectedCase{"EndsAfterPrecision", "%.5"}, RejectedCase{"EndsAfterSize", "%ll"},
        RejectedCase{"EndsAfterI64", "%I64"}, RejectedCase{"EndsAfterStar", "%*"},
        RejectedCase{"PercentAfterFlag", "%-%"}, RejectedCase{"FlagAfterWidth", "%5-d"},
        RejectedCase{"DigitAfterStarWidth", "%*5d"}, RejectedCase{"StarAfterWidth", "%5*d"},
        RejectedCase{"DigitAfterStarPrecision", "%.*5d"},
        RejectedCase{"StarAfterPrecision", "%.5*d"}, RejectedCase{"SecondDot", "%5.3.2d"},
        RejectedCase{"ShortThenLong", "%hld"}, RejectedCase{"LongThenShort", "%lhd"},
        RejectedCase{"ThreeH", "%hhhd"}, RejectedCase{"ThreeL", "%llld"},
        RejectedCase{"TwoSizes", "%zjd"}, RejectedCase{"SizeBeforeI64", "%lI64d"},
        RejectedCase{"GroupingFlag", "%'d"}, RejectedCase{"PositionalArgument", "%1$d"},
        RejectedCase{"LonePercentAfterConversion", "%dl%"},
        RejectedCase{"WidthDigitsOverflow", "%214748370d"},
        RejectedCase{"WidthFarTooLarge", "%99999999999d"},
        RejectedCase{"PrecisionDigitsOverflow", "%.214748370d"}),
    CaseName());

// Limits of widths and precisions given through "*" or digits.
template <typename... Args>
std::function<Formatted()> Cut(const char* format, Args... args)
{
    // Gives huge widths a 16-byte buffer. Both a cut and a rejection return -1, but the cut leaves
    // 15 characters and the rejection leaves none, which is how the rows below tell them apart.
    return [=]() { return Format(16, 15, format, args...); };
}

// Limits through "*" differ from those in digits: width -214748360 is accepted and -214748361
// rejected, yet INT_MAX is a valid width; precision 214748360 passes and 214748361 fails. A
// floating precision that is too large is no error: that conversion writes nothing and the rest
// follows, as in "[][7]". A negative "*" precision counts as absent, so the 0 flag still pads 7 to
// "0007".
INSTANTIATE_TEST_SUITE_P(
    WidthAndPrecisionLimits, FixedText,
    ::testing::Values(
        FixedCase{"LargestDigitWidthIsCut", Cut("%214748369d", 5), -1, std::string(15, ' ')},
        FixedCase{"DigitWidthAtLimitLeftJustified", Cut("%-214748360d", 5), -1,
                  "5" + std::string(14, ' ')},
        FixedCase{"LargestDigitPrecisionCapped", Fmt("%.214748369d", 5), 512, Zeros(511) + "5"},
        FixedCase{"StarWidthAtLowerLimit", Cut("%*d", -214748360, 5), -1,
                  "5" + std::string(14, ' ')},
        FixedCase{"StarWidthBelowLowerLimit", Cut("%*d", -214748361, 5), -1, ""},
        FixedCase{"StarWidthIntMin", Cut("%*d", INT_MIN, 5), -1, ""},
        FixedCase{"StarWidthIntMax", Cut("%*s", INT_MAX, "x"), -1, std::string(15, ' ')},
        FixedCase{"StarPrecisionAtLimit", Fmt("%.*d", 214748360, 5), 512, Zeros(511) + "5"},
        FixedCase{"StarPrecisionAboveLimit", Fmt("%.*d", 214748361, 5), -1, ""},
        FixedCase{"NegativeStarPrecisionIsNone",
                  Fmt("[%.*d][%.*s][%0*.*d]", -3, 0, -1, "abc", 4, -2, 7), 14, "[0][abc][0007]"},
        FixedCase{"NegativeStarWidthLeftJustifies", Fmt("[%*d][%-*d]", -4, 1, -4, 2), 12,
                  "[1   ][2   ]"},
        FixedCase{"FloatPrecisionAboveLimitWritesNothing", Fmt("[%.214748012f][%d]", 1.0, 7), 5,
                  "[][7]"},
        FixedCase{"FloatStarPrecisionAboveLimitWritesNothing",
                  Fmt("[%.*e][%s]", 214748360, 2.0, "x"), 5, "[][x]"},
        FixedCase{"LongDoublePrecisionAboveLimitWritesNothing", Fmt("[%.214743389Lf][%d]", 1.0L, 7),
                  5, "[][7]"},
        FixedCase{"FloatStarWidthIsCut", Cut("%*f|", 100000, 1.0), -1, std::string(15, ' ')}),
    CaseName());

// Capacity and count against the length of the text.
struct TruncationCase {
    // destMax is the capacity including the NUL, while count limits the characters without it.
    const char* name;
    std::size_t destMax;
    std::size_t count;
    const char* format;
    const char* arg;
    int result;
    std::string text;
};

std::ostream& operator<<(std::ostream& os, const TruncationCase& c)
{
    return os << c.name;
}

// A text that is too long returns -1 in either case, but what stays behind depends on the two
// limits: with count below destMax the first count characters are kept, and with count at or above
// destMax the destination is emptied.
class Truncation : public ::testing::TestWithParam<TruncationCase> {};

TEST_P(Truncation, LeavesTheStatedText)
{
    const TruncationCase& c = GetParam();
    const Formatted got = Format(c.destMax, c.count, c.format, c.arg);
    EXPECT_EQ(got.result, c.result);
    EXPECT_EQ(got.text, c.text);
    EXPECT_TRUE(got.guardIntact);
}

// 20 characters, more than the 16-byte capacity used in most rows, so the precision in the format
// decides whether the text fits.
const char* const k20 = "abcdefghijklmnopqrst";

// Capacity 16 takes 15 characters, so "%.15s" fits and "%.16s" does not. With count 4, "ab%s"
// keeps "ab" and two letters of the argument, giving "abab". A cut may fall inside padding: "%10s"
// of "ab" starts with 8 blanks, and 5 of them remain. An error after the cut still empties the
// destination.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, Truncation,
    ::testing::Values(
        TruncationCase{"CountBelowCapacityKeepsCutText", 16, 15, "%s", k20, -1, "abcdefghijklmno"},
        TruncationCase{"CountAtCapacityEmptiesDest", 16, 16, "%s", k20, -1, ""},
        TruncationCase{"CountAboveCapacityEmptiesDest", 16, 40, "%s", k20, -1, ""},
        TruncationCase{"ExactFitUnderCount", 16, 15, "%.15s", k20, 15, "abcdefghijklmno"},
        TruncationCase{"OneOverCount", 16, 15, "%.16s", k20, -1, "abcdefghijklmno"},
        TruncationCase{"ExactFitUnderCapacity", 16, 40, "%.15s", k20, 15, "abcdefghijklmno"},
        TruncationCase{"OneOverCapacity", 16, 40, "%.16s", k20, -1, ""},
        TruncationCase{"SmallCountInLargeBuffer", 64, 4, "ab%s", k20, -1, "abab"},
        TruncationCase{"CountZeroEmptyText", 16, 0, "%s", "", 0, ""},
        TruncationCase{"CountZeroAnyText", 16, 0, "%s", "a", -1, ""},
        TruncationCase{"CapacityOneEmptyText", 1, 0, "%s", "", 0, ""},
        TruncationCase{"CapacityOneAnyText", 1, 5, "x%s", "", -1, ""},
        TruncationCase{"CutInsidePadding", 8, 5, "%10s", "ab", -1, "     "},
        TruncationCase{"CutInsideLeftPadding", 8, 5, "%-10s|", "ab", -1, "ab   "},
        TruncationCase{"ErrorAfterCutEmptiesDest", 8, 5, "%s%n", k20, -1, ""},
        TruncationCase{"LargestCapacityAccepted", 0x7FFFFFFF, 5, "%s", "abc", 3, "abc"},
        TruncationCase{"LargestCountAccepted", 16, 0x7FFFFFFE, "%s", "abc", 3, "abc"}),
    CaseName());

TEST(SecureFormatText, KeepsEmbeddedNulOfCharacterConversion)
{
    const Formatted got = Format(8, 7, "a%cb", 0);
    EXPECT_EQ(got.result, 3);
    // The length 3 has to be given, since a string built from the literal alone would stop at the
    // NUL.
    EXPECT_EQ(got.text, std::string("a\0b", 3));
}

// Arguments rejected before any formatting.
struct BadArgumentCase {
    // A row of arguments refused before formatting. The first byte is set to NUL only if there is
    // a destination with a capacity from 1 to 0x7FFFFFFF; with a capacity outside that range
    // nothing is written.
    const char* name;
    bool nullDest;
    std::size_t destMax;
    std::size_t count;
    bool nullFormat;
    bool destEmptied;  // dest[0] set to NUL, or left untouched
};

std::ostream& operator<<(std::ostream& os, const BadArgumentCase& c)
{
    return os << c.name;
}

// Passes the arguments on unchanged. Format cannot serve here, as it supplies its own valid buffer
// and derives its size from destMax and count.
int CallFormat(char* dest, std::size_t destMax, std::size_t count, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = vsnprintf_count_s(dest, destMax, count, format, args);
    va_end(args);
    return result;
}

class BadArgument : public ::testing::TestWithParam<BadArgumentCase> {};

TEST_P(BadArgument, YieldsMinusOneAndTheStatedDestination)
{
    const BadArgumentCase& c = GetParam();
    // The real buffer stays at 16 bytes plus guard even when a row claims a huge capacity, so a
    // call that failed to refuse the capacity would write into it.
    std::vector<char> arena(16 + kGuardBytes, kFill);
    const char* format = c.nullFormat ? nullptr : "abc";
    const int result = CallFormat(c.nullDest ? nullptr : arena.data(), c.destMax, c.count, format);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(arena[0], c.destEmptied ? '\0' : kFill);
    // Emptying may touch the first byte and nothing after it.
    EXPECT_TRUE(std::all_of(arena.begin() + 1, arena.end(), [](char b) { return b == kFill; }));
}

// The limits are exclusive at different values: capacity 0x80000000 is refused while 0x7FFFFFFF is
// accepted, and count 0x7FFFFFFF is refused while 0x7FFFFFFE is accepted. A null format empties
// the destination, unless the capacity is 0 as well.
INSTANTIATE_TEST_SUITE_P(
    Arguments, BadArgument,
    ::testing::Values(BadArgumentCase{"NullDest", true, 16, 15, false, false},
                      BadArgumentCase{"NullFormat", false, 16, 15, true, true},
                      BadArgumentCase{"CapacityZero", false, 0, 0, false, false},
                      BadArgumentCase{"CapacityAboveLimit", false, 0x80000000u, 15, false, false},
                      BadArgumentCase{"CapacityHuge", false, SIZE_MAX, 15, false, false},
                      BadArgumentCase{"CountAboveLimit", false, 16, 0x7FFFFFFF, false, true},
                      BadArgumentCase{"CountHuge", false, 16, SIZE_MAX, false, true},
                      BadArgumentCase{"NullFormatAndCapacityZero", false, 0, 0, true, false}),
    CaseName());

// Wide characters through a multibyte encoding; the C locale has none for
// characters above 0x7f.
class WideConversion : public ::testing::Test {
protected:
    // The locale belongs to the whole process. Left at UTF-8, it would let the characters convert
    // that the C locale cases expect to fail.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

// "ok " comes before the failing character in both formats, so the empty destination shows that
// text already written is discarded.
TEST_F(WideConversion, UnconvertibleCharacterInCLocaleEmptiesDest)
{
    const Formatted character = Format(32, 31, "ok %lc", static_cast<wint_t>(0xE9));
    EXPECT_EQ(character.result, -1);
    EXPECT_EQ(character.first, '\0');
    const Formatted string = Format(32, 31, "ok %ls", L"a\x100");
    EXPECT_EQ(string.result, -1);
    EXPECT_EQ(string.first, '\0');
}

// Precision 1 takes one wide character, which is two bytes in UTF-8, while the C library counts
// bytes there. Widths count bytes: %5ls pads two bytes with 3 blanks, and %-4lc pads the three
// bytes of 0x20AC with 1. With brackets the parts are 4 + 7 + 6 + 5 = 22 bytes.
TEST_F(WideConversion, PrecisionCountsWideCharactersAndWidthCountsBytes)
{
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
    const Formatted got = Format(64, 63, "[%.1ls][%5ls][%-4lc][%S]", L"\xE9z", L"\xE9",
                                 static_cast<wint_t>(0x20AC), L"a\xE9");
    EXPECT_EQ(got.result, 22);
    EXPECT_EQ(got.text, "[\xC3\xA9][   \xC3\xA9][\xE2\x82\xAC ][a\xC3\xA9]");
    // 0xD800 is a surrogate and has no UTF-8 form, so the call fails and the "a" before it is
    // dropped too.
    const Formatted bad = Format(64, 63, "%ls", L"a\xD800");
    EXPECT_EQ(bad.result, -1);
    EXPECT_EQ(bad.first, '\0');
}

}  // namespace

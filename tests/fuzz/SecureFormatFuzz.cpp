// Builds formats of a few conversions from its input, with arguments of the
// types the conversions consume, and calls vsnprintf_count_s with capacities
// and counts the input chooses. Checks that no byte beyond the part of the
// buffer the call may use is written, that the destination is left as the
// outcome requires, and that the text agrees with the C library's wherever
// the two must agree (the C library gets a translated format: the same
// conversion with its own size prefix, "(null)" for null strings, integer
// precisions capped at 512, no precision for pointers).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <string>
#include <type_traits>
#include <vector>

#include "diag/SecureFormat.h"

namespace {

// Size prefixes map onto these argument types on LP64 Linux.
static_assert(std::is_same<std::intmax_t, long>::value && std::is_same<std::int64_t, long>::value &&
                  std::is_same<std::intptr_t, long>::value &&
                  std::is_same<std::ptrdiff_t, long>::value &&
                  std::is_same<std::size_t, unsigned long>::value &&
                  std::is_same<wint_t, unsigned>::value,
              "the argument kinds below assume LP64 Linux");

// Dispatch is instantiated for each combination of argument types. Eleven kinds and three
// positions make 1 + 11 + 121 + 1331 = 1464 functions, and a fourth position would multiply the
// last term by eleven again.
constexpr std::size_t kMaxArgs = 3;
constexpr int kMaxSpecs = 4;
constexpr std::size_t kMaxCapacity = 600;
constexpr std::size_t kGuardBytes = 64;
constexpr char kFill = '\x5a';
// Widths and precisions above this are not handed to the C library.
constexpr long long kComparedLimit = 2000;
// As a precision cap this is larger than any precision drawn, so the precision passes through
// whole.
constexpr long long kNoCap = LLONG_MAX;
// Largest value that may still be multiplied by ten when another digit follows; DigitsOverflow
// applies it.
constexpr long long kDigitLimit = 21474836;
constexpr long long kStarWidthMin = -214748360;
constexpr long long kStarPrecisionMax = 214748360;
// Floating precisions above these two limits are expected to produce no text, without being a
// format error. AddFloating also uses them as the end of the skipped range.
constexpr long long kDoublePrecisionMax = 214748011;
constexpr long long kLongDoublePrecisionMax = 214743388;

// The type an argument has when it goes through the variadic call. There is no kind for char or
// short, since default promotion turns both into int.
enum class Kind {
    Int,
    UInt,
    Long,
    ULong,
    LongLong,
    ULongLong,
    Double,
    LongDouble,
    String,
    WideString,
    Pointer
};

// The kind tells which one of the other three fields holds the value. The text pointer is
// borrowed, so its string must outlive the Arg.
struct Arg {
    Kind kind;
    unsigned long long bits;  // integers and pointers
    long double real;
    const void* text;  // strings
};

Arg Integer(Kind kind, unsigned long long bits)
{
    return {kind, bits, 0, nullptr};
}

Arg Real(Kind kind, long double value)
{
    return {kind, 0, value, nullptr};
}

Arg Text(Kind kind, const void* text)
{
    return {kind, 0, 0, text};
}

// One call: vsnprintf_count_s, or the C library's vsnprintf.
struct Call {
    const char* format;
    char* dest;
    std::size_t destMax;
    // Read for vsnprintf_count_s only; the C library call has no such parameter.
    std::size_t count;
    bool reference;
    int result;
};

// The variadic arguments must arrive with exactly the types the format consumes, which is why
// Dispatch builds the argument list from typed values.
void Invoke(Call* call, ...)
{
    va_list args;
    va_start(args, call);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    if (call->reference)
        call->result = std::vsnprintf(call->dest, call->destMax, call->format, args);
    else
        call->result =
            vsnprintf_count_s(call->dest, call->destMax, call->count, call->format, args);
#pragma GCC diagnostic pop
    va_end(args);
}

// Passes the arguments with their own types.
template <typename... Ts>
void Dispatch(Call* call, const std::vector<Arg>& args, Ts... values)
{
    constexpr std::size_t n = sizeof...(Ts);
    // Each level adds one typed value to the pack until it is as long as the vector. For an int 7
    // and a double 1.5 the path is Dispatch with no values, then with int, then with int and
    // double, and finally Invoke(call, 7, 1.5).
    if (n == args.size()) {
        Invoke(call, values...);
        return;
    }
    // Stops the compiler from instantiating ever longer packs. A vector with more than kMaxArgs
    // entries would end here without any call, so plans must stay within that number.
    if constexpr (n < kMaxArgs) {
        const Arg& a = args[n];
        switch (a.kind) {
            case Kind::Int:
                Dispatch(call, args, values..., static_cast<int>(a.bits));
                return;
            case Kind::UInt:
                Dispatch(call, args, values..., static_cast<unsigned>(a.bits));
                return;
            case Kind::Long:
                Dispatch(call, args, values..., static_cast<long>(a.bits));
                return;
            case Kind::ULong:
                Dispatch(call, args, values..., static_cast<unsigned long>(a.bits));
                return;
            case Kind::LongLong:
                Dispatch(call, args, values..., static_cast<long long>(a.bits));
                return;
            case Kind::ULongLong:
                Dispatch(call, args, values..., a.bits);
                return;
            case Kind::Double:
                Dispatch(call, args, values..., static_cast<double>(a.real));
                return;
            case Kind::LongDouble:
                Dispatch(call, args, values..., a.real);
                return;
            case Kind::String:
                Dispatch(call, args, values..., static_cast<const char*>(a.text));
                return;
            case Kind::WideString:
                Dispatch(call, args, values..., static_cast<const wchar_t*>(a.text));
                return;
            case Kind::Pointer:
                Dispatch(call, args, values...,
                         reinterpret_cast<void*>(static_cast<std::uintptr_t>(a.bits)));
                return;
        }
    }
}

// A format and the arguments it consumes, in order. The two sides can differ in length, because
// star values are arguments for ours but written as digits for the reference.
struct Side {
    std::string format;
    std::vector<Arg> args;
};

// The same text described twice, once for each formatter, together with the expected outcome. The
// Add functions extend both sides in step.
struct Plan {
    Side ours;
    Side reference;
    bool compare = true;  // the texts must agree
    bool error = false;   // ours must report a format error
    bool closed = false;  // the format ends here: nothing more may follow
    // The arguments point into these strings. Growing a deque at its end leaves existing elements
    // in place, and moving the plan hands the elements over, so the pointers hold. A vector could
    // relocate short strings and a copied plan would still point at the source's strings.
    std::deque<std::string> strings;
    std::deque<std::wstring> wideStrings;
};

// Argument slots still free. The subtraction is unsigned, so a plan must not exceed kMaxArgs, and
// callers that take one off need at least one slot left.
std::size_t Budget(const Plan& plan)
{
    return kMaxArgs - plan.ours.args.size();
}

void AddLiteral(FuzzedDataProvider& in, Plan& plan)
{
    const std::string text = in.ConsumeRandomLengthString(12);
    std::string escaped;
    for (char c : text) {
        // A NUL would end the format early, so it is dropped. Percent signs are doubled to print
        // as themselves: "a%b" becomes "a%%b".
        if (c == '\0') continue;
        escaped += c;
        if (c == '%') escaped += '%';
    }
    plan.ours.format += escaped;
    plan.reference.format += escaped;
}

// Whether a digit string overflows the engine's accumulation.
bool DigitsOverflow(long long value)
{
    const std::string digits = std::to_string(value);
    long long v = 0;
    for (char c : digits) {
        // The test comes before each multiplication, so the last digit is free. 214748369 passes
        // because its first eight digits give 21474836, while 214748370 fails because they give
        // 21474837.
        if (v > kDigitLimit) return true;
        v = v * 10 + (c - '0');
    }
    return false;
}

// Flags, width and precision as the engine sees them.
struct Header {
    bool left = false;
    bool plus = false;
    bool blank = false;
    bool alternate = false;
    bool zero = false;
    // The effective width after a star value has been resolved; the text field keeps the "*"
    // itself.
    long long width = 0;
    long long precision = -1;  // -1: none
    bool precisionGiven = false;
    bool error = false;
    std::string text;  // flags, width and precision for ours
};

// A precision drawn from the wide range, skipping (600, gapEnd]: floating
// conversions with such precisions make the C library write hundreds of
// megabytes.
long long WidePrecision(long long drawn, long long gapEnd)
{
    // With gapEnd 214748011 a draw of 5000 becomes 214748012, just past the gap. With gapEnd 0 the
    // condition cannot hold and the draw is returned unchanged.
    if (drawn > 600 && drawn <= gapEnd) return gapEnd + 1 + drawn % 1000;
    return drawn;
}

// Floating conversions (gapEnd > 0) get small widths only: the C library
// writes every padding byte into its scratch buffer.
Header MakeHeader(FuzzedDataProvider& in, Plan& plan, std::size_t starsAllowed,
                  long long gapEnd = 0)
{
    // A non-zero gapEnd marks a floating conversion, so one argument controls both the width limit
    // and the skipped precisions.
    const bool smallOnly = gapEnd > 0;
    Header h;
    const int flagCount = in.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < flagCount; ++i) {
        const char flag = "-+ #0"[in.ConsumeIntegralInRange(0, 4)];
        // Flags may repeat in our text, while the booleans only note that each one occurred.
        h.text += flag;
        h.left |= flag == '-';
        h.plus |= flag == '+';
        h.blank |= flag == ' ';
        h.alternate |= flag == '#';
        h.zero |= flag == '0';
    }
    switch (in.ConsumeIntegralInRange(0, 6)) {
        case 1:
        case 2:
            h.width = in.ConsumeIntegralInRange<long long>(1, 40);
            h.text += std::to_string(h.width);
            break;
        case 3:
            h.width =
                in.ConsumeIntegralInRange<long long>(1, smallOnly ? kComparedLimit : 999999999);
            // A width of 999999999 overflows here. Floating widths end at 2000 and cannot.
            h.error = DigitsOverflow(h.width);
            h.text += std::to_string(h.width);
            break;
        case 4:
        case 5:
            // Without a free slot the star is left out altogether, since a "*" with no argument
            // would make the call read one that was not passed.
            if (starsAllowed == 0) break;
            // Uses up the slot, so a star precision further down cannot claim it too.
            --starsAllowed;
            {
                const int width = smallOnly
                                      ? in.ConsumeIntegralInRange(-static_cast<int>(kComparedLimit),
                                                                  static_cast<int>(kComparedLimit))
                                      : in.ConsumeIntegral<int>();
                // Pushed at once, because a star's argument must come before the precision's and
                // before the converted value.
                plan.ours.args.push_back(
                    Integer(Kind::Int, static_cast<unsigned long long>(width)));
                h.text += '*';
                if (width < kStarWidthMin) h.error = true;
                // A negative star width means left-justified with the absolute value: -12 acts as
                // "-" with width 12. The conversion to long long lets even the smallest int be
                // negated.
                if (width < 0) h.left = true;
                h.width = std::llabs(static_cast<long long>(width));
            }
            break;
        default:
            break;
    }
    // The format is already wrong at the width, so no precision is drawn and no further star
    // argument is added.
    if (h.error) return h;
    switch (in.ConsumeIntegralInRange(0, 6)) {
        case 1:
            // A lone "." counts as precision zero, which differs from having no precision.
            h.precision = 0;
            h.precisionGiven = true;
            h.text += '.';
            break;
        case 2:
        case 3:
            h.precision = in.ConsumeIntegralInRange<long long>(0, 40);
            h.precisionGiven = true;
            h.text += "." + std::to_string(h.precision);
            break;
        case 4:
            h.precision = WidePrecision(in.ConsumeIntegralInRange<long long>(0, 999999999), gapEnd);
            h.precisionGiven = true;
            h.error = DigitsOverflow(h.precision);
            h.text += "." + std::to_string(h.precision);
            break;
        case 5:
        case 6:
            if (starsAllowed == 0) break;
            {
                const int precision =
                    in.ConsumeBool()
                        ? in.ConsumeIntegralInRange(-5, 600)
                        : static_cast<int>(std::min<long long>(
                              WidePrecision(in.ConsumeIntegral<int>(), gapEnd), INT32_MAX));
                plan.ours.args.push_back(
                    Integer(Kind::Int, static_cast<unsigned long long>(precision)));
                h.text += ".*";
                if (precision > kStarPrecisionMax) h.error = true;
                // A negative star precision counts as none at all: -3 gives -1 here and leaves
                // precisionGiven false.
                h.precision = precision < 0 ? -1 : precision;
                h.precisionGiven = precision >= 0;
            }
            break;
        default:
            break;
    }
    return h;
}

std::string ReferenceFlags(const Header& h, const char* allowed)
{
    std::string flags;
    // The order must match the characters of "-+ #0", as one index serves both.
    const bool set[] = {h.left, h.plus, h.blank, h.alternate, h.zero};
    for (int i = 0; i < 5; ++i) {
        if (set[i] && std::strchr(allowed, "-+ #0"[i]) != nullptr) flags += "-+ #0"[i];
    }
    return flags;
}

// "%" with flags, width and precision in digits for the C library.
std::string ReferenceHeader(const Header& h, const char* flags, long long precisionCap)
{
    // Stars become plain digits, so the reference needs no arguments for them. Left-justified
    // width 8 and precision 600 with a cap of 512 give "%-8.512". A negative cap drops the
    // precision.
    std::string text = "%" + ReferenceFlags(h, flags);
    if (h.width > 0) text += std::to_string(h.width);
    if (h.precision >= 0 && precisionCap >= 0)
        text += "." + std::to_string(std::min(h.precision, precisionCap));
    return text;
}

void CompareOnlyIfSmall(Plan& plan, const Header& h, bool precisionMatters)
{
    // Only the comparison is switched off. The call to ours still runs with the large width, and
    // the checks on bounds, result and termination still apply.
    if (h.width > kComparedLimit || (precisionMatters && h.precision > kComparedLimit))
        plan.compare = false;
}

// Pairs a prefix of ours with the argument types it reads and the C library prefix that reads the
// same value.
struct IntegerSize {
    const char* ours;
    Kind signedKind;
    Kind unsignedKind;
    const char* reference;
};

// Prefixes the C library lacks, or treats differently, are mapped to a standard one: "I64" to "l",
// "hN" to "h", and "w" to none. Ours and reference must read the same argument type in every row.
const IntegerSize kIntegerSizes[] = {
    {"", Kind::Int, Kind::UInt, ""},
    {"hh", Kind::Int, Kind::UInt, "hh"},
    {"h", Kind::Int, Kind::UInt, "h"},
    {"l", Kind::Long, Kind::ULong, "l"},
    {"ll", Kind::LongLong, Kind::ULongLong, "ll"},
    {"L", Kind::LongLong, Kind::ULongLong, "ll"},
    {"q", Kind::LongLong, Kind::ULongLong, "ll"},
    {"j", Kind::Long, Kind::ULong, "j"},
    {"z", Kind::Long, Kind::ULong, "z"},
    {"Z", Kind::Long, Kind::ULong, "z"},
    {"t", Kind::Long, Kind::ULong, "t"},
    {"I", Kind::Long, Kind::ULong, "l"},
    {"I32", Kind::Int, Kind::UInt, ""},
    {"I64", Kind::Long, Kind::ULong, "l"},
    {"w", Kind::Int, Kind::UInt, ""},
    {"N", Kind::Int, Kind::UInt, ""},
    {"Nll", Kind::LongLong, Kind::ULongLong, "ll"},
    {"hN", Kind::Int, Kind::UInt, "h"},
};

void AddInteger(FuzzedDataProvider& in, Plan& plan)
{
    // One slot is held back for the converted value. The header is built first so that its star
    // arguments precede that value.
    const Header h = MakeHeader(in, plan, Budget(plan) - 1);
    const IntegerSize& size =
        kIntegerSizes[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kIntegerSizes) - 1)];
    const char conversion = "diouxX"[in.ConsumeIntegralInRange(0, 5)];
    const bool isSigned = conversion == 'd' || conversion == 'i';
    // All 64 bits are drawn for every size, and Dispatch cuts them to the argument's type:
    // 0x100000005 passed as an int is 5.
    const Arg value = Integer(isSigned ? size.signedKind : size.unsignedKind,
                              in.ConsumeIntegral<std::uint64_t>());
    plan.ours.format += "%" + h.text + size.ours + conversion;
    plan.ours.args.push_back(value);
    plan.error |= h.error;
    CompareOnlyIfSmall(plan, h, false);
    plan.reference.format += ReferenceHeader(h, "-+ #0", 512) + size.reference + conversion;
    plan.reference.args.push_back(value);
}

void AddPointer(FuzzedDataProvider& in, Plan& plan)
{
    const Header h = MakeHeader(in, plan, Budget(plan) - 1);
    // Half of the pointers are null, as a random 64-bit value would hardly ever be.
    const Arg value =
        Integer(Kind::Pointer, in.ConsumeBool() ? 0 : in.ConsumeIntegral<std::uint64_t>());
    plan.ours.format += "%" + h.text + "p";
    plan.ours.args.push_back(value);
    plan.error |= h.error;
    CompareOnlyIfSmall(plan, h, false);
    // No precision and no sign flags; a given precision turns zero padding off.
    plan.reference.format += ReferenceHeader(h, h.precisionGiven ? "-#" : "-#0", -1) + "p";
    plan.reference.args.push_back(value);
}

// Size prefixes around character and string conversions.
const char* const kTextSizes[] = {"",  "",  "h", "hh", "l",   "w",   "ll",
                                  "L", "j", "z", "t",  "I32", "I64", "N"};

// An explicit prefix wins over the letter: "ls" is wide and "hS" is narrow. Any other prefix
// leaves it to the case of the letter, so "zS" is wide.
bool IsWide(const std::string& size, char conversion)
{
    if (size == "l" || size == "w") return true;
    if (size == "h" || size == "hh") return false;
    return conversion == 'C' || conversion == 'S';
}

wchar_t WideCharacter(FuzzedDataProvider& in)
{
    // Six of eight draws are ASCII. A character the C library cannot convert makes its whole call
    // fail, and then only that failure could be compared, not the text.
    switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0:
            return static_cast<wchar_t>(in.ConsumeIntegral<std::uint32_t>());
        case 1:
            return static_cast<wchar_t>(in.ConsumeIntegralInRange(0x80, 0x10FFFF));
        default:
            return static_cast<wchar_t>(in.ConsumeIntegralInRange(1, 0x7F));
    }
}

void AddCharacter(FuzzedDataProvider& in, Plan& plan)
{
    const Header h = MakeHeader(in, plan, Budget(plan) - 1);
    const std::string size =
        kTextSizes[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kTextSizes) - 1)];
    const char conversion = in.ConsumeBool() ? 'c' : 'C';
    const bool wide = IsWide(size, conversion);
    // The wide form reads a wint_t, which is unsigned here, and the narrow form reads an int.
    const Arg value = wide ? Integer(Kind::UInt, static_cast<std::uint32_t>(WideCharacter(in)))
                           : Integer(Kind::Int, in.ConsumeIntegral<std::uint32_t>());
    plan.ours.format += "%" + h.text + size + conversion;
    plan.ours.args.push_back(value);
    plan.error |= h.error;
    CompareOnlyIfSmall(plan, h, false);
    plan.reference.format += ReferenceHeader(h, "-+ #0", kNoCap) + (wide ? "lc" : "c");
    plan.reference.args.push_back(value);
}

void AddString(FuzzedDataProvider& in, Plan& plan)
{
    const Header h = MakeHeader(in, plan, Budget(plan) - 1);
    const std::string size =
        kTextSizes[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kTextSizes) - 1)];
    const char conversion = in.ConsumeBool() ? 's' : 'S';
    const bool wide = IsWide(size, conversion);
    const bool null = in.ConsumeIntegralInRange(0, 7) == 0;
    plan.ours.format += "%" + h.text + size + conversion;
    plan.error |= h.error;
    // Precision is held to the limit for wide strings only; a narrow string is compared whatever
    // its precision.
    CompareOnlyIfSmall(plan, h, wide);
    const std::string header = ReferenceHeader(h, "-+ #0", kNoCap);
    if (null) {
        // The null keeps the pointer type our conversion reads, while the reference prints a
        // narrow "(null)" in both cases. Width and precision apply to that text too, so ".3" gives
        // "(nu".
        plan.ours.args.push_back(Text(wide ? Kind::WideString : Kind::String, nullptr));
        plan.reference.format += header + "s";
        plan.reference.args.push_back(Text(Kind::String, "(null)"));
    } else if (wide) {
        std::wstring& text = plan.wideStrings.emplace_back();
        const int length = in.ConsumeIntegralInRange(0, 24);
        // The string must be complete before c_str() is taken, since appending may move its
        // characters.
        for (int i = 0; i < length; ++i) text += WideCharacter(in);
        plan.ours.args.push_back(Text(Kind::WideString, text.c_str()));
        plan.reference.format += header + "ls";
        // Both sides share one pointer, so they read the same characters.
        plan.reference.args.push_back(plan.ours.args.back());
    } else {
        const std::string& text = plan.strings.emplace_back(in.ConsumeRandomLengthString(48));
        plan.ours.args.push_back(Text(Kind::String, text.c_str()));
        plan.reference.format += header + "s";
        plan.reference.args.push_back(plan.ours.args.back());
    }
}

// Only "L" and "q" select long double; the rest go with a plain double. The doubled empty entry
// makes a bare conversion more frequent.
const char* const kFloatingSizes[] = {"",  "",  "l", "L", "q", "h", "hh",  "ll",
                                      "j", "z", "Z", "t", "w", "N", "I32", "I64"};

long double FloatingValue(FuzzedDataProvider& in, bool longDouble)
{
    double value = 0;
    if (in.ConsumeBool()) {
        // Raw bits reach NaN, infinities and subnormal numbers, which the other branch's draw of
        // finite values may seldom or never give.
        const std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
        std::memcpy(&value, &bits, sizeof(value));
    } else {
        value = in.ConsumeFloatingPoint<double>();
    }
    if (!longDouble) return value;
    // Scaling by a power of two up to 16000 either way reaches magnitudes that no double can hold.
    return std::ldexp(static_cast<long double>(value), in.ConsumeIntegralInRange(-16000, 16000));
}

void AddFloating(FuzzedDataProvider& in, Plan& plan)
{
    // The size comes before the header because it decides which precision limit MakeHeader gets.
    const std::string size =
        kFloatingSizes[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kFloatingSizes) - 1)];
    const bool longDouble = size == "L" || size == "q";
    const long long limit = longDouble ? kLongDoublePrecisionMax : kDoublePrecisionMax;
    const Header h = MakeHeader(in, plan, Budget(plan) - 1, limit);
    const char conversion = "eEfFgG"[in.ConsumeIntegralInRange(0, 5)];
    const Arg value =
        Real(longDouble ? Kind::LongDouble : Kind::Double, FloatingValue(in, longDouble));
    plan.ours.format += "%" + h.text + size + conversion;
    plan.ours.args.push_back(value);
    plan.error |= h.error;
    // Ours still consumes the argument, but the reference gets neither conversion nor argument.
    // The literals on both sides must then meet: "a%.214748012fb" has to give "ab".
    if (h.precision > limit) return;  // writes nothing
    plan.reference.format +=
        ReferenceHeader(h, "-+ #0", kNoCap) + (longDouble ? "L" : "") + conversion;
    plan.reference.args.push_back(value);
}

// "I" before a character that neither completes "I32" or "I64" nor is an
// integer conversion: the "I" is printed and the conversion ends.
void AddLiteralI(FuzzedDataProvider& in, Plan& plan)
{
    // No value is converted, so every free slot may go to stars.
    const Header h = MakeHeader(in, plan, Budget(plan));
    const char next = "sScCpfeEgGkyI!&"[in.ConsumeIntegralInRange(0, 14)];
    const bool atEnd = in.ConsumeIntegralInRange(0, 7) == 0;
    const std::string size = in.ConsumeBool() ? "" : "l";
    plan.ours.format += "%" + h.text + size + "I";
    // Flags, width and size have no effect on the printed letter: "%-8Is" must give "Is".
    plan.reference.format += "I";
    plan.error |= h.error;
    if (atEnd) {
        // A literal added after this could start with "64" or "d" and turn the "I" into a real
        // size prefix.
        plan.closed = true;
        return;
    }
    plan.ours.format += next;
    plan.reference.format += next;
}

// Specifications that are format errors.
void AddInvalid(FuzzedDataProvider& in, Plan& plan)
{
    static const char* const kBad[] = {
        "n",   "ln", "hhn", "a",   "A",    "La",   "b",      "k",   "m",     "y",   "!",
        "$",   "&",  "'d",  "hld", "lhd",  "hhhd", "llld",   "zjd", "lI64d", "Lqf", "jzu",
        "wwc", "-%", "*5d", "5*d", ".*5d", ".5*d", "5.3.2d", "5-d", "1$d"};
    // Holds one slot back for a "*" in the chosen ending: with three free slots the header may use
    // two.
    const Header h = MakeHeader(in, plan, Budget(plan) >= 2 ? Budget(plan) - 1 : 0);
    plan.ours.format += "%" + h.text;
    // Nothing is added to the reference, because Check returns for an erroneous plan before it
    // compares texts.
    plan.error = true;
    if (in.ConsumeIntegralInRange(0, 5) == 0) {
        // Any literal that followed would be read as part of the unfinished conversion and could
        // complete it.
        plan.closed = true;  // the format ends inside the conversion
        return;
    }
    std::string bad = kBad[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kBad) - 1)];
    // A "*" may be taken before the error shows: it needs its argument.
    if (bad.find('*') != std::string::npos) {
        if (Budget(plan) > 0)
            plan.ours.args.push_back(Integer(Kind::Int, 3));
        else
            bad = "n";
    }
    plan.ours.format += bad;
}

void AddSpecification(FuzzedDataProvider& in, Plan& plan)
{
    // Of twelve draws, integers get three, floating values and strings two each, and the other
    // choices one each.
    switch (in.ConsumeIntegralInRange(0, 11)) {
        case 0:
        case 1:
        case 2:
            AddInteger(in, plan);
            break;
        case 3:
        case 4:
            AddFloating(in, plan);
            break;
        case 5:
            AddString(in, plan);
            break;
        case 6:
            AddCharacter(in, plan);
            break;
        case 7:
            AddPointer(in, plan);
            break;
        case 8:
            plan.ours.format += "%%";
            plan.reference.format += "%%";
            break;
        case 9:
            AddLiteralI(in, plan);
            break;
        case 10:
            AddInvalid(in, plan);
            break;
        default:
            AddString(in, plan);
            break;
    }
}

Plan MakePlan(FuzzedDataProvider& in)
{
    Plan plan;
    const int specs = in.ConsumeIntegralInRange(0, kMaxSpecs);
    AddLiteral(in, plan);
    // The Add functions take one off the budget, so it must be above zero here. An error or a
    // closed format also ends the loop, as later parts would be out of reach or would change what
    // came before.
    for (int i = 0; i < specs && Budget(plan) > 0 && !plan.error && !plan.closed; ++i) {
        AddSpecification(in, plan);
        if (!plan.closed) AddLiteral(in, plan);
    }
    return plan;
}

struct Capacity {
    std::size_t destMax;
    std::size_t count;
    bool nullDest;
    bool nullFormat;
};

Capacity MakeCapacity(FuzzedDataProvider& in)
{
    // The ranges overlap, so the count falls below the capacity in some calls and above it in
    // others. At most one of the special values below replaces them.
    Capacity c{in.ConsumeIntegralInRange<std::size_t>(1, kMaxCapacity),
               in.ConsumeIntegralInRange<std::size_t>(0, kMaxCapacity + 100), false, false};
    switch (in.ConsumeIntegralInRange(0, 15)) {
        case 0:
            c.destMax = 0;
            break;
        case 1:
            // These capacities are only claimed. Check allocates what the call may use, so an
            // accepted huge destMax with count 20 gets 21 usable bytes.
            c.destMax =
                in.PickValueInArray({std::size_t{0x80000000}, SIZE_MAX, VRL::kSecureFormatMaxDest});
            break;
        case 2:
            c.count = in.PickValueInArray(
                {VRL::kSecureFormatMaxCount, VRL::kSecureFormatMaxCount + 1, SIZE_MAX});
            break;
        case 3:
            c.nullDest = true;
            break;
        case 4:
            c.nullFormat = true;
            break;
        default:
            break;
    }
    return c;
}

bool Rejected(const Capacity& c)
{
    return c.count > VRL::kSecureFormatMaxCount || c.destMax == 0 ||
           c.destMax > VRL::kSecureFormatMaxDest || c.nullDest || c.nullFormat;
}

// Prints both formats before aborting, because the raw fuzz input does not show them.
void Require(bool condition, const char* what, const Plan& plan)
{
    if (condition) return;
    std::fprintf(stderr, "%s\n  ours: \"%s\"\n  reference: \"%s\"\n", what,
                 plan.ours.format.c_str(), plan.reference.format.c_str());
    std::abort();
}

void Check(const Plan& plan, const Capacity& c)
{
    // The engine's buffer: the only bytes the call may write.
    std::size_t size = 1;
    if (!Rejected(c))
        size = c.destMax > c.count ? c.count + 1 : c.destMax;
    else if (c.destMax >= 1 && c.destMax <= VRL::kSecureFormatMaxDest)
        size = 1;
    std::vector<char> arena(size + kGuardBytes, kFill);

    Call ours{c.nullFormat ? nullptr : plan.ours.format.c_str(),
              c.nullDest ? nullptr : arena.data(),
              c.destMax,
              c.count,
              false,
              0};
    Dispatch(&ours, plan.ours.args);
    // Bytes past the usable part must still hold the fill value, and this is checked for rejected
    // calls too.
    for (std::size_t i = size; i < arena.size(); ++i)
        Require(arena[i] == kFill, "byte written past the capacity", plan);

    if (Rejected(c)) {
        Require(ours.result == -1, "rejected arguments must give -1", plan);
        const bool emptied =
            !c.nullDest && c.destMax >= 1 && c.destMax <= VRL::kSecureFormatMaxDest;
        // A usable destination with a valid capacity must be emptied even though the call is
        // refused. With destMax 0 or one above the maximum, its first byte must still be the fill
        // value.
        Require(c.nullDest || arena[0] == (emptied ? '\0' : kFill),
                "wrong destination after rejection", plan);
        return;
    }
    // The terminator needs a byte of its own, so the largest length is size - 1.
    Require(ours.result >= -1 && ours.result < static_cast<int>(size), "result out of range", plan);
    if (ours.result >= 0)
        Require(arena[static_cast<std::size_t>(ours.result)] == '\0', "text not terminated", plan);
    if (plan.error) {
        Require(ours.result == -1 && arena[0] == '\0',
                "format error must give -1 and an empty text", plan);
        return;
    }
    // Two outcomes share -1 here: a failure that leaves an empty text, and a text cut after count
    // characters with its terminator at that index.
    if (ours.result == -1 && c.destMax > c.count) {
        Require(arena[0] == '\0' || arena[c.count] == '\0', "cut text not terminated", plan);
    }
    if (!plan.compare) return;

    static char text[1 << 16];
    Call reference{plan.reference.format.c_str(), text, sizeof(text), 0, true, 0};
    Dispatch(&reference, plan.reference.args);
    // vsnprintf returns the length the full text would have, so a result this large means the
    // buffer holds only a part.
    if (reference.result >= static_cast<int>(sizeof(text))) return;
    // Happens for instance with a wide character that has no multibyte form in the current locale.
    // Ours must then fail as well and leave nothing behind.
    if (reference.result < 0) {
        Require(ours.result == -1 && arena[0] == '\0', "C library failed but ours did not", plan);
        return;
    }
    const auto length = static_cast<std::size_t>(reference.result);
    // With destMax 100 and count 20, size is 21: a text of 20 fits, and one of 25 must give -1
    // with its first 20 characters kept. With destMax 20 and count 100, a text of 25 must give -1
    // and an empty destination.
    if (length < size) {
        Require(ours.result == reference.result, "result differs from the C library", plan);
        // Compared by length, because a "%c" can put a NUL in the middle of the text.
        Require(std::memcmp(arena.data(), text, length) == 0, "text differs from the C library",
                plan);
    } else if (c.destMax > c.count) {
        Require(ours.result == -1, "cut text must give -1", plan);
        Require(std::memcmp(arena.data(), text, c.count) == 0 && arena[c.count] == '\0',
                "cut text differs from the C library's start", plan);
    } else {
        Require(ours.result == -1 && arena[0] == '\0', "text over capacity must leave dest empty",
                plan);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    // The order of draws decides what a saved input means, so changing it gives existing inputs a
    // different meaning.
    const Capacity capacity = MakeCapacity(in);
    // Must stay alive until Check returns, as its arguments point into its own strings.
    const Plan plan = MakePlan(in);
    Check(plan, capacity);
    return 0;
}

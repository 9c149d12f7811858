// Number parsing and formatting of the string.
#include "CString.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace lumo {

// Each member below is defined outside its class template, so its header has to name the same
// parameters in the same order as the class does.
#define LUMO_STRING_TEMPLATE template <class Allocator, int InlineBytes, class Derived>
#define LUMO_STRING CStringBase<Allocator, InlineBytes, Derived>

namespace {

// The value of a digit character, or 99 for anything that is not one.
template <class T>
unsigned digitValue(T c)
{
    // The unsigned type keeps a signed character above 127 from turning negative. 99 lies above
    // both radixes stoiInner uses, so its single test d >= radix rejects foreign characters as
    // well as A to F in a decimal text.
    const auto code = static_cast<std::make_unsigned_t<T>>(c);
    if (code >= '0' && code <= '9')
        return code - '0';
    if (code >= 'a' && code <= 'f')
        return code - 'a' + 10;
    if (code >= 'A' && code <= 'F')
        return code - 'A' + 10;
    return 99;
}

// An exponent beyond any double's range; larger texts are held here instead of overflowing.
constexpr int ExponentLimit = 100000;
// Fraction digits beyond this many significant ones no longer change a double; adding them
// would only overflow the digit integer to infinity.
constexpr double FractionLimit = 1e300;

// 10^0 to 10^20, all exact in a double.
constexpr double Pow10[21] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9, 1e10,
                              1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};

// A rounded double as a 64-bit integer, saturating where the integer range ends.
long long saturateToInt64(double r)
{
    // 2^63 is exact in a double while LLONG_MAX is not, hence >= here and a strict < below, where
    // -2^63 itself still fits. NaN would pass both tests, so ftos sorts it out beforehand.
    if (r >= 9223372036854775808.0)
        return LLONG_MAX;
    if (r < -9223372036854775808.0)
        return LLONG_MIN;
    return static_cast<long long>(r);
}

char digitChar(unsigned d)
{
    // 10 gives A and 35 gives Z, which is why itos accepts no radix above 36.
    return static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
}

} // namespace

// Reads an optional minus, an optional hexadecimal prefix (#, $, 0x or 0X) and then digits up to
// the terminating zero. The whole text has to fit: a space, a plus sign or a trailing letter gives
// 0 with ok false. ok may be null.
LUMO_STRING_TEMPLATE
template <class T>
int LUMO_STRING::stoiInner(const T* text, bool* ok)
{
    const T* p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    unsigned radix = 10;
    if (*p == '#' || *p == '$') {
        radix = 16;
        ++p;
    } else if (*p == '0') {
        if (p[1] == 'x' || p[1] == 'X') {
            radix = 16;
            p += 2;
        } else if (p[1] == 0) {
            // A lone zero is answered here, because stepping over it as padding would leave no
            // digits and count as a failure.
            if (ok != nullptr)
                *ok = true;
            return 0;
        } else {
            // A leading zero is padding and does not select octal: "010" gives 10.
            ++p;
        }
    }
    // An empty text, a lone minus or a prefix without digits fails here.
    bool good = *p != 0;
    uint32_t value = 0;
    for (; good && *p != 0; ++p) {
        const unsigned d = digitValue(*p);
        if (d >= radix)
            good = false;
        // Unsigned arithmetic wraps instead of overflowing, so "#FFFFFFFF" is accepted and becomes
        // -1.
        value = value * radix + d;
    }
    if (ok != nullptr)
        *ok = good;
    if (!good)
        return 0;
    // Negating before the cast lets "-2147483648" through, whose magnitude does not fit an int.
    if (negative)
        value = 0u - value;
    return static_cast<int>(value);
}

// A state machine that only moves forward: whole part, fraction, exponent. Digits are gathered as
// integers and scaled at the end: "-12.5e2" collects 12, 5 with one fraction digit, and exponent
// 2, giving 12.5 * 100 and then -1250. A character that does not fit ends the reading with ok
// false, but the value read so far is still returned.
LUMO_STRING_TEMPLATE
template <class T>
double LUMO_STRING::stofInner(const T* text, bool* ok)
{
    enum class State { Start, Whole, Fraction, Exponent, ExponentSigned };
    State state = State::Start;
    int digits = 0; // in the current section
    bool negative = false;
    bool exponentNegative = false;
    double whole = 0.0;
    double fraction = 0.0;
    int fractionDigits = 0;
    int exponent = 0;
    bool good = true;

    for (const T* p = text; *p != 0; ++p) {
        const T c = *p;
        if (c == '+' || c == '-') {
            // A sign is accepted in two places, at the very start and directly after the e;
            // elsewhere it falls through to the failure below.
            if (state == State::Start) {
                negative = c == '-';
                state = State::Whole;
                continue;
            }
            if (state == State::Exponent && digits == 0) {
                exponentNegative = c == '-';
                state = State::ExponentSigned;
                continue;
            }
        } else if (c == '.' || c == ',') {
            if (state == State::Start || state == State::Whole) {
                state = State::Fraction;
                // The count restarts with each section, so the last one needs a digit of its own:
                // ".5" is a number, "1." and "1e" are not.
                digits = 0;
                continue;
            }
        } else if (c == 'e' || c == 'E') {
            if ((state == State::Whole || state == State::Fraction) && digits > 0) {
                state = State::Exponent;
                digits = 0;
                continue;
            }
        } else if (c >= '0' && c <= '9') {
            const int d = static_cast<int>(c - '0');
            if (state == State::Start)
                state = State::Whole;
            if (state == State::Whole) {
                whole = whole * 10.0 + d;
            } else if (state == State::Fraction) {
                if (fraction < FractionLimit) {
                    fraction = fraction * 10.0 + d;
                    ++fractionDigits;
                }
            } else if (exponent < ExponentLimit) {
                // The test comes before the step, so 99999 can still grow to 999999, which is well
                // inside an int.
                exponent = exponent * 10 + d;
            }
            ++digits;
            continue;
        }
        good = false;
        break;
    }
    if (good)
        good = digits > 0;
    if (ok != nullptr)
        *ok = good;

    double value = whole + fraction * std::pow(10.0, -fractionDigits);
    value = value * std::pow(10.0, exponentNegative ? -exponent : exponent);
    // Subtracting from 0.0 makes "-0" a plain zero rather than a negative one.
    return negative ? 0.0 - value : value;
}

LUMO_STRING_TEMPLATE
int LUMO_STRING::stoi(bool* ok) const
{
    // The same storage holds wchar_t or single bytes, and wide tells which, so it must be tested
    // before the cast.
    if (wide)
        return stoiInner(reinterpret_cast<const wchar_t*>(data), ok);
    return stoiInner(reinterpret_cast<const unsigned char*>(data), ok);
}

LUMO_STRING_TEMPLATE
double LUMO_STRING::stof(bool* ok) const
{
    if (wide)
        return stofInner(reinterpret_cast<const wchar_t*>(data), ok);
    return stofInner(reinterpret_cast<const unsigned char*>(data), ok);
}

LUMO_STRING_TEMPLATE
int LUMO_STRING::getInt(int def, bool* ok) const
{
    // stoi returns 0 for unreadable text, which is also a valid number. The local flag tells the
    // two apart even if the caller passes no ok.
    bool good = false;
    const int value = stoi(&good);
    if (ok != nullptr)
        *ok = good;
    return good ? value : def;
}

LUMO_STRING_TEMPLATE
double LUMO_STRING::getDouble(double def, bool* ok) const
{
    // stof can return the part before a bad character; with this flag such a text gives def
    // instead.
    bool good = false;
    const double value = stof(&good);
    if (ok != nullptr)
        *ok = good;
    return good ? value : def;
}

// Writes the digits backwards into a local buffer and reverses them into the result. An unusable
// radix becomes 10. width is a minimum that includes the minus sign: -5 with width 4 gives "-005",
// and 5 gives "0005".
LUMO_STRING_TEMPLATE
template <class T>
Derived LUMO_STRING::itos(T value, int width, int radix)
{
    using Magnitude = std::make_unsigned_t<T>;
    if (radix < 2 || radix > 36)
        radix = 10;
    const bool negative = value < 0;
    // The magnitude in the unsigned type, so that the most negative value has one too.
    Magnitude magnitude = negative ? Magnitude(0) - static_cast<Magnitude>(value) : static_cast<Magnitude>(value);

    // The longest output is a 64-bit value in radix 2, 64 digits plus a sign; the padding limits
    // below stay within that too.
    char reversed[80];
    int n = 0;
    // The body runs once even for zero, which gives "0" rather than an empty text.
    do {
        reversed[n++] = digitChar(static_cast<unsigned>(magnitude % static_cast<Magnitude>(radix)));
        magnitude /= static_cast<Magnitude>(radix);
    } while (magnitude > 0);
    const int padTo = negative ? (width - 1 < 63 ? width - 1 : 63) : (width < 64 ? width : 64);
    while (n < padTo)
        reversed[n++] = '0';
    if (negative)
        reversed[n++] = '-';

    Derived result;
    char* out = result.setLengthInitASCII(n);
    for (int i = 0; i < n; ++i)
        out[i] = reversed[n - 1 - i];
    return result;
}

// Treats value as a count of units of 10^-decimals: -1234 with 2 decimals gives "-12.34", and 5
// gives "0.05". With no decimals it is a plain itos without a point.
LUMO_STRING_TEMPLATE
Derived LUMO_STRING::convertIntToStringDec(long long value, int decimals)
{
    if (decimals < 1)
        return itos<long long>(value, 0, 10);
    if (decimals > 64)
        decimals = 64;
    const bool negative = value < 0;
    unsigned long long magnitude =
        negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);

    char reversed[96];
    int n = 0;
    // Fraction digits first; once the value has run out they are the zero padding.
    for (int i = 0; i < decimals; ++i) {
        reversed[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    }
    reversed[n++] = '.';
    // Running at least once puts a zero before the point when the fraction has used up all digits.
    do {
        reversed[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (negative)
        reversed[n++] = '-';

    Derived result;
    char* out = result.setLengthInitASCII(n);
    for (int i = 0; i < n; ++i)
        out[i] = reversed[n - 1 - i];
    return result;
}

// Scales the value to an integer, rounds halves away from zero and lets the integer formatter
// place the point: 3.14159 with 2 decimals becomes 314 and then "3.14". Going through an integer
// also drops the sign of a tiny negative, so -0.001 gives "0.00".
LUMO_STRING_TEMPLATE
Derived LUMO_STRING::ftos(double value, int decimals)
{
    if (std::isnan(value))
        return Derived("nan");
    if (std::isinf(value))
        return Derived(value > 0 ? "inf" : "-inf");
    if (decimals < 0)
        decimals = 0;
    // 20 is the last index of Pow10.
    if (decimals > 20)
        decimals = 20;
    if (decimals == 0)
        return itos<long long>(saturateToInt64(std::round(value)), 0, 10);
    return convertIntToStringDec(saturateToInt64(std::round(value * Pow10[decimals])), decimals);
}

using StringBase = CStringBase<CLumoMemAllocator, 27, CString>;
// The definitions live in this source, so other sources can link only to the forms instantiated
// here; itos for a further integer type needs its own line.
template int StringBase::stoiInner<unsigned char>(const unsigned char*, bool*);
template int StringBase::stoiInner<wchar_t>(const wchar_t*, bool*);
template double StringBase::stofInner<unsigned char>(const unsigned char*, bool*);
template double StringBase::stofInner<wchar_t>(const wchar_t*, bool*);
template int StringBase::stoi(bool*) const;
template double StringBase::stof(bool*) const;
template int StringBase::getInt(int, bool*) const;
template double StringBase::getDouble(double, bool*) const;
template CString StringBase::itos<int>(int, int, int);
template CString StringBase::itos<long long>(long long, int, int);
template CString StringBase::convertIntToStringDec(long long, int);
template CString StringBase::ftos(double, int);

} // namespace lumo

#include "Domain/Coding/Decimal.h"

#include <charconv>
#include <limits>
#include <stdexcept>
#include <string>

namespace zoduze {

namespace {

using i128 = DecimalInt128;
__extension__ typedef unsigned __int128 u128;

// 10^n for n in 0...38, the powers that fit.
constexpr u128 pow10(int n)
{
    u128 result = 1;
    for (int i = 0; i < n; ++i) result *= 10;
    return result;
}

// Largest magnitude with 38 digits.
constexpr u128 maxSignificand = pow10(Decimal::maxDigits) - 1;

// Significands never exceed 38 digits, so their magnitude is always representable.
u128 magnitude(i128 value)
{
    return value < 0 ? u128(-value) : u128(value);
}

[[noreturn]] void doesNotFit()
{
    throw std::overflow_error("decimal result does not fit");
}

int digitCount(i128 value)
{
    if (value < 0) value = -value;
    int digits = 0;
    while (value != 0) {
        value /= 10;
        ++digits;
    }
    return digits;
}

}  // namespace

Decimal::Decimal(long long integer)
    : m_significand(integer)
{
    normalise();
}

Decimal::Decimal(i128 significand, int exponent)
    : m_significand(significand)
    , m_exponent(exponent)
{
    normalise();
}

void Decimal::normalise()
{
    if (m_significand == 0) {
        m_exponent = 0;
        return;
    }
    while (m_significand % 10 == 0) {
        m_significand /= 10;
        ++m_exponent;
    }
}

std::optional<Decimal> Decimal::parse(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && text[i] == u'-') {
        negative = true;
        ++i;
    }
    std::string digits;  // significant digits, leading zeros dropped
    long long exponent = 0;
    bool anyIntegerDigit = false;
    while (i < n && text[i].isDigit() && text[i].unicode() < 0x80) {
        anyIntegerDigit = true;
        if (!(digits.empty() && text[i] == u'0')) digits.push_back(char(text[i].unicode()));
        ++i;
    }
    if (!anyIntegerDigit) return std::nullopt;
    if (i < n && text[i] == u'.') {
        ++i;
        bool anyFractionDigit = false;
        while (i < n && text[i].unicode() >= u'0' && text[i].unicode() <= u'9') {
            anyFractionDigit = true;
            if (!(digits.empty() && text[i] == u'0')) digits.push_back(char(text[i].unicode()));
            --exponent;
            ++i;
        }
        if (!anyFractionDigit) return std::nullopt;
    }
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            negativeExponent = text[i] == u'-';
            ++i;
        }
        long long value = 0;
        bool anyExponentDigit = false;
        while (i < n && text[i].unicode() >= u'0' && text[i].unicode() <= u'9') {
            anyExponentDigit = true;
            if (value < 1'000'000'000) value = value * 10 + (text[i].unicode() - u'0');
            ++i;
        }
        if (!anyExponentDigit) return std::nullopt;
        exponent += negativeExponent ? -value : value;
    }
    if (i != n) return std::nullopt;

    // Trailing zeros move into the exponent so that "1000" and "1e3" both fit.
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    if (digits.empty()) return Decimal();
    if (int(digits.size()) > maxDigits) return std::nullopt;
    if (exponent < minExponent || exponent > maxExponent) return std::nullopt;
    i128 significand = 0;
    for (char c : digits) significand = significand * 10 + (c - '0');
    return Decimal(negative ? -significand : significand, int(exponent));
}

QString Decimal::toString() const
{
    if (m_significand == 0) return QStringLiteral("0");
    i128 magnitude = m_significand < 0 ? -m_significand : m_significand;
    std::string digits;
    while (magnitude != 0) {
        digits.insert(digits.begin(), char('0' + int(magnitude % 10)));
        magnitude /= 10;
    }
    std::string out = m_significand < 0 ? "-" : "";
    if (m_exponent >= 0) {
        out += digits;
        out.append(size_t(m_exponent), '0');
    } else {
        const int fractionDigits = -m_exponent;
        if (int(digits.size()) > fractionDigits) {
            out += digits.substr(0, digits.size() - size_t(fractionDigits));
            out += '.';
            out += digits.substr(digits.size() - size_t(fractionDigits));
        } else {
            out += "0.";
            out.append(size_t(fractionDigits) - digits.size(), '0');
            out += digits;
        }
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

std::optional<long long> Decimal::toInt64() const
{
    if (m_exponent < 0) return std::nullopt;
    if (m_significand == 0) return 0;
    // A 64-bit integer has at most 19 digits; checked first so that the scaling below stays far inside 128 bits.
    if (digitCount(m_significand) + m_exponent > 19) return std::nullopt;
    const i128 value = m_significand * i128(pow10(m_exponent));
    if (value > i128(std::numeric_limits<long long>::max()) || value < i128(std::numeric_limits<long long>::min()))
        return std::nullopt;
    return static_cast<long long>(value);
}

double Decimal::toDouble() const
{
    // from_chars reads the point whatever the process locale; strtod-based parsing would not.
    const std::string text = toString().toStdString();
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

Decimal Decimal::operator-() const
{
    return Decimal(-m_significand, m_exponent);
}

Decimal Decimal::operator+(const Decimal& other) const
{
    if (m_significand == 0) return other;
    if (other.m_significand == 0) return *this;
    const Decimal& high = m_exponent >= other.m_exponent ? *this : other;
    const Decimal& low = m_exponent >= other.m_exponent ? other : *this;
    const int shift = high.m_exponent - low.m_exponent;
    // Aligned to the lower exponent, the high term gains `shift` digits. The low term is under 10^38, so
    // when the aligned high term reaches 10^39 (or 2^128) no sum of the two fits in 38 digits; below that
    // the magnitudes are added exactly in 128 unsigned bits, and a sum that overflows them cannot fit either.
    if (shift > maxDigits) doesNotFit();
    const u128 highMagnitude = magnitude(high.m_significand);
    const u128 factor = pow10(shift);
    if (highMagnitude > ~u128(0) / factor) doesNotFit();
    const u128 scaled = highMagnitude * factor;
    const u128 lowMagnitude = magnitude(low.m_significand);
    const bool highNegative = high.m_significand < 0;
    bool negative = highNegative;
    u128 sum = 0;
    if (highNegative == (low.m_significand < 0)) {
        if (scaled > ~u128(0) - lowMagnitude) doesNotFit();
        sum = scaled + lowMagnitude;
    } else if (scaled >= lowMagnitude) {
        sum = scaled - lowMagnitude;
    } else {
        sum = lowMagnitude - scaled;
        negative = !highNegative;
    }
    if (sum == 0) return Decimal();
    int exponent = low.m_exponent;
    while (sum % 10 == 0) {
        sum /= 10;
        ++exponent;
    }
    // An exponent past the range would be written as a number that reading refuses.
    if (sum > maxSignificand || exponent > maxExponent) doesNotFit();
    return Decimal(negative ? -i128(sum) : i128(sum), exponent);
}

Decimal Decimal::operator-(const Decimal& other) const
{
    return *this + (-other);
}

int Decimal::compare(const Decimal& other) const
{
    if (m_significand == other.m_significand && m_exponent == other.m_exponent) return 0;
    const bool aNeg = m_significand < 0;
    const bool bNeg = other.m_significand < 0;
    if (m_significand == 0) return other.m_significand == 0 ? 0 : (bNeg ? 1 : -1);
    if (other.m_significand == 0) return aNeg ? -1 : 1;
    if (aNeg != bNeg) return aNeg ? -1 : 1;
    // Same sign: compare magnitudes by their number of integer digits, then digit by digit.
    const int aMag = digitCount(m_significand) + m_exponent;
    const int bMag = digitCount(other.m_significand) + other.m_exponent;
    int magnitudeOrder = 0;
    if (aMag != bMag) {
        magnitudeOrder = aMag < bMag ? -1 : 1;
    } else {
        const int commonExponent = std::min(m_exponent, other.m_exponent);
        // Both have the same number of integer digits, so aligning needs at most 38 extra digits:
        // compare digit strings instead of scaling to avoid overflow.
        auto digitsOf = [](i128 v) {
            std::string s;
            if (v < 0) v = -v;
            while (v != 0) {
                s.insert(s.begin(), char('0' + int(v % 10)));
                v /= 10;
            }
            return s;
        };
        std::string a = digitsOf(m_significand);
        std::string b = digitsOf(other.m_significand);
        a.append(size_t(m_exponent - commonExponent), '0');
        b.append(size_t(other.m_exponent - commonExponent), '0');
        magnitudeOrder = a == b ? 0 : (a < b ? -1 : 1);
    }
    return aNeg ? -magnitudeOrder : magnitudeOrder;
}

}  // namespace zoduze

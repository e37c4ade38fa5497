#pragma once

#include <QString>

#include <compare>
#include <optional>

namespace zoduze {

__extension__ typedef __int128 DecimalInt128;  // GCC builtin, exact to 38 digits

// An exact base-10 number: significand of up to 38 digits times a power of ten.
// Split percentages use it so that 33.33 + 33.33 + 33.34 is exactly 100.
class Decimal {
public:
    static constexpr int maxDigits = 38;
    static constexpr int minExponent = -128;
    static constexpr int maxExponent = 127;

    constexpr Decimal() = default;
    Decimal(long long integer);  // NOLINT: integers convert without loss

    // Reads JSON number syntax (optional minus, digits, optional fraction and exponent) exactly.
    // Absent when the text is not a number or does not fit in 38 significant digits.
    static std::optional<Decimal> parse(QStringView text);

    // Plain notation: "-" when negative, integer digits, "." and fractional digits only when there is a
    // fractional part, no trailing zeros, no exponent.
    QString toString() const;

    bool isZero() const { return m_significand == 0; }
    bool isNegative() const { return m_significand < 0; }
    // Whole number that fits in a signed 64-bit integer.
    std::optional<long long> toInt64() const;
    double toDouble() const;

    // Exact arithmetic; throws std::overflow_error when the result needs more than 38 digits or an exponent
    // past maxExponent.
    Decimal operator+(const Decimal& other) const;
    Decimal operator-(const Decimal& other) const;
    Decimal operator-() const;
    Decimal& operator+=(const Decimal& other) { return *this = *this + other; }

    friend bool operator==(const Decimal& a, const Decimal& b) { return a.compare(b) == 0; }
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) { return a.compare(b) <=> 0; }

private:
    Decimal(DecimalInt128 significand, int exponent);
    void normalise();
    int compare(const Decimal& other) const;

    DecimalInt128 m_significand = 0;  // trailing zeros removed, so equal values have equal representations
    int m_exponent = 0;
};

}  // namespace zoduze

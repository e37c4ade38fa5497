/*
 * Converts single values between C++ types and Json::Value through pairs of toJson and fromJson
 * overloads, with the date forms they need underneath. Integers, floating-point values and
 * decimals become JSON numbers held as text, while ids, URLs and bytes become strings. Reading
 * checks the JSON kind first, then parses the content, and throws DecodingError when either does
 * not fit. Only the QDateTime overloads use the DateCoding; they go through the ISO 8601 and
 * seconds functions, which meet in UTC instants of millisecond precision.
 */
#include "Domain/Coding/JsonCoding.h"

#include <QTimeZone>

#include <charconv>
#include <cmath>

namespace zoduze {

namespace Json {

namespace {

// Gives -1 when a character is not an ASCII digit, so a bad field stays distinct from a zero.
// There is no bounds check: the caller must know that at + count lies within the text.
int digitsAt(QStringView text, qsizetype at, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i].unicode();
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Every date form spells a year with four digits, so only instants in the years 1 to 9999 (UTC) can be
// written and read again; anything outside is refused when read.
constexpr qint64 earliestMSecs = -62'135'596'800'000;  // 0001-01-01T00:00:00.000Z
constexpr qint64 latestMSecs = 253'402'300'799'999;    // 9999-12-31T23:59:59.999Z

bool writable(qint64 msecs)
{
    return msecs >= earliestMSecs && msecs <= latestMSecs;
}

}  // namespace

// Reads the fixed fields by position, then moves `at` over the optional fraction and the zone;
// anything left over after that makes the text invalid. "2024-03-01T01:30:00+02:00" comes back as
// 2024-02-29T23:30:00 UTC.
std::optional<QDateTime> parseIso8601(QStringView text, bool allowFraction, MissingZone missingZone)
{
    // YYYY-MM-DDTHH:MM:SS is 19 characters, then an optional fraction, then the zone.
    if (text.size() < 19) return std::nullopt;
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    const int second = digitsAt(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) return std::nullopt;
    if (text[4] != u'-' || text[7] != u'-' || (text[10] != u'T' && text[10] != u't') || text[13] != u':'
        || text[16] != u':')
        return std::nullopt;
    qsizetype at = 19;
    int milliseconds = 0;
    if (at < text.size() && text[at] == u'.') {
        if (!allowFraction) return std::nullopt;
        ++at;
        int digits = 0;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
            // Digits after the third are skipped rather than rounded, so ".1239" gives 123. They
            // still count in `digits`, which keeps the scaling below from running.
            if (digits < 3) milliseconds = milliseconds * 10 + (text[at].unicode() - u'0');
            ++digits;
            ++at;
        }
        if (digits == 0) return std::nullopt;
        // Scales a short fraction to milliseconds: ".5" leaves 5 after one digit, and two rounds
        // make it 500.
        for (int d = digits; d < 3; ++d) milliseconds *= 10;
    }
    int offsetSeconds = 0;
    if (at == text.size()) {
        // Otherwise the offset stays 0 and the fields are taken as UTC.
        if (missingZone == MissingZone::refused) return std::nullopt;
    } else if (text[at] == u'Z' || text[at] == u'z') {
        ++at;
    } else if (text[at] == u'+' || text[at] == u'-') {
        // Exactly six characters, as in +05:30, also keeps both digitsAt calls below inside the
        // text. The shorter forms +05 and +0530 are refused.
        if (text.size() - at != 6 || text[at + 3] != u':') return std::nullopt;
        const int offsetHours = digitsAt(text, at + 1, 2);
        const int offsetMinutes = digitsAt(text, at + 4, 2);
        if (offsetHours < 0 || offsetMinutes < 0 || offsetHours > 23 || offsetMinutes > 59) return std::nullopt;
        // The sign covers the minutes too: +05:30 gives 19800 seconds and -05:30 gives -19800.
        offsetSeconds = (offsetHours * 60 + offsetMinutes) * 60 * (text[at] == u'-' ? -1 : 1);
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, milliseconds);
    // So far the fields are only known to be digits; this refuses 30 February, hour 24 or second
    // 60.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    QDateTime result(date, time, QTimeZone(offsetSeconds));
    // The range applies to the instant, not to the written year: 0001-01-01T00:00:00+01:00 is a
    // valid local date but lies before year 1 in UTC.
    if (!result.isValid() || !writable(result.toMSecsSinceEpoch())) return std::nullopt;
    return result.toUTC();
}

// The conversion to UTC comes first, so the Z holds whatever zone the date carries. Without the
// fraction the milliseconds are dropped, not rounded.
QString formatIso8601(const QDateTime& date, bool withFraction, bool withZone)
{
    QString text = date.toUTC().toString(withFraction ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                                                      : QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (withZone) text += u'Z';
    return text;
}

double secondsSince1970(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

// Rounding to whole milliseconds absorbs the small error left by the division in secondsSince1970.
// Out of range gives an invalid QDateTime, which the caller has to test for.
QDateTime dateFromSecondsSince1970(double seconds)
{
    // Range-checked before the conversion to an integer, which would overflow for huge values.
    const double msecs = std::round(seconds * 1000.0);
    // The negated form also catches NaN, for which both comparisons are false.
    if (!(msecs >= double(earliestMSecs) && msecs <= double(latestMSecs))) return {};
    return QDateTime::fromMSecsSinceEpoch(qint64(msecs), Qt::UTC);
}

}  // namespace Json

using Json::DecodingError;

namespace {

[[noreturn]] void wrongType(const char* expected)
{
    throw DecodingError(QStringLiteral("expected %1").arg(QLatin1StringView(expected)));
}

// Parses straight into T, so a float is rounded once from the decimal text and not a second time
// by way of double. The whole text must be consumed, and a value outside the range of T is an
// error.
template <typename T>
T parseFloating(const Json::Value& json, const char* what)
{
    if (!json.isNumber()) wrongType(what);
    const QByteArray text = json.numberText().toLatin1();
    T value{};
    auto result = std::from_chars(text.constData(), text.constData() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.constData() + text.size())
        throw DecodingError(QStringLiteral("number %1 does not fit").arg(json.numberText()));
    return value;
}

}  // namespace

Json::Value toJson(const QUuid& value, const Json::DateCoding&)
{
    return Text::uuidText(value);
}
Json::Value toJson(const QString& value, const Json::DateCoding&)
{
    return value;
}
Json::Value toJson(long long value, const Json::DateCoding&)
{
    return Json::Value::integer(value);
}
Json::Value toJson(double value, const Json::DateCoding&)
{
    return Json::Value::number(value);
}
Json::Value toJson(float value, const Json::DateCoding&)
{
    return Json::Value::single(value);
}
Json::Value toJson(bool value, const Json::DateCoding&)
{
    // The bool constructor of Value is explicit, so it has to be named here.
    return Json::Value(value);
}
Json::Value toJson(const Decimal& value, const Json::DateCoding&)
{
    return Json::Number{value.toString()};
}

Json::Value toJson(const QByteArray& value, const Json::DateCoding&)
{
    return QString::fromLatin1(value.toBase64());
}

Json::Value toJson(const QUrl& value, const Json::DateCoding&)
{
    return QString::fromUtf8(value.toEncoded());
}

// For 1.5 seconds after the epoch the forms give 1.5, "1970-01-01T00:00:01Z",
// "1970-01-01T00:00:01.500Z" and "1970-01-01T00:00:01.500". The second loses the milliseconds, and
// the last can be read back only with zonelessIsUTC set.
Json::Value toJson(const QDateTime& value, const Json::DateCoding& dates)
{
    switch (dates.form) {
    case Json::DateForm::SecondsSince1970: return Json::Value::number(Json::secondsSince1970(value));
    case Json::DateForm::Iso8601: return Json::formatIso8601(value, false);
    case Json::DateForm::Iso8601Fractional: return Json::formatIso8601(value, true);
    case Json::DateForm::Iso8601FractionalZoneless: return Json::formatIso8601(value, true, false);
    }
    return {};
}

void fromJson(const Json::Value& json, QUuid& out, const Json::DateCoding&)
{
    if (!json.isString()) wrongType("a UUID string");
    auto id = Text::parseUuid(json.asString());
    if (!id) throw DecodingError(QStringLiteral("\"%1\" is not a UUID").arg(json.asString()));
    out = *id;
}

void fromJson(const Json::Value& json, QString& out, const Json::DateCoding&)
{
    if (!json.isString()) wrongType("a string");
    out = json.asString();
}

void fromJson(const Json::Value& json, long long& out, const Json::DateCoding&)
{
    if (!json.isNumber()) wrongType("an integer");
    auto exact = Decimal::parse(json.numberText());
    // Going through Decimal avoids double, which cannot hold every 64-bit integer. Failure in
    // either step ends in the same error.
    std::optional<long long> integer = exact ? exact->toInt64() : std::nullopt;
    if (!integer) throw DecodingError(QStringLiteral("%1 is not a 64-bit integer").arg(json.numberText()));
    out = *integer;
}

void fromJson(const Json::Value& json, double& out, const Json::DateCoding&)
{
    out = parseFloating<double>(json, "a number");
}

void fromJson(const Json::Value& json, float& out, const Json::DateCoding&)
{
    out = parseFloating<float>(json, "a number");
}

void fromJson(const Json::Value& json, bool& out, const Json::DateCoding&)
{
    if (!json.isBool()) wrongType("true or false");
    out = json.asBool();
}

void fromJson(const Json::Value& json, Decimal& out, const Json::DateCoding&)
{
    if (!json.isNumber()) wrongType("a decimal number");
    auto value = Decimal::parse(json.numberText());
    if (!value) throw DecodingError(QStringLiteral("%1 does not fit in a decimal").arg(json.numberText()));
    out = *value;
}

void fromJson(const Json::Value& json, QByteArray& out, const Json::DateCoding&)
{
    if (!json.isString()) wrongType("a Base64 string");
    const QByteArray text = json.asString().toLatin1();
    // Requires the padded form that toBase64 writes: one byte 'M' is "TQ==", and a bare "TQ" is
    // refused.
    if (text.size() % 4 != 0) throw DecodingError(QStringLiteral("invalid Base64"));
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 cannot represent characters beyond Latin-1, so the text is converted back and
    // compared to catch a string it changed.
    if (!decoded || QString::fromLatin1(text) != json.asString()) throw DecodingError(QStringLiteral("invalid Base64"));
    out = std::move(*decoded);
}

void fromJson(const Json::Value& json, QUrl& out, const Json::DateCoding&)
{
    if (!json.isString()) wrongType("a URL string");
    QUrl url(json.asString(), QUrl::StrictMode);
    // A URL without a scheme, such as "pictures/a.png", is relative and refused.
    if (!url.isValid() || url.isRelative()) throw DecodingError(QStringLiteral("invalid URL"));
    out = url;
}

// With acceptAnyForm a number is read as seconds and a string as ISO 8601, whatever `form` says.
// Otherwise the JSON kind must match `form`.
void fromJson(const Json::Value& json, QDateTime& out, const Json::DateCoding& dates)
{
    const auto missingZone = dates.zonelessIsUTC ? Json::MissingZone::utc : Json::MissingZone::refused;
    if (dates.acceptAnyForm && !json.isNumber()) {
        // Lenient readers: anything but a number must be a string, and a string that is no date
        // is corrupt data rather than a value of the wrong type.
        if (!json.isString()) wrongType("a string");
        auto date = Json::parseIso8601(json.asString(), true, missingZone);
        if (!date) throw DecodingError(QStringLiteral("Invalid date"));
        out = *date;
        return;
    }
    const bool numberForm = dates.form == Json::DateForm::SecondsSince1970;
    if (json.isNumber() && (numberForm || dates.acceptAnyForm)) {
        const double seconds = parseFloating<double>(json, "a date");
        out = Json::dateFromSecondsSince1970(seconds);
        if (!out.isValid()) throw DecodingError(QStringLiteral("date out of range"));
        return;
    }
    if (json.isString() && (!numberForm || dates.acceptAnyForm)) {
        // Plain Iso8601 refuses a fraction, while the fractional forms also take a text without
        // one.
        const bool fraction = dates.form != Json::DateForm::Iso8601 || dates.acceptAnyForm;
        auto date = Json::parseIso8601(json.asString(), fraction, missingZone);
        if (!date) throw DecodingError(QStringLiteral("\"%1\" is not an ISO 8601 date").arg(json.asString()));
        out = *date;
        return;
    }
    // Reached when the kind does not suit the form, such as a string where seconds are expected,
    // or null.
    wrongType("a date");
}

}  // namespace zoduze

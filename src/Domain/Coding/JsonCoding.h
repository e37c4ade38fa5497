#pragma once

#include "Domain/Coding/Decimal.h"
#include "Domain/Coding/Json.h"
#include "Domain/Coding/Text.h"

#include <QDateTime>
#include <QList>
#include <QUrl>
#include <QUuid>

#include <array>
#include <optional>

// How records become JSON values and back. Every record offers, in namespace zoduze,
//     Json::Value toJson(const R&, const Json::DateCoding& = {});
//     void fromJson(const Json::Value&, R&, const Json::DateCoding&);
// built from ObjectWriter and ObjectReader below, so lists, optionals and nested records compose.
namespace zoduze {

namespace Json {

// Date forms a writer can choose.
enum class DateForm {
    SecondsSince1970,   // a JSON number, fraction of a second kept
    Iso8601,            // "2024-05-01T12:00:00Z", whole seconds
    Iso8601Fractional,  // "2024-05-01T12:00:00.250Z", milliseconds
    // "2024-05-01T12:00:00.250": milliseconds in UTC without a zone designator, the form the cloud
    // service's records carry.
    Iso8601FractionalZoneless,
};

struct DateCoding {
    DateForm form = DateForm::SecondsSince1970;
    // When reading: also accept ISO 8601 strings (with or without fractional seconds) beside numbers,
    // and numbers beside strings. A value that is neither fails as "expected a string"; a string that
    // is not a date fails with the detail "Invalid date".
    bool acceptAnyForm = false;
    // When reading ISO 8601 text: a text without a zone designator is an instant in UTC rather than an
    // error. The cloud service writes its result dates that way.
    bool zonelessIsUTC = false;
};

// What a date text without a zone designator means to the parser.
enum class MissingZone {
    refused,  // the text is no date
    utc,      // the time is in UTC
};

// Strict ISO 8601 internet date-time: "YYYY-MM-DDTHH:MM:SS[.fff...](Z|+HH:MM|-HH:MM)". A date alone fails.
// An offset that carries the instant outside the years 1 to 9999 (UTC) fails too. With `MissingZone::utc`
// the zone designator may be left out, and the time is then read as UTC.
std::optional<QDateTime> parseIso8601(QStringView text, bool allowFraction = true,
                                      MissingZone missingZone = MissingZone::refused);
// In UTC, with the designator "Z" unless `withZone` is false.
QString formatIso8601(const QDateTime& date, bool withFraction, bool withZone = true);

// Seconds since 1970 as a double, the instant kept to the millisecond.
double secondsSince1970(const QDateTime& date);
// An invalid date when the instant lies outside the years 1 to 9999, which no date form can spell.
QDateTime dateFromSecondsSince1970(double seconds);

}  // namespace Json

// ---- Enumerations: raw texts in declaration order ----
//
// template <> struct EnumTexts<SongStatus> {
//     static constexpr std::array names{"idea", "writing", ...};
// };
template <typename E>
struct EnumTexts;

template <typename E>
concept CodedEnum = requires
{
    EnumTexts<E>::names;
};

template <CodedEnum E>
QString rawValue(E value)
{
    return QString::fromLatin1(EnumTexts<E>::names[size_t(value)]);
}

template <CodedEnum E>
std::optional<E> enumFromRaw(QStringView text)
{
    const auto& names = EnumTexts<E>::names;
    for (size_t i = 0; i < names.size(); ++i) {
        if (text == QLatin1StringView(names[i])) return E(i);
    }
    return std::nullopt;
}

template <CodedEnum E>
QList<E> allCases()
{
    QList<E> cases;
    for (size_t i = 0; i < EnumTexts<E>::names.size(); ++i) cases.append(E(i));
    return cases;
}

// ---- Value forms ----

Json::Value toJson(const QUuid& value, const Json::DateCoding& = {});
Json::Value toJson(const QString& value, const Json::DateCoding& = {});
Json::Value toJson(long long value, const Json::DateCoding& = {});
Json::Value toJson(double value, const Json::DateCoding& = {});
Json::Value toJson(float value, const Json::DateCoding& = {});
Json::Value toJson(bool value, const Json::DateCoding& = {});
Json::Value toJson(const Decimal& value, const Json::DateCoding& = {});
Json::Value toJson(const QByteArray& value, const Json::DateCoding& = {});
Json::Value toJson(const QUrl& value, const Json::DateCoding& = {});
Json::Value toJson(const QDateTime& value, const Json::DateCoding& = {});

void fromJson(const Json::Value& json, QUuid& out, const Json::DateCoding&);
void fromJson(const Json::Value& json, QString& out, const Json::DateCoding&);
void fromJson(const Json::Value& json, long long& out, const Json::DateCoding&);
void fromJson(const Json::Value& json, double& out, const Json::DateCoding&);
void fromJson(const Json::Value& json, float& out, const Json::DateCoding&);
void fromJson(const Json::Value& json, bool& out, const Json::DateCoding&);
void fromJson(const Json::Value& json, Decimal& out, const Json::DateCoding&);
void fromJson(const Json::Value& json, QByteArray& out, const Json::DateCoding&);
void fromJson(const Json::Value& json, QUrl& out, const Json::DateCoding&);
void fromJson(const Json::Value& json, QDateTime& out, const Json::DateCoding&);

template <CodedEnum E>
Json::Value toJson(E value, const Json::DateCoding& = {})
{
    return rawValue(value);
}

template <CodedEnum E>
void fromJson(const Json::Value& json, E& out, const Json::DateCoding&)
{
    if (!json.isString()) throw Json::DecodingError(QStringLiteral("expected a string"));
    auto value = enumFromRaw<E>(json.asString());
    if (!value) throw Json::DecodingError(QStringLiteral("unknown value \"%1\"").arg(json.asString()));
    out = *value;
}

template <typename T>
Json::Value toJson(const QList<T>& list, const Json::DateCoding& dates = {})
{
    Json::Array array;
    array.reserve(size_t(list.size()));
    for (const T& element : list) array.push_back(toJson(element, dates));
    return array;
}

template <typename T>
void fromJson(const Json::Value& json, QList<T>& out, const Json::DateCoding& dates)
{
    if (!json.isArray()) throw Json::DecodingError(QStringLiteral("expected an array"));
    QList<T> result;
    result.reserve(qsizetype(json.asArray().size()));
    qsizetype index = 0;
    for (const Json::Value& element : json.asArray()) {
        T value{};
        try {
            fromJson(element, value, dates);
        } catch (const Json::DecodingError& error) {
            throw Json::DecodingError(QStringLiteral("[%1]: %2").arg(index).arg(error.detail()));
        }
        result.append(std::move(value));
        ++index;
    }
    out = std::move(result);
}

namespace Json {

// Reads a whole value of type T; throws DecodingError.
template <typename T>
T decode(const Value& json, const DateCoding& dates = {})
{
    T value{};
    fromJson(json, value, dates);
    return value;
}

// Parses text and reads a T from it; throws DecodingError.
template <typename T>
T decode(const QByteArray& utf8, const DateCoding& dates = {})
{
    return decode<T>(parse(utf8), dates);
}

template <typename T>
QByteArray encode(const T& value, const DateCoding& dates = {}, const WriteOptions& options = {})
{
    return write(toJson(value, dates), options);
}

}  // namespace Json

// Writes a record's fields in order; absent optionals are skipped.
class ObjectWriter {
public:
    explicit ObjectWriter(const Json::DateCoding& dates)
        : m_dates(dates)
    {
    }

    template <typename T>
    ObjectWriter& field(const char* key, const T& value)
    {
        m_object.set(QString::fromLatin1(key), toJson(value, m_dates));
        return *this;
    }

    template <typename T>
    ObjectWriter& field(const char* key, const std::optional<T>& value)
    {
        if (value) field(key, *value);
        return *this;
    }

    // A value that is already JSON (a flat block's members, for instance).
    ObjectWriter& raw(const char* key, Json::Value value)
    {
        m_object.set(QString::fromLatin1(key), std::move(value));
        return *this;
    }

    Json::Value done() { return std::move(m_object); }

private:
    const Json::DateCoding& m_dates;
    Json::Object m_object;
};

// Reads a record's fields: required ones must be present and not null; an optional one that is
// missing or null is absent; any value of the wrong form fails the whole read.
class ObjectReader {
public:
    ObjectReader(const Json::Value& json, const Json::DateCoding& dates)
        : m_dates(dates)
    {
        if (!json.isObject()) throw Json::DecodingError(QStringLiteral("expected an object"));
        m_object = &json.asObject();
    }

    template <typename T>
    T required(const char* key) const
    {
        const Json::Value* value = m_object->find(QLatin1StringView(key));
        if (!value || value->isNull())
            throw Json::DecodingError(QStringLiteral("missing key \"%1\"").arg(QLatin1StringView(key)));
        return read<T>(key, *value);
    }

    template <typename T>
    std::optional<T> optional(const char* key) const
    {
        const Json::Value* value = m_object->find(QLatin1StringView(key));
        if (!value || value->isNull()) return std::nullopt;
        return read<T>(key, *value);
    }

    const Json::Value* find(const char* key) const { return m_object->find(QLatin1StringView(key)); }
    const Json::DateCoding& dates() const { return m_dates; }

private:
    template <typename T>
    T read(const char* key, const Json::Value& value) const
    {
        T out{};
        try {
            fromJson(value, out, m_dates);
        } catch (const Json::DecodingError& error) {
            throw Json::DecodingError(QStringLiteral("\"%1\": %2").arg(QLatin1StringView(key), error.detail()));
        }
        return out;
    }

    const Json::DateCoding& m_dates;
    const Json::Object* m_object = nullptr;
};

// ---- Equality by the record rules ----
// Texts compare by canonical equivalence, numbers numerically, lists element by element,
// optionals present-and-equal or both absent; everything else by its own ==.
namespace Same {

inline bool value(const QString& a, const QString& b)
{
    return Text::canonicallyEqual(a, b);
}

template <typename T>
bool value(const T& a, const T& b);

template <typename T>
bool value(const std::optional<T>& a, const std::optional<T>& b)
{
    if (a.has_value() != b.has_value()) return false;
    return !a || value(*a, *b);
}

template <typename T>
bool value(const QList<T>& a, const QList<T>& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!value(a[i], b[i])) return false;
    }
    return true;
}

template <typename T>
bool value(const T& a, const T& b)
{
    return a == b;
}

}  // namespace Same

}  // namespace zoduze

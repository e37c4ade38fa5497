#pragma once

#include "Domain/JsonCoding.h"
#include "Persistence/Database.h"

// How the catalogue stores a whole record in a row's `payload` column: compact JSON with sorted keys
// (so equal records give identical bytes), slashes left as they are, dates as seconds since 1970.
// Reading also takes ISO 8601 date strings, which other writers of the same records use.
namespace zoduze::CataloguePayload {

inline const Json::DateCoding& writingDates()
{
    static const Json::DateCoding dates{Json::DateForm::SecondsSince1970, false};
    return dates;
}

inline const Json::DateCoding& readingDates()
{
    static const Json::DateCoding dates{Json::DateForm::SecondsSince1970, true};
    return dates;
}

// Throws Json::EncodingError.
template <typename T>
QByteArray encode(const T& value)
{
    return Json::encode(value, writingDates(), Json::WriteOptions{true, false, false});
}

// Throws Json::DecodingError.
template <typename T>
T decode(const QByteArray& payload)
{
    return Json::decode<T>(payload, readingDates());
}

// Runs a query in one read access and decodes its "payload" column, row by row in query order.
// The first row that cannot be decoded fails the whole call: no partial list.
template <typename T>
QList<T> fetchPayloads(DatabaseConnection& connection, const QString& sql, const Sql::Arguments& arguments = {})
{
    return connection.read([&](SQLite::Database& db) {
        QList<T> records;
        auto query = Sql::prepare(db, sql, arguments);
        while (query.executeStep()) records.append(decode<T>(Sql::bytes(query.getColumn("payload"))));
        return records;
    });
}

}  // namespace zoduze::CataloguePayload

#pragma once

#include "Domain/Coding/JsonCoding.h"
#include "Domain/Song/SongVersion.h"
#include "Persistence/internal/Database.h"

#include <QDebug>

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

// A version's document is decoded when something first reads it: listing a song's versions decodes none.
template <>
inline SongVersion decode<SongVersion>(const QByteArray& payload)
{
    return decodeVersionDeferringDocument(payload, readingDates());
}

// Decodes the "payload" column of every remaining row of `query`, in row order. A row that cannot be
// decoded is left out with a warning that names `what` and the row's "id" column: one damaged record
// must not hide the rest of a list, nor block a save that only reads the list.
template <typename T>
QList<T> decodeRows(SQLite::Statement& query, const char* what)
{
    QList<T> records;
    while (query.executeStep()) {
        try {
            records.append(decode<T>(Sql::bytes(query.getColumn("payload"))));
        } catch (const Json::DecodingError& error) {
            qWarning().noquote() << what << Sql::text(query.getColumn("id")) << "skipped:" << error.message();
        }
    }
    return records;
}

// Runs a query that selects "id" and "payload" in one read access and decodes its rows as decodeRows does.
template <typename T>
QList<T> fetchPayloads(DatabaseConnection& connection, const char* what, const QString& sql,
                       const Sql::Arguments& arguments = {})
{
    return connection.read([&](SQLite::Database& db) {
        auto query = Sql::prepare(db, sql, arguments);
        return decodeRows<T>(query, what);
    });
}

}  // namespace zoduze::CataloguePayload

#pragma once

#include "Persistence/internal/Catalogue.h"
#include "Persistence/internal/Database.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <memory>
#include <vector>

// Where a song's stored record lies. A short record lies whole in its row's `payload`; a long one lies in parts of a
// few kilobytes in `song_record_parts`, under keys in its song's range (its row in `songs` shifted left), and its
// row's `payload` is empty. A save of a long song then writes again only the parts whose bytes changed rather than
// the whole record: the parts before its first changed byte and after its last stay as they are. A record written
// before it had parts stays whole in its row until its next save.
namespace zoduze::CatalogueRecordParts {

// What the catalogue wrote last of a song's record: the record, and where its parts end within it and under which
// keys they lie (none while the record lies whole in its row).
struct WrittenRecord {
    struct Part {
        long long key = 0;
        qsizetype end = 0;
    };
    QUuid songID;
    long long songRow = 0;
    // Another connection's commit since makes this stand for nothing.
    long long dataVersion = 0;
    QByteArray record;
    std::vector<Part> parts;
};

// What the song's row holds in `payload` for `record`: the record itself when it is short, else nothing.
QByteArray rowPayload(const QByteArray& record);

// Within a write, once the song's row holds rowPayload(record) (its trigger has then kept any save the row held):
// makes the song's parts hold `record`, or none when it lies in the row, writing only the parts that changed.
// `written`, what the catalogue wrote last, spares reading the stored parts back when it is still true of this song;
// the record as now written comes back, to be kept once the write commits.
std::shared_ptr<const WrittenRecord> write(SQLite::Database& db, long long songRow, const QUuid& songID,
                                           const QByteArray& record, const WrittenRecord* written);
// What the catalogue remembers it wrote last of the song's record, taken out of its memory: a write that fails
// leaves the parts to be read back.
std::shared_ptr<const WrittenRecord> takeWritten(Catalogue& catalogue, const QUuid& songID);
// Remembers the song's record as a committed write left it.
void keepWritten(Catalogue& catalogue, std::shared_ptr<const WrittenRecord> written);

// The record of the song in row `songRow` whose row holds `payload`.
QByteArray read(SQLite::Database& db, long long songRow, const QByteArray& payload);
// The same as it lies now, with its parts: a write that starts from it reads none of them back.
std::shared_ptr<const WrittenRecord> stored(SQLite::Database& db, long long songRow, const QUuid& songID,
                                            const QByteArray& payload);
// An SQL expression giving the record of the `songs` row called `row` in the statement, as a blob.
QString recordSql(const QString& row);
// The statements that make the parts' table and keep it in step with the songs' rows.
extern const char* const partsTable;

}  // namespace zoduze::CatalogueRecordParts

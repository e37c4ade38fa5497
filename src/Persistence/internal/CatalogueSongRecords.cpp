#include "Persistence/internal/CatalogueSongs.h"

#include "Domain/Coding/JsonMembers.h"
#include "Domain/Contracts/SyncExchange.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Persistence/internal/CatalogueLyricParts.h"
#include "Persistence/internal/CatalogueOutbox.h"
#include "Persistence/internal/CataloguePayload.h"
#include "Persistence/internal/CatalogueProjectLocations.h"
#include "Persistence/internal/CatalogueRecordParts.h"
#include "Persistence/internal/CatalogueSchema.h"
#include "Persistence/internal/CatalogueSongSaves.h"

#include <charconv>
#include <utility>

namespace zoduze::CatalogueSongs {

namespace {

// The song's record as stored, when it has a row.
std::optional<QByteArray> storedRecord(SQLite::Database& db, QUuid id)
{
    auto query = Sql::prepare(db, QStringLiteral("SELECT rowid, payload FROM songs WHERE id = ?"), {id});
    if (!query.executeStep()) return std::nullopt;
    return CatalogueRecordParts::read(db, query.getColumn(0).getInt64(), Sql::bytes(query.getColumn(1)));
}

}  // namespace

std::optional<SongRecord> song(Catalogue& catalogue, QUuid id)
{
    return catalogue.database->read([&](SQLite::Database& db) -> std::optional<SongRecord> {
        const std::optional<QByteArray> record = storedRecord(db, id);
        if (!record) return std::nullopt;
        return CataloguePayload::decode<SongRecord>(*record);
    });
}

namespace {

// The names a song's search row finds it by beside its own texts: its contributors' and its versions'. Only the
// names are read: a contributor's is taken from its stored payload in place and a version's from the column written
// beside it, not by decoding every version and contributor of the song, which a song with many versions would pay for
// at each save. A row whose payload does not read is left out with a warning, as a list leaves it out.
QStringList searchedNames(SQLite::Database& db, const QUuid& songID, const char* what, const char* table,
                          const QString& name, const char* order)
{
    QStringList found;
    auto rows = Sql::prepare(db,
                             QStringLiteral("SELECT id, %1 FROM %2 WHERE song_id = ? ORDER BY %3")
                                 .arg(name, QLatin1String(table), QLatin1String(order)),
                             {songID});
    while (rows.executeStep()) {
        const SQLite::Column column = rows.getColumn(1);
        if (column.isText()) found.append(Sql::text(column));
        else
            qWarning().noquote() << what << Sql::text(rows.getColumn(0)) << "skipped: its stored payload does not read";
    }
    return found;
}

// The stored song a queued save goes on from. A stored row that cannot be read would otherwise block every later
// save of the song; the record being saved replaces it.
std::optional<SongRecord> storedSong(SQLite::Database& db, const QUuid& songID)
{
    const std::optional<QByteArray> record = storedRecord(db, songID);
    if (!record) return std::nullopt;
    try {
        return CataloguePayload::decode<SongRecord>(*record);
    } catch (const Json::DecodingError& error) {
        qWarning().noquote() << "Replacing the unreadable stored row of song" << Text::uuidText(songID) << "-"
                             << error.message();
        return std::nullopt;
    }
}

// Writes the song's row with `payload` (the row's part of the record); gives its key.
long long writeSongRow(SQLite::Database& db, const SongRecord& song, const QString& tags, const QByteArray& payload)
{
    auto upsert = Sql::prepare(
        db,
        QStringLiteral("INSERT INTO songs(id, owner_id, title, status, tags_text, current_role, created_at, "
                       "updated_at, last_opened_at, payload) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                       "ON CONFLICT(id) DO UPDATE SET owner_id = excluded.owner_id, title = excluded.title, "
                       "status = excluded.status, tags_text = excluded.tags_text, "
                       "current_role = excluded.current_role, created_at = excluded.created_at, "
                       "updated_at = excluded.updated_at, last_opened_at = excluded.last_opened_at, "
                       "payload = excluded.payload RETURNING rowid"),
        {song.id, song.ownerID, song.title, rawValue(song.status), tags, rawValue(song.currentRole), song.createdAt,
         song.updatedAt, song.lastOpenedAt, payload});
    upsert.executeStep();
    return upsert.getColumn(0).getInt64();
}

// Writes what the search finds the song by: its search row and its lyrics' parts. Gives the parts as written, to be
// remembered once the save commits.
std::shared_ptr<const CatalogueLyricParts::WrittenParts> writeSearchRows(Catalogue& catalogue, SQLite::Database& db,
                                                                         const SongRecord& song, const QString& tags,
                                                                         long long songRow)
{
    const QString contributors = searchedNames(db, song.id, "Contributor", "contributors",
                                               payloadField("contributors", "$.displayName"),
                                               "display_name COLLATE NOCASE")
                                     .join(u' ');
    const QString versions =
        searchedNames(db, song.id, "Song version", "versions", QStringLiteral("name"), "created_at DESC").join(u' ');
    // The search row shares the song row's key: replacing it is a lookup, not a scan of every search row.
    // Replacing takes every word of the row out of the index and puts it back, which most saves (a chord, a
    // line's words, a section's place) need not pay for: a row that already holds these texts is left as it
    // is. The lyrics lie in parts of their own, of which a save writes those whose text changed.
    const bool inParts = CatalogueLyricParts::keepsParts(songRow);
    const QString lyrics = inParts ? QStringLiteral("") : CatalogueSchema::lyricsText(song);
    if (!CatalogueSchema::searchRowHolds(songRow, song, tags, lyrics, contributors, versions, db)) {
        Sql::execute(db, QStringLiteral("DELETE FROM songs_fts WHERE rowid = ?"), {songRow});
        CatalogueSchema::insertSearchRow(songRow, song, tags, lyrics, contributors, versions, db);
    }
    // Taken now, and kept again only once this save commits: after a save that fails, the parts are read back.
    const std::shared_ptr<const CatalogueLyricParts::WrittenParts> written = CatalogueLyricParts::takeWritten(catalogue,
                                                                                                              song.id);
    return inParts ? CatalogueLyricParts::write(songRow, song, db, written.get()) : nullptr;
}

void queueSave(Catalogue& catalogue, SQLite::Database& db, const SongRecord& song,
               const std::optional<SongRecord>& stored)
{
    const PendingSongSave pending{song, stored ? stored->document : song.document,
                                  stored ? stored->revision : song.revision};
    const QDateTime now = catalogue.now();
    CatalogueOutbox::insertItem(OutboxItem{Text::newUuid(), song.id, OutboxOperation::saveDocument,
                                           CataloguePayload::encode(pending), 0, now, now},
                                db);
}

// Refuses the song's document as SongDocumentLogic::validate does, checking line by line only the blocks that changed
// since the song's last save from this catalogue.
void checkDocument(Catalogue& catalogue, const SongRecord& song)
{
    SongDocumentLogic::CheckedDocument checked = catalogue.checkedDocuments.take(song.id).value_or(
        SongDocumentLogic::CheckedDocument());
    checked.validate(song.document);
    catalogue.checkedDocuments.keep(song.id, std::move(checked));
}

}  // namespace

void saveSong(Catalogue& catalogue, const SongRecord& song, const SongSave& how)
{
    checkDocument(catalogue, song);
    // Coding a long song costs more than all the rest of its save: bytes already coded are stored as they are.
    const QByteArray payload = how.codedSong.isEmpty() ? CataloguePayload::encode(song) : how.codedSong;
    const QString tags = CatalogueSchema::tagsText(song.tags);
    std::shared_ptr<const CatalogueLyricParts::WrittenParts> lyricParts;
    std::shared_ptr<const CatalogueRecordParts::WrittenRecord> record;
    const std::shared_ptr<const CatalogueRecordParts::WrittenRecord> written = CatalogueRecordParts::takeWritten(
        catalogue, song.id);
    catalogue.database->write([&](SQLite::Database& db) {
        // Read within the write, which a transaction of its own before it would cost about as much again; a save
        // that queues nothing never reads it.
        const std::optional<SongRecord> stored = how.queueForSync ? storedSong(db, song.id) : std::nullopt;
        const bool letGo = how.packageSave && CatalogueSongSaves::beforeWrittenSave(db, song.id);
        // The row first: its trigger copies the record a kept save holds before any part of it changes.
        const long long songRow = writeSongRow(db, song, tags, CatalogueRecordParts::rowPayload(payload));
        record = CatalogueRecordParts::write(db, songRow, song.id, payload, written.get());
        lyricParts = writeSearchRows(catalogue, db, song, tags, songRow);
        CatalogueSchema::writeListingRow(song, db);
        if (how.queueForSync) queueSave(catalogue, db, song, stored);
        // The song and the package's save it is are kept together or not at all.
        if (how.packageSave)
            CatalogueSongSaves::keepSave(db, song.id, *how.packageSave, payload,
                                         CatalogueSongSaves::SaveOrigin::written, letGo);
        if (how.packageStamp)
            CatalogueProjectLocations::writePackageStamp(db, song.id, how.packageStamp->packagePath,
                                                         how.packageStamp->packageStamp);
    });
    CatalogueRecordParts::keepWritten(catalogue, std::move(record));
    CatalogueLyricParts::keepWritten(catalogue, std::move(lyricParts));
}

void deleteSong(Catalogue& catalogue, QUuid id)
{
    catalogue.database->write([&](SQLite::Database& db) {
        auto row = Sql::prepare(db, QStringLiteral("SELECT rowid FROM songs WHERE id = ?"), {id});
        if (!row.executeStep()) return;
        const long long songRow = row.getColumn(0).getInt64();
        row.reset();
        Sql::execute(db, QStringLiteral("DELETE FROM songs_fts WHERE rowid = ?"), {songRow});
        CatalogueLyricParts::takeWritten(catalogue, id);
        CatalogueRecordParts::takeWritten(catalogue, id);
        CatalogueLyricParts::remove(songRow, db);
        Sql::execute(db, QStringLiteral("DELETE FROM songs WHERE id = ?"), {id});
    });
}

namespace {

// The value text of the outermost member named `key`, when it is named there exactly once.
std::optional<QByteArrayView> onlyValue(const QByteArray& record, const std::vector<Json::MemberText>& members,
                                        QByteArrayView key)
{
    std::optional<QByteArrayView> found;
    for (const Json::MemberText& member : members) {
        if (member.key != key) continue;
        if (found) return std::nullopt;
        found = QByteArrayView(record).sliced(member.value.offset, member.value.size);
    }
    return found;
}

bool isNumberText(QByteArrayView value)
{
    return !value.isEmpty() && (value.front() == '-' || (value.front() >= '0' && value.front() <= '9'));
}

// `record` with its opening noted: `lastOpenedAt` and `currentRole` hold the texts given, every other byte is kept and
// the text comes compact, as the record coded again with both fields changed reads. Both fields are required, a number
// and a text, and the revision an integer equal to `revision`, each named once in the record's outermost object: a
// record without them, or that is not JSON, is left for a whole save to replace rather than given fields in the wrong
// place, and a record at another revision went another way than the package (the cloud's copy, say).
std::optional<QByteArray> withOpeningNoted(const QByteArray& record, long long revision, QByteArrayView openedText,
                                           QByteArrayView roleText)
{
    try {
        // The document, nearly all of the record, is only checked to be well-formed.
        Json::Span document;
        Json::parse(record, QLatin1StringView("document"), document);
    } catch (const Json::DecodingError&) {
        return std::nullopt;
    }
    const std::optional<std::vector<Json::MemberText>> members = Json::outerMembers(QByteArrayView(record));
    if (!members) return std::nullopt;
    const std::optional<QByteArrayView> stored = onlyValue(record, *members, "revision");
    const std::optional<QByteArrayView> opened = onlyValue(record, *members, "lastOpenedAt");
    const std::optional<QByteArrayView> role = onlyValue(record, *members, "currentRole");
    if (!stored || !opened || !role || !isNumberText(*stored) || !isNumberText(*opened) || !role->startsWith('"'))
        return std::nullopt;
    long long storedRevision = 0;
    const auto [end, error] = std::from_chars(stored->begin(), stored->end(), storedRevision);
    if (error != std::errc() || end != stored->end() || storedRevision != revision) return std::nullopt;
    // The two values replaced in the order they lie.
    std::pair<QByteArrayView, QByteArrayView> first{*opened, openedText};
    std::pair<QByteArrayView, QByteArrayView> second{*role, roleText};
    if (second.first.data() < first.first.data()) std::swap(first, second);
    const char* const begin = record.constData();
    QByteArray noted;
    noted.reserve(record.size() + openedText.size() + roleText.size());
    noted.append(QByteArrayView(begin, first.first.data()))
        .append(first.second)
        .append(QByteArrayView(first.first.end(), second.first.data()))
        .append(second.second)
        .append(QByteArrayView(second.first.end(), record.constEnd()));
    return Json::compacted(noted);
}

}  // namespace

bool markSongOpened(Catalogue& catalogue, QUuid id, long long revision, const QDateTime& openedAt)
{
    // The date goes in as the very text the record's own coding writes, so that the stored bytes stay those of
    // the record as encoded: equal records keep identical payloads.
    const QByteArray openedText = Json::write(toJson(openedAt, CataloguePayload::writingDates()),
                                              Json::WriteOptions{true, false, false});
    const QString owner = rawValue(SongRole::owner);
    const QByteArray ownerText = Json::write(Json::Value(owner), Json::WriteOptions{true, false, false});
    std::shared_ptr<const CatalogueRecordParts::WrittenRecord> written = CatalogueRecordParts::takeWritten(catalogue,
                                                                                                           id);
    const bool marked = catalogue.database->write([&](SQLite::Database& db) {
        auto row = Sql::prepare(db, QStringLiteral("SELECT rowid, payload FROM songs WHERE id = ?"), {id});
        if (!row.executeStep()) return false;
        const long long songRow = row.getColumn(0).getInt64();
        // Read once with its parts, which the write below starts from: they are what the file holds now.
        const std::shared_ptr<const CatalogueRecordParts::WrittenRecord> stored = CatalogueRecordParts::stored(
            db, songRow, id, Sql::bytes(row.getColumn(1)));
        row.reset();
        const std::optional<QByteArray> opened = withOpeningNoted(stored->record, revision, openedText, ownerText);
        if (!opened) return false;
        Sql::execute(
            db, QStringLiteral("UPDATE songs SET last_opened_at = ?, current_role = ?, payload = ? WHERE rowid = ?"),
            {openedAt, owner, CatalogueRecordParts::rowPayload(*opened), songRow});
        written = CatalogueRecordParts::write(db, songRow, id, *opened, stored.get());
        Sql::execute(db,
                     QStringLiteral("UPDATE song_listing_rows SET last_opened_at = ?, current_role = ? "
                                    "WHERE song_id = ?"),
                     {openedAt, owner, id});
        return true;
    });
    // Unless the write failed: a song left as it was is still as written.
    CatalogueRecordParts::keepWritten(catalogue, std::move(written));
    return marked;
}

}  // namespace zoduze::CatalogueSongs

/*
 * Records which package save a song's catalogue copy comes from, and keeps a bounded set of
 * earlier saves to merge from. `song_last_saves` holds one mark for a song, while
 * `song_saved_songs` holds its kept saves, found again by song and stamp. When `saveSong` is given
 * a package save, it calls `beforeWrittenSave`, replaces the song's row, and then passes the
 * answer to `keepSave`, all in one write transaction. A kept save either carries its own payload
 * or, with `in_row` set, borrows the record from the song's row.
 */
#include "Persistence/internal/CatalogueSongSaves.h"

#include "Domain/Coding/Text.h"
#include "Persistence/internal/CataloguePayload.h"
#include "Persistence/internal/CatalogueRecordParts.h"

#include <QDebug>
#include <QStringList>

namespace zoduze::CatalogueSongSaves {

QString lineageText(const QList<QUuid>& lineage)
{
    const QList<QUuid> kept = SongSaveMark::bounded(lineage);
    QStringList ids;
    ids.reserve(kept.size());
    for (const QUuid& id : kept) ids.append(Text::uuidText(id));
    return ids.join(u',');
}

QList<QUuid> lineageFromText(QStringView text)
{
    QList<QUuid> lineage;
    if (text.isEmpty()) return lineage;
    for (const QStringView each : text.split(u',')) {
        const std::optional<QUuid> id = Text::parseUuid(each);
        // One unreadable id discards the whole list, so a lineage with a gap in it is not
        // returned.
        if (!id) return {};
        lineage.append(*id);
    }
    return SongSaveMark::bounded(std::move(lineage));
}

SongSaveMark lastSave(Catalogue& catalogue, QUuid songID)
{
    return catalogue.database->read([&](SQLite::Database& db) {
        auto row = Sql::prepare(db, QStringLiteral("SELECT history, digest FROM song_last_saves WHERE song_id = ?"),
                                {songID});
        if (!row.executeStep()) return SongSaveMark{};
        // The digest is returned even when the history does not read, so a mark can have an empty
        // lineage beside a digest.
        return SongSaveMark{lineageFromText(Sql::text(row.getColumn(0))), Sql::text(row.getColumn(1))};
    });
}

std::optional<SavedSong> savedSong(Catalogue& catalogue, QUuid songID, QUuid saveID)
{
    // The bytes are copied out here and decoded after the read has ended.
    const auto stored = catalogue.database->read(
        [&](SQLite::Database& db) -> std::optional<std::pair<QByteArray, QString>> {
            // The inner join means that a kept save whose song has no row is not found.
            auto row = Sql::prepare(db,
                                    QStringLiteral("SELECT CASE WHEN saved.in_row THEN %1 ELSE saved.payload "
                                                   "END, saved.digest FROM song_saved_songs AS saved JOIN songs ON "
                                                   "songs.id = saved.song_id WHERE saved.song_id = ? AND "
                                                   "saved.stamp = ?")
                                        .arg(CatalogueRecordParts::recordSql(QStringLiteral("songs"))),
                                    {songID, saveID});
            if (!row.executeStep()) return std::nullopt;
            return std::pair(Sql::bytes(row.getColumn(0)), Sql::text(row.getColumn(1)));
        });
    if (!stored) return std::nullopt;
    try {
        return SavedSong{CataloguePayload::decode<SongRecord>(stored->first), stored->second};
    } catch (const Json::DecodingError& error) {
        // A save whose song does not read is as good as one not kept: no merge starts from it.
        qWarning().noquote() << "A kept save of song" << Text::uuidText(songID) << "does not read:" << error.message();
        return std::nullopt;
    }
}

bool beforeWrittenSave(SQLite::Database& db, QUuid songID)
{
    // This must run before the song's row is written, because `updated_at` has to be the time of
    // the save being replaced. With `kept_at` at 100, a row updated at 101.5 is let go, while one
    // updated at 102 stays. A null `kept_at` matches nothing.
    Sql::execute(
        db,
        QStringLiteral("DELETE FROM song_saved_songs WHERE song_id = ?1 AND in_row = 1 AND EXISTS (SELECT 1 "
                       "FROM song_last_saves JOIN songs ON songs.id = song_last_saves.song_id WHERE "
                       "song_last_saves.song_id = ?1 AND abs(songs.updated_at - song_last_saves.kept_at) < ?2)"),
        {songID, writtenSavesApartSeconds});
    // Counts the rows of the latest statement, so no other write may come between.
    return db.getChanges() > 0;
}

void keepSave(SQLite::Database& db, QUuid songID, const SongSaveMark& save, const QByteArray& payload,
              SaveOrigin origin, bool replacesOneLetGo)
{
    // The saves already kept stay in place. Returning here also protects `lineage.first()` below,
    // which needs a non-empty list.
    if (save.lineage.isEmpty()) {
        Sql::execute(db, QStringLiteral("DELETE FROM song_last_saves WHERE song_id = ?"), {songID});
        return;
    }
    // `kept_at` is not named, so updating an existing row leaves the time that `beforeWrittenSave`
    // compares against.
    Sql::execute(db,
                 QStringLiteral("INSERT INTO song_last_saves(song_id, history, digest) VALUES (?, ?, ?) "
                                "ON CONFLICT(song_id) DO UPDATE SET history = excluded.history, "
                                "digest = excluded.digest"),
                 {songID, lineageText(save.lineage), save.digest});
    const bool arrived = origin == SaveOrigin::arrived;
    Sql::execute(db,
                 QStringLiteral("INSERT OR REPLACE INTO song_saved_songs(song_id, stamp, arrived, digest, payload, "
                                "in_row) VALUES (?, ?, ?, ?, ?, ?)"),
                 {songID, save.lineage.first(), arrived, save.digest, arrived ? payload : QByteArray(""), !arrived});
    // A written save in place of one let go within this write (as a writer's keys a few seconds apart go): the
    // written saves kept are no more than they were. One that arrived adds to the others, which are counted.
    if (replacesOneLetGo && !arrived) return;
    // A higher rowid counts as newer, and each origin is trimmed apart: a thirteenth written save
    // pushes out the oldest written one and no arrived one.
    Sql::execute(db,
                 QStringLiteral("DELETE FROM song_saved_songs WHERE song_id = ?1 AND arrived = ?2 AND rowid NOT IN "
                                "(SELECT rowid FROM song_saved_songs WHERE song_id = ?1 AND arrived = ?2 ORDER BY "
                                "rowid DESC LIMIT ?3)"),
                 {songID, arrived, arrived ? arrivedSavesKept : writtenSavesKept});
}

}  // namespace zoduze::CatalogueSongSaves

// The catalogue's schema: its named migrations, applied in order, and the search row of a song.
#include "Persistence/internal/CatalogueSchema.h"

#include "Domain/Coding/Text.h"
#include "Domain/Song/SongVersion.h"
#include "Persistence/internal/CataloguePayload.h"
#include "Persistence/internal/CatalogueRecordParts.h"
#include "Persistence/internal/CatalogueSongSaves.h"

#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <QDebug>

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

namespace zoduze::CatalogueSchema {

namespace {

const char* const studioV1 = R"sql(
CREATE TABLE songs (
    id TEXT PRIMARY KEY NOT NULL,
    owner_id TEXT NOT NULL,
    title TEXT NOT NULL CHECK(length(title) BETWEEN 1 AND 180),
    status TEXT NOT NULL,
    tags_text TEXT NOT NULL DEFAULT '',
    current_role TEXT NOT NULL,
    updated_at DOUBLE NOT NULL,
    last_opened_at DOUBLE NOT NULL,
    payload BLOB NOT NULL
);
CREATE INDEX songs_status_updated_idx ON songs(status, updated_at DESC);
CREATE INDEX songs_role_updated_idx ON songs(current_role, updated_at DESC);

CREATE TABLE takes (
    id TEXT PRIMARY KEY NOT NULL,
    song_id TEXT NOT NULL REFERENCES songs(id) ON DELETE CASCADE,
    created_at DOUBLE NOT NULL,
    upload_state TEXT NOT NULL,
    payload BLOB NOT NULL
);
CREATE INDEX takes_song_created_idx ON takes(song_id, created_at DESC);
CREATE INDEX takes_upload_state_idx ON takes(upload_state) WHERE upload_state <> 'synced';

CREATE TABLE versions (
    id TEXT PRIMARY KEY NOT NULL,
    song_id TEXT NOT NULL REFERENCES songs(id) ON DELETE CASCADE,
    created_at DOUBLE NOT NULL,
    payload BLOB NOT NULL
);
CREATE INDEX versions_song_created_idx ON versions(song_id, created_at DESC);

CREATE TABLE contributors (
    id TEXT PRIMARY KEY NOT NULL,
    song_id TEXT NOT NULL REFERENCES songs(id) ON DELETE CASCADE,
    display_name TEXT NOT NULL,
    payload BLOB NOT NULL
);
CREATE INDEX contributors_song_name_idx ON contributors(song_id, display_name);

CREATE TABLE song_members (
    song_id TEXT NOT NULL REFERENCES songs(id) ON DELETE CASCADE,
    user_id TEXT NOT NULL,
    role TEXT NOT NULL,
    joined_at DOUBLE NOT NULL,
    payload BLOB NOT NULL,
    PRIMARY KEY(song_id, user_id)
);
CREATE INDEX song_members_user_role_idx ON song_members(user_id, role);

CREATE TABLE split_proposals (
    id TEXT PRIMARY KEY NOT NULL,
    song_id TEXT NOT NULL REFERENCES songs(id) ON DELETE CASCADE,
    created_at DOUBLE NOT NULL,
    superseded_at DOUBLE,
    proposal_hash TEXT NOT NULL CHECK(length(proposal_hash) = 64),
    payload BLOB NOT NULL
);
CREATE INDEX split_proposals_song_created_idx ON split_proposals(song_id, created_at DESC);
CREATE UNIQUE INDEX split_proposals_active_song_idx ON split_proposals(song_id) WHERE superseded_at IS NULL;

CREATE TABLE review_links (
    id TEXT PRIMARY KEY NOT NULL,
    song_id TEXT NOT NULL REFERENCES songs(id) ON DELETE CASCADE,
    version_id TEXT NOT NULL REFERENCES versions(id) ON DELETE CASCADE,
    expires_at DOUBLE NOT NULL,
    revoked_at DOUBLE,
    created_at DOUBLE NOT NULL,
    payload BLOB NOT NULL
);
CREATE INDEX review_links_song_created_idx ON review_links(song_id, created_at DESC);
CREATE INDEX review_links_active_idx ON review_links(expires_at) WHERE revoked_at IS NULL;

CREATE TABLE feedback (
    id TEXT PRIMARY KEY NOT NULL,
    song_id TEXT NOT NULL REFERENCES songs(id) ON DELETE CASCADE,
    version_id TEXT NOT NULL REFERENCES versions(id) ON DELETE CASCADE,
    resolved_at DOUBLE,
    created_at DOUBLE NOT NULL,
    payload BLOB NOT NULL
);
CREATE INDEX feedback_song_created_idx ON feedback(song_id, created_at DESC);
CREATE INDEX feedback_open_song_idx ON feedback(song_id, created_at DESC) WHERE resolved_at IS NULL;

CREATE TABLE outbox (
    id TEXT PRIMARY KEY NOT NULL,
    aggregate_id TEXT NOT NULL,
    operation TEXT NOT NULL,
    payload BLOB NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0,
    next_attempt_at DOUBLE NOT NULL,
    created_at DOUBLE NOT NULL
);
CREATE INDEX outbox_ready_idx ON outbox(next_attempt_at, created_at);

CREATE TABLE conflicts (
    id TEXT PRIMARY KEY NOT NULL,
    song_id TEXT NOT NULL REFERENCES songs(id) ON DELETE CASCADE,
    created_at DOUBLE NOT NULL,
    payload BLOB NOT NULL
);
CREATE INDEX conflicts_song_created_idx ON conflicts(song_id, created_at DESC);

CREATE TABLE sync_state (
    singleton INTEGER PRIMARY KEY CHECK(singleton = 1),
    cursor DOUBLE,
    last_success_at DOUBLE
);

CREATE VIRTUAL TABLE songs_fts USING fts5(
    song_id UNINDEXED, title, tags, lyrics, contributors,
    tokenize='unicode61 remove_diacritics 2'
);

INSERT INTO sync_state(singleton) VALUES (1);
)sql";

const char* const searchFactsTable = R"sql(
CREATE VIRTUAL TABLE songs_fts USING fts5(
    song_id UNINDEXED, title, tags, lyrics, contributors, musical_key, status, versions,
    tokenize='unicode61 remove_diacritics 2'
);
)sql";

const char* const fileProjectIndex = R"sql(
ALTER TABLE songs ADD COLUMN created_at DOUBLE;
CREATE TABLE project_locations (
    song_id TEXT PRIMARY KEY NOT NULL REFERENCES songs(id) ON DELETE CASCADE,
    package_path TEXT NOT NULL,
    bookmark BLOB,
    is_pinned INTEGER NOT NULL DEFAULT 0 CHECK(is_pinned IN (0, 1)),
    last_seen_at DOUBLE NOT NULL
);
CREATE INDEX project_locations_pinned_idx ON project_locations(is_pinned, last_seen_at DESC);
)sql";

const char* const studioV4Ideas = R"sql(
CREATE TABLE ideas (
    id TEXT PRIMARY KEY NOT NULL,
    schema_version INTEGER NOT NULL,
    kind TEXT NOT NULL,
    title TEXT,
    tags_text TEXT NOT NULL DEFAULT '',
    created_at DOUBLE NOT NULL,
    modified_at DOUBLE NOT NULL,
    archived_at DOUBLE,
    converted_song_id TEXT,
    payload BLOB NOT NULL
);
CREATE INDEX ideas_modified_idx ON ideas(modified_at DESC);
CREATE INDEX ideas_archived_modified_idx ON ideas(archived_at, modified_at DESC);
CREATE INDEX ideas_converted_song_idx ON ideas(converted_song_id) WHERE converted_song_id IS NOT NULL;

CREATE VIRTUAL TABLE ideas_fts USING fts5(
    idea_id UNINDEXED, title, body, tags, chords,
    tokenize='unicode61 remove_diacritics 2'
);
)sql";

// What a library row shows of each song, so that a listing reads neither the song's row nor its record.
// Keyed by the song's id, which ends every listing index: a listing walks its index and reaches each row
// by one lookup in this small table.
const char* const listingRowsTable = R"sql(
CREATE TABLE song_listing_rows (
    song_id TEXT PRIMARY KEY NOT NULL REFERENCES songs(id) ON DELETE CASCADE,
    owner_id TEXT NOT NULL,
    title TEXT NOT NULL,
    status TEXT NOT NULL,
    tags TEXT,
    current_role TEXT NOT NULL,
    created_at DOUBLE,
    updated_at DOUBLE NOT NULL,
    last_opened_at DOUBLE NOT NULL,
    musical_key TEXT,
    tempo_bpm DOUBLE,
    next_step_note TEXT,
    has_writing INTEGER NOT NULL CHECK(has_writing IN (0, 1))
) WITHOUT ROWID;
)sql";

// The library's listings walk one of these in their own order and stop at their limit. Each also carries
// the columns the filters and the resurfacing test, so that choosing and ordering the songs reads no song
// row (only the tag filter and the refinements do): a row holds its whole record, and `created_at` even
// lies beyond it.
const char* const listingIndexes = R"sql(
CREATE INDEX songs_listing_updated_idx
    ON songs(updated_at DESC, title COLLATE NOCASE, status, current_role, last_opened_at, id);
CREATE INDEX songs_listing_created_idx
    ON songs(created_at DESC, title COLLATE NOCASE, status, current_role, updated_at, last_opened_at, id);
CREATE INDEX songs_listing_name_idx
    ON songs(title COLLATE NOCASE, updated_at DESC, status, current_role, last_opened_at, id);
)sql";

// The search rows' table with an index that also keeps the first one, two and three letters of every word.
// What a person types first into the search is such a prefix, which many words share: without entries of
// its own, a prefix is found by merging the entries of every word that starts with it, across the library.
const char* const prefixedSearchTable = "CREATE VIRTUAL TABLE songs_fts USING fts5(song_id UNINDEXED, title, tags, "
                                        "lyrics, contributors, musical_key, status, versions, "
                                        "tokenize='unicode61 remove_diacritics 2', prefix='1 2 3')";

// The parts of every song's lyrics (see CatalogueLyricParts), each under a key in its song's range; `part` names
// the part within its song.
const char* const lyricPartsTable = "CREATE VIRTUAL TABLE song_lyrics_fts USING fts5(part UNINDEXED, lyrics, "
                                    "tokenize='unicode61 remove_diacritics 2', prefix='1 2 3')";

// Gives the search table its prefixes in place. Its rows stay as they are; only the index is made again
// from them, a fraction of the work of copying every row into a new table. The table's declaration is
// rewritten in the caller's transaction, so a failure leaves both as they were.
void addSearchPrefixes(SQLite::Database& db)
{
    sqlite3* handle = db.getHandle();
    int defensive = 0;
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    const auto restore = [&] {
        sqlite3_db_config(handle, SQLITE_DBCONFIG_WRITABLE_SCHEMA, 0, nullptr);
        sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, defensive, nullptr);
    };
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_WRITABLE_SCHEMA, 1, nullptr);
    try {
        const int schemaVersion = db.execAndGet("PRAGMA schema_version").getInt();
        Sql::execute(db, QStringLiteral("UPDATE sqlite_schema SET sql = ? WHERE type = 'table' AND name = 'songs_fts'"),
                     {QString::fromLatin1(prefixedSearchTable)});
        if (db.getChanges() != 1) throw DatabaseError(SQLITE_ERROR, QStringLiteral("no such table: songs_fts"));
        // The connection reads its schema again, and the table's new declaration with it.
        db.exec(QStringLiteral("PRAGMA schema_version = %1").arg(schemaVersion + 1).toStdString());
    } catch (...) {
        restore();
        throw;
    }
    restore();
    db.exec("INSERT INTO songs_fts(songs_fts) VALUES ('rebuild')");
}

QString joinedColumn(SQLite::Database& db, const char* sql, const QUuid& songID,
                     const std::function<std::optional<QString>(const SQLite::Column&)>& read)
{
    QStringList parts;
    auto query = Sql::prepare(db, QString::fromLatin1(sql), {songID});
    while (query.executeStep()) {
        if (auto part = read(query.getColumn(0))) parts.append(*part);
    }
    return parts.join(u' ');
}

// Payloads that cannot be read are left as they are: failing the migration would have the whole
// catalogue set aside, and with it data that exists nowhere else.
std::optional<SongRecord> decodedSong(const QByteArray& payload)
{
    try {
        return CataloguePayload::decode<SongRecord>(payload);
    } catch (const Json::DecodingError&) {
        return std::nullopt;
    }
}

// Makes the search table anew and gives every song whose record can be read its search row.
void rebuildSearchRows(SQLite::Database& db)
{
    db.exec("DROP TABLE songs_fts");
    db.exec(searchFactsTable);

    SQLite::Statement songs(db, "SELECT rowid, payload FROM songs");
    while (songs.executeStep()) {
        const auto song = decodedSong(Sql::bytes(songs.getColumn("payload")));
        if (!song) continue;
        const QString contributors = joinedColumn(
            db, "SELECT display_name FROM contributors WHERE song_id = ?", song->id,
            [](const SQLite::Column& column) { return std::optional<QString>(Sql::text(column)); });
        // A version whose payload cannot be read gives no name rather than losing the song's search row.
        const QString versionNames = joinedColumn(
            db, "SELECT payload FROM versions WHERE song_id = ?", song->id,
            [](const SQLite::Column& column) -> std::optional<QString> {
                try {
                    return CataloguePayload::decode<SongVersion>(Sql::bytes(column)).name;
                } catch (const Json::DecodingError&) {
                    return std::nullopt;
                }
            });
        insertSearchRow(songs.getColumn(0).getInt64(), *song, std::nullopt, std::nullopt, contributors, versionNames,
                        db);
    }
}

void migrateFileProjectIndex(SQLite::Database& db)
{
    db.exec(fileProjectIndex);

    // Read first, then write: the table is not updated under a running scan of itself.
    QList<SongRecord> decoded;
    SQLite::Statement songs(db, "SELECT id, payload FROM songs");
    while (songs.executeStep()) {
        if (auto song = decodedSong(Sql::bytes(songs.getColumn("payload")))) decoded.append(std::move(*song));
    }
    for (const SongRecord& song : decoded)
        Sql::execute(db, QStringLiteral("UPDATE songs SET created_at = ? WHERE id = ?"), {song.createdAt, song.id});
}

// Work a migration leaves to be done after the opening, one row per task: what would decode every song
// stays off the opening, which waits for the migrations.
const char* const pendingWorkTable = R"sql(
CREATE TABLE catalogue_pending_work (name TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID;
)sql";
const QString listingRowsWork = QStringLiteral("song-listing-rows");

// Makes the listing table and leaves filling it to `fillPendingListingRows`.
void makeListingRows(SQLite::Database& db)
{
    db.exec(listingRowsTable);
    db.exec(pendingWorkTable);
    Sql::execute(db, QStringLiteral("INSERT INTO catalogue_pending_work(name) VALUES (?)"), {listingRowsWork});
}

const QString searchPrefixesWork = QStringLiteral("search-prefixes");

// Leaves giving the search index its prefixes to `addPendingSearchPrefixes`: over a large library it reads
// every word again, and the opening waits for the migrations. The search finds the same songs meanwhile.
void leaveSearchPrefixes(SQLite::Database& db)
{
    if (!db.tableExists("catalogue_pending_work")) db.exec(pendingWorkTable);
    Sql::execute(db, QStringLiteral("INSERT OR IGNORE INTO catalogue_pending_work(name) VALUES (?)"),
                 {searchPrefixesWork});
}

// A stored version whose payload is not JSON, or names nothing, is given no name: its name stays left out of
// its song's search row, as before.
void addVersionNames(SQLite::Database& db)
{
    db.exec("ALTER TABLE versions ADD COLUMN name TEXT");
    db.exec("UPDATE versions SET name = CASE WHEN json_valid(CAST(payload AS TEXT)) THEN "
            "json_extract(CAST(payload AS TEXT), '$.name') END");
}

const char* const songSavesTables = R"sql(
CREATE TABLE song_last_saves (
    song_id TEXT PRIMARY KEY NOT NULL REFERENCES songs(id) ON DELETE CASCADE,
    history TEXT NOT NULL,
    digest TEXT NOT NULL
);
CREATE TABLE song_saved_songs (
    song_id TEXT NOT NULL REFERENCES songs(id) ON DELETE CASCADE,
    stamp TEXT NOT NULL,
    arrived INTEGER NOT NULL,
    digest TEXT NOT NULL,
    payload BLOB NOT NULL,
    UNIQUE(song_id, stamp)
);
)sql";

// A kept save marked `in_row` holds no copy of its song: the song's row holds it. Whatever replaces that row's record
// (the next save, a copy taken in, a record kept beyond its package, the song marked opened) copies it first, so that
// the save still reads as it was; the copy's time, the song's own, is noted in `kept_at`.
// The conflict drafts the writer resolved lately, so that each song's package tells another machine that holds one
// of them that it is resolved.
const char* const resolvedConflictsTable = R"sql(
CREATE TABLE resolved_conflicts (
    id TEXT PRIMARY KEY NOT NULL,
    song_id TEXT NOT NULL REFERENCES songs(id) ON DELETE CASCADE,
    resolved_at DOUBLE NOT NULL
);
CREATE INDEX resolved_conflicts_song_idx ON resolved_conflicts(song_id, resolved_at DESC);
)sql";

const char* const savesHeldByRow = R"sql(
ALTER TABLE song_saved_songs ADD COLUMN in_row INTEGER NOT NULL DEFAULT 0 CHECK(in_row IN (0, 1));
ALTER TABLE song_last_saves ADD COLUMN kept_at DOUBLE;
CREATE INDEX song_saved_songs_in_row_idx ON song_saved_songs(song_id) WHERE in_row = 1;
CREATE TRIGGER songs_keep_saved_song BEFORE UPDATE OF payload ON songs
WHEN EXISTS (SELECT 1 FROM song_saved_songs WHERE song_id = OLD.id AND in_row = 1)
BEGIN
    UPDATE song_saved_songs SET payload = (SELECT payload FROM songs WHERE id = OLD.id), in_row = 0
        WHERE song_id = OLD.id AND in_row = 1;
    UPDATE song_last_saves SET kept_at = OLD.updated_at WHERE song_id = OLD.id;
END;
)sql";

// The song a save kept in its row held is copied from the record as it lies, whole in its row or in parts; the
// parts of a song go with its row.
void keepRecordsInParts(SQLite::Database& db)
{
    db.exec(CatalogueRecordParts::partsTable);
    db.exec("DROP TRIGGER songs_keep_saved_song");
    db.exec(QStringLiteral("CREATE TRIGGER songs_keep_saved_song BEFORE UPDATE OF payload ON songs "
                           "WHEN EXISTS (SELECT 1 FROM song_saved_songs WHERE song_id = OLD.id AND in_row = 1) "
                           "BEGIN "
                           "UPDATE song_saved_songs SET payload = (SELECT %1 FROM songs AS kept WHERE kept.rowid = "
                           "OLD.rowid), in_row = 0 WHERE song_id = OLD.id AND in_row = 1; "
                           "UPDATE song_last_saves SET kept_at = OLD.updated_at WHERE song_id = OLD.id; "
                           "END")
                .arg(CatalogueRecordParts::recordSql(QStringLiteral("kept")))
                .toStdString());
}

// An earlier run remembered a package's lineage at the end of its stamp, and took the catalogue's copy of the song
// in from that package whenever the stamp has the package's stat data in front (a stamp of the catalogue's text gone
// on beyond its package has none): such a song comes from the lineage's latest save and held what the catalogue
// holds, so that a copy written apart after the upgrade is merged from it as from any save kept since.
void keepSongSaves(SQLite::Database& db)
{
    db.exec(songSavesTables);
    struct Remembered {
        QString songID;
        QString stamp;
    };
    std::vector<Remembered> remembered;
    SQLite::Statement stamps(db,
                             "SELECT project_locations.song_id, package_stamp FROM project_locations JOIN songs ON "
                             "songs.id = project_locations.song_id WHERE package_stamp LIKE '%|%'");
    while (stamps.executeStep()) remembered.push_back({Sql::text(stamps.getColumn(0)), Sql::text(stamps.getColumn(1))});
    for (const Remembered& each : remembered) {
        const qsizetype separator = each.stamp.indexOf(u'|');
        const QList<QUuid> history = CatalogueSongSaves::lineageFromText(QStringView(each.stamp).mid(separator + 1));
        if (history.isEmpty()) continue;
        const QStringView match = QStringView(each.stamp).left(separator);
        const qsizetype digestAt = match.indexOf(u'#');
        const QString digest = digestAt < 0 ? QString() : match.mid(digestAt + 1).toString();
        Sql::execute(db, QStringLiteral("INSERT INTO song_last_saves(song_id, history, digest) VALUES (?, ?, ?)"),
                     {each.songID, CatalogueSongSaves::lineageText(history), digest});
        if (match.isEmpty()) continue;
        Sql::execute(db,
                     QStringLiteral("INSERT INTO song_saved_songs(song_id, stamp, arrived, digest, payload) "
                                    "SELECT id, ?, 1, ?, payload FROM songs WHERE id = ?"),
                     {history.first(), digest, each.songID});
    }
}

}  // namespace

DatabaseMigrator migrator()
{
    DatabaseMigrator migrator;
    migrator.registerMigration(QStringLiteral("studio-v1"), [](SQLite::Database& db) { db.exec(studioV1); });
    migrator.registerMigration(QStringLiteral("studio-v2-search-facts"), rebuildSearchRows);
    migrator.registerMigration(QStringLiteral("studio-v3-file-project-index"), migrateFileProjectIndex);
    migrator.registerMigration(QStringLiteral("studio-v4-ideas"), [](SQLite::Database& db) { db.exec(studioV4Ideas); });
    // Search rows keyed by their song's row, and the indexes the listings walk.
    migrator.registerMigration(QStringLiteral("studio-v5-library-index"), [](SQLite::Database& db) {
        rebuildSearchRows(db);
        db.exec(listingIndexes);
    });
    // What each package's files looked like when the catalogue last took its content in, so that start-up
    // reads only the packages that changed since.
    migrator.registerMigration(QStringLiteral("studio-v6-package-stamps"), [](SQLite::Database& db) {
        db.exec("ALTER TABLE project_locations ADD COLUMN package_stamp TEXT");
    });
    // What a library row shows of each song, beside its whole record.
    migrator.registerMigration(QStringLiteral("studio-v7-song-listing-rows"), makeListingRows);
    // The search index also keeps short prefixes of every word.
    migrator.registerMigration(QStringLiteral("studio-v8-search-prefixes"), leaveSearchPrefixes);
    // Each version's name beside its record, so that saving a song lists its versions' names without reading
    // their records.
    migrator.registerMigration(QStringLiteral("studio-v9-version-names"), addVersionNames);
    // What each song's package saves held, so that a copy written apart is merged from a save both sides know.
    migrator.registerMigration(QStringLiteral("studio-v10-song-saves"), keepSongSaves);
    // Each song's lyrics in parts of a few lines, so that a save writes again only the parts it changed. A song
    // keeps its lyrics in its search row until its next save moves them.
    migrator.registerMigration(QStringLiteral("studio-v11-lyric-parts"),
                               [](SQLite::Database& db) { db.exec(lyricPartsTable); });
    // The song of a song's latest written save is the one its row holds, copied only when the row is replaced.
    migrator.registerMigration(QStringLiteral("studio-v12-saves-held-by-row"),
                               [](SQLite::Database& db) { db.exec(savesHeldByRow); });
    // The conflict drafts resolved lately, which a song's package carries beside those still open.
    migrator.registerMigration(QStringLiteral("studio-v13-resolved-conflicts"),
                               [](SQLite::Database& db) { db.exec(resolvedConflictsTable); });
    // A long record in parts, so that a save writes again only the parts whose bytes changed. A record keeps lying
    // whole in its row until its next save.
    migrator.registerMigration(QStringLiteral("studio-v14-record-parts"), keepRecordsInParts);
    return migrator;
}

namespace {

// A search row's texts in the order of its columns after the rowid.
QStringList searchRowTexts(const SongRecord& song, const QString& tags, const QString& lyrics,
                           const QString& contributors, const QString& versionNames)
{
    return {Text::uuidText(song.id),
            song.title,
            tags,
            lyrics,
            contributors,
            song.document.properties.key.value_or(QString()),
            displayName(song.status),
            versionNames};
}

}  // namespace

void insertSearchRow(long long songRow, const SongRecord& song, const std::optional<QString>& tags,
                     const std::optional<QString>& lyrics, const QString& contributors, const QString& versionNames,
                     SQLite::Database& db)
{
    Sql::Arguments arguments{songRow};
    // Given texts are not made again: value_or would make them before looking.
    for (const QString& text : searchRowTexts(song, tags ? *tags : tagsText(song.tags),
                                              lyrics ? *lyrics : lyricsText(song), contributors, versionNames))
        arguments.append(text);
    Sql::execute(db,
                 QStringLiteral("INSERT INTO songs_fts(rowid, song_id, title, tags, lyrics, contributors, musical_key, "
                                "status, versions) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 arguments);
}

bool searchRowHolds(long long songRow, const SongRecord& song, const QString& tags, const QString& lyrics,
                    const QString& contributors, const QString& versionNames, SQLite::Database& db)
{
    auto stored = Sql::prepare(db,
                               QStringLiteral("SELECT song_id, title, tags, lyrics, contributors, musical_key, status, "
                                              "versions FROM songs_fts WHERE rowid = ?"),
                               {songRow});
    if (!stored.executeStep()) return false;
    const QStringList texts = searchRowTexts(song, tags, lyrics, contributors, versionNames);
    for (int column = 0; column < int(texts.size()); ++column) {
        if (Sql::text(stored.getColumn(column)) != texts[column]) return false;
    }
    return true;
}

void fillPendingListingRows(SQLite::Database& db)
{
    // Only the records of songs without a row are read: the songs are found by their ids alone (an index of
    // them), so a catalogue whose rows are all there decodes nothing and reads no record. A record stands
    // for its row only when it names that row's song: one that names another song would write that song's
    // row (or a row of no song at all) in its place.
    std::vector<long long> rowsWithout;
    SQLite::Statement without(db,
                              "SELECT songs.rowid FROM songs WHERE NOT EXISTS "
                              "(SELECT 1 FROM song_listing_rows WHERE song_listing_rows.song_id = songs.id)");
    while (without.executeStep()) rowsWithout.push_back(without.getColumn(0).getInt64());
    QList<SongRecord> missing;
    auto songs = Sql::prepare(db, QStringLiteral("SELECT id, payload FROM songs WHERE rowid = ?"));
    for (long long row : rowsWithout) {
        songs.reset();
        songs.bind(1, static_cast<int64_t>(row));
        if (!songs.executeStep()) continue;
        const QUuid rowID = Sql::uuid(songs.getColumn("id"));
        std::optional<SongRecord> song = decodedSong(
            CatalogueRecordParts::read(db, row, Sql::bytes(songs.getColumn("payload"))));
        if (!song) {
            qWarning().noquote() << "Song" << Sql::text(songs.getColumn("id"))
                                 << "left out of the library: its record does not read";
        } else if (rowID.isNull() || song->id != rowID) {
            qWarning().noquote() << "Song" << Sql::text(songs.getColumn("id"))
                                 << "left out of the library: its record names the song" << Text::uuidText(song->id);
        } else {
            missing.append(std::move(*song));
        }
    }
    for (const SongRecord& song : missing) writeListingRow(song, db);
    if (db.tableExists("catalogue_pending_work"))
        Sql::execute(db, QStringLiteral("DELETE FROM catalogue_pending_work WHERE name = ?"), {listingRowsWork});
}

void addPendingSearchPrefixes(SQLite::Database& db)
{
    if (!db.tableExists("catalogue_pending_work")) return;
    auto pending = Sql::prepare(db, QStringLiteral("SELECT 1 FROM catalogue_pending_work WHERE name = ?"),
                                {searchPrefixesWork});
    if (!pending.executeStep()) return;
    pending.reset();
    addSearchPrefixes(db);
    Sql::execute(db, QStringLiteral("DELETE FROM catalogue_pending_work WHERE name = ?"), {searchPrefixesWork});
}

bool damageIsInListingRowsAlone(SQLite::Database& db)
{
    if (!db.tableExists("song_listing_rows")) return false;
    const auto checksOut = [&](const QString& table) {
        QString quoted = table;
        quoted.replace(u'"', QStringLiteral("\"\""));
        // Checks the table and its indexes only, not the pages that belong to no table.
        SQLite::Statement check(db, QStringLiteral("PRAGMA integrity_check(\"%1\")").arg(quoted).toStdString());
        return check.executeStep() && Sql::text(check.getColumn(0)) == u"ok" && !check.executeStep();
    };
    try {
        QStringList tables;
        SQLite::Statement named(db,
                                "SELECT name FROM sqlite_schema WHERE type = 'table' AND rootpage > 0 "
                                "AND name <> 'song_listing_rows'");
        while (named.executeStep()) tables.append(Sql::text(named.getColumn(0)));
        return std::all_of(tables.begin(), tables.end(), checksOut) && !checksOut(QStringLiteral("song_listing_rows"));
    } catch (const SQLite::Exception&) {
        // What cannot even be checked is more than damaged listing rows.
        return false;
    }
}

void forgetListingRows(SQLite::Database& db)
{
    // Dropping the table would walk its damaged pages; its schema entry goes instead, and its pages are left
    // to no table until the file is written afresh.
    sqlite3* handle = db.getHandle();
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_WRITABLE_SCHEMA, 1, nullptr);
    SQLite::Transaction transaction(db);
    const int schemaVersion = db.execAndGet("PRAGMA schema_version").getInt();
    db.exec("DELETE FROM sqlite_schema WHERE tbl_name = 'song_listing_rows'");
    db.exec(QStringLiteral("PRAGMA schema_version = %1").arg(schemaVersion + 1).toStdString());
    transaction.commit();
    sqlite3_db_config(handle, SQLITE_DBCONFIG_WRITABLE_SCHEMA, 0, nullptr);
}

void remakeListingRows(SQLite::Database& db)
{
    db.exec(listingRowsTable);
    if (!db.tableExists("catalogue_pending_work")) db.exec(pendingWorkTable);
    Sql::execute(db, QStringLiteral("INSERT OR IGNORE INTO catalogue_pending_work(name) VALUES (?)"),
                 {listingRowsWork});
}

void writeListingRow(const SongRecord& song, SQLite::Database& db)
{
    const SongListingRow row = SongListingRow::of(song);
    Sql::execute(db,
                 QStringLiteral("INSERT OR REPLACE INTO song_listing_rows(song_id, owner_id, title, status, tags, "
                                "current_role, created_at, updated_at, last_opened_at, musical_key, tempo_bpm, "
                                "next_step_note, has_writing) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {row.id, row.ownerID, row.title, rawValue(row.status), storedTags(row.tags), rawValue(row.currentRole),
                  row.createdAt.isValid() ? Sql::Argument(row.createdAt) : Sql::Argument(nullptr), row.updatedAt,
                  row.lastOpenedAt, row.musicalKey, row.tempoBPM, row.nextStepNote, row.hasWriting});
}

std::optional<QString> storedTags(const QStringList& tags)
{
    if (tags.isEmpty()) return std::nullopt;
    QString stored;
    for (qsizetype index = 0; index < tags.size(); ++index) {
        if (index > 0) stored += u'\n';
        for (QChar c : tags[index]) {
            if (c == u'\\') stored += QStringLiteral("\\\\");
            else if (c == u'\n') stored += QStringLiteral("\\n");
            else stored += c;
        }
    }
    return stored;
}

QStringList listedTags(QStringView stored)
{
    QStringList tags;
    QString tag;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QChar c = stored[i];
        if (c == u'\n') {
            tags.append(std::exchange(tag, QString()));
        } else if (c == u'\\' && i + 1 < stored.size()) {
            tag += stored[++i] == u'n' ? QChar(u'\n') : stored[i];
        } else {
            tag += c;
        }
    }
    tags.append(tag);
    return tags;
}

QString tagsText(const QStringList& tags)
{
    QStringList lowered;
    lowered.reserve(tags.size());
    for (const QString& tag : tags) lowered.append(tag.toLower());
    return lowered.join(u' ');
}

QString lyricsText(const SongRecord& song)
{
    // Every save of a song writes its search row from this: the text is built in one piece, without a string
    // for each line or a list of them.
    const QList<SongDecisionNote> noNotes;
    const QList<SongDecisionNote>& notes = song.decisionNotes ? *song.decisionNotes : noNotes;
    const auto eachPart = [&](const auto& take) {
        for (const SongBlock& block : song.document.blocks) {
            if (const SongSection* section = block.section()) {
                for (const SongLine& line : section->lines) take(line.segments);
            }
        }
        for (const SongDecisionNote& note : notes) take(note.body);
    };
    qsizetype size = 0;
    qsizetype parts = 0;
    eachPart([&](const auto& part) {
        ++parts;
        if constexpr (std::is_same_v<std::decay_t<decltype(part)>, QString>) {
            size += part.size();
        } else {
            for (const SongSegment& segment : part) size += segment.lyric.size();
        }
    });
    QString text;
    text.reserve(size + parts);
    bool first = true;
    eachPart([&](const auto& part) {
        if (!first) text += u'\n';
        first = false;
        if constexpr (std::is_same_v<std::decay_t<decltype(part)>, QString>) {
            text += part;
        } else {
            for (const SongSegment& segment : part) text += segment.lyric;
        }
    });
    return text;
}

}  // namespace zoduze::CatalogueSchema

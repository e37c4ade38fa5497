#pragma once

// The benchmarks' catalogue of songs: the same songs every time, and a catalogue file of a given size built
// once (in one transaction, straight through SQLite) and kept in "bench-data" beside the build's "bench"
// folder (or in the folder ZV_BENCH_DATA names) under a name that carries its size and the catalogue's schema version, so later runs open it again.
#include "Domain/Coding/Text.h"
#include "Domain/Song/SongRecord.h"
#include "Persistence/LocalStudioRepository.h"
#include "Persistence/internal/CataloguePayload.h"
#include "Persistence/internal/CatalogueSchema.h"
#include "Persistence/internal/Database.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace zoduze::bench {

inline constexpr int linesPerSong = 300;
// Changing how the songs are made must not reuse files made the old way.
inline const QString songShape = QStringLiteral("songs-v1");

inline const char* const words[] = {"river",   "night",  "window",  "golden", "silence", "morning", "highway", "letter",
                                    "thunder", "candle", "harbour", "echo",   "shadow",  "summer",  "wire",    "ember"};
// In every song's lyrics.
inline const QString everySong = QStringLiteral("harbour");
// In the lyrics of eleven songs of any catalogue here.
inline const QString elevenSongs = QStringLiteral("lighthouse");

inline QUuid fixedUuid(int seed, int kind, int index)
{
    return QUuid(uint(seed), ushort(index), ushort(0x4000 | kind), 0x80, 0, 0, 0, 0, 0, uchar(index >> 8),
                 uchar(index));
}

// Song `seed` of a catalogue of `size`: the same record every time it is made, chorded lines of seven
// words in sections of eight, most recently updated the higher its seed.
inline SongRecord benchmarkSong(int seed, int size)
{
    const int rareEvery = (size + 10) / 11;
    ZoduzeSongDocumentV1 document;
    document.properties.key = QStringLiteral("G");
    for (int start = 0; start < linesPerSong; start += 8) {
        QList<SongLine> lines;
        for (int i = start; i < std::min(linesPerSong, start + 8); ++i) {
            QString lyric;
            for (int w = 0; w < 7; ++w) lyric += QString::fromLatin1(words[(seed * 7 + i * 3 + w * 5) % 16]) + u' ';
            if (i == 0 && seed % rareEvery == 0) lyric += elevenSongs;
            lines.append(SongLine::make(fixedUuid(seed, 1, i),
                                        {SongSegment{fixedUuid(seed, 2, i), QStringLiteral("Am7"), lyric}}));
        }
        document.blocks.append(
            SongSection::make(fixedUuid(seed, 3, start), SongSectionType::verse, std::nullopt, std::move(lines)));
    }
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1'700'000'000 + seed, Qt::UTC);
    return SongRecord::make(fixedUuid(seed, 0, 0), fixedUuid(0, 4, 0), QStringLiteral("Song %1").arg(seed),
                            SongStatus::writing, {QStringLiteral("demo"), QStringLiteral("tag%1").arg(seed % 50)},
                            SongRole::owner, when, when, when, std::move(document), 1);
}

// The search row's texts, as a save derives them.
inline QString tagsText(const SongRecord& song)
{
    return song.tags.join(u' ').toLower();
}

inline QString lyricsText(const SongRecord& song)
{
    QStringList lines;
    for (const SongSection& section : song.document.sections()) {
        for (const SongLine& line : section.lines) lines.append(line.plainText());
    }
    return lines.join(u'\n');
}

inline std::string text(const QString& value)
{
    return value.toStdString();
}

inline void bindBytes(SQLite::Statement& statement, int index, const QByteArray& bytes)
{
    statement.bind(index, static_cast<const void*>(bytes.constData()), int(bytes.size()));
}

// The songs the Recent route lists at most.
inline constexpr int recentSongs = 100;

// The plain statement of what the library's rows show, in the catalogue's own columns, join and order.
inline const QString listingRowSelection = QStringLiteral(
    "SELECT r.song_id, r.owner_id, r.title, r.status, r.tags, r.current_role, r.created_at, r.updated_at, "
    "r.last_opened_at, r.musical_key, r.tempo_bpm, r.next_step_note, r.has_writing FROM songs "
    "CROSS JOIN song_listing_rows AS r ON r.song_id = songs.id WHERE songs.status <> 'archived'");
inline const QString listingRowOrder = QStringLiteral(
    " ORDER BY songs.updated_at DESC, songs.title COLLATE NOCASE ASC");
// Every song's row, as All Songs lists them most recently changed first.
inline QString listingRows()
{
    return listingRowSelection + listingRowOrder;
}

// The name of the catalogue's latest migration, which names the schema of the files built here.
inline QString schemaVersion()
{
    auto connection = DatabaseConnection::openInMemory({});
    LocalStudioRepository::migrator().migrate(*connection);
    return DatabaseMigrator::appliedMigrations(*connection).last();
}

// ZV_BENCH_DATA names another folder, so that several builds share the files.
inline QString dataFolder()
{
    if (const QString shared = qEnvironmentVariable("ZV_BENCH_DATA"); !shared.isEmpty()) return shared;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe");
    return QString::fromStdString((executable.parent_path().parent_path() / "bench-data").string());
}
// The statements that write a song, as the catalogue would.
namespace BareSave {

inline const char* const upsert =
    "INSERT INTO songs(id, owner_id, title, status, tags_text, current_role, created_at, updated_at, last_opened_at, "
    "payload) VALUES (?, ?, ?, 'writing', ?, 'owner', ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET owner_id = "
    "excluded.owner_id, title = excluded.title, status = excluded.status, tags_text = excluded.tags_text, "
    "current_role = excluded.current_role, created_at = excluded.created_at, updated_at = excluded.updated_at, "
    "last_opened_at = excluded.last_opened_at, payload = excluded.payload RETURNING rowid";
inline const char* const searchRow =
    "INSERT INTO songs_fts(rowid, song_id, title, tags, lyrics, contributors, musical_key, status, versions) "
    "VALUES (?, ?, ?, ?, ?, '', 'G', 'Writing', '')";
}  // namespace BareSave

struct Catalogue {
    int size = 0;
    // The catalogue file.
    QString path;
    std::unique_ptr<LocalStudioRepository> repository;
    std::unique_ptr<SQLite::Database> bare;
    std::unique_ptr<SQLite::Statement> bareUpsert;
    std::unique_ptr<SQLite::Statement> bareDelete;
    std::unique_ptr<SQLite::Statement> bareSearchRow;
    std::unique_ptr<SQLite::Statement> bareOutbox;

    static Catalogue& ofSize(int size)
    {
        static std::map<int, std::unique_ptr<Catalogue>> catalogues;
        auto& catalogue = catalogues[size];
        if (!catalogue) catalogue = std::make_unique<Catalogue>(size);
        return *catalogue;
    }

    explicit Catalogue(int songs)
        : size(songs)
    {
        static const QString schema = schemaVersion();
        path = QDir(dataFolder())
                   .filePath(QStringLiteral("catalogue-%1-%2-%3.sqlite").arg(songShape).arg(size).arg(schema));
        if (!QFile::exists(path)) build(path);
        repository = std::make_unique<LocalStudioRepository>(path);
        // Opened as the catalogue opens its own: used by one thread, so without SQLite's lock around each call.
        bare = std::make_unique<SQLite::Database>(text(path), SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX);
        bareUpsert = std::make_unique<SQLite::Statement>(*bare, BareSave::upsert);
        bareDelete = std::make_unique<SQLite::Statement>(*bare, "DELETE FROM songs_fts WHERE rowid = ?");
        bareSearchRow = std::make_unique<SQLite::Statement>(*bare, BareSave::searchRow);
        bareOutbox = std::make_unique<SQLite::Statement>(
            *bare,
            "INSERT INTO outbox(id, aggregate_id, operation, payload, attempts, next_attempt_at, created_at) "
            "VALUES (?, ?, 'saveDocument', ?, 0, 0, 0)");
    }

    // Builds the file under a temporary name and gives it its name only when it is whole.
    void build(const QString& path) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        const QString partial = path + QStringLiteral(".partial");
        for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(partial + QString::fromLatin1(suffix));
        {
            LocalStudioRepository schemaOnly(partial);
        }
        {
            SQLite::Database db(text(partial), SQLite::OPEN_READWRITE);
            db.exec("PRAGMA synchronous = OFF");
            SQLite::Transaction transaction(db);
            SQLite::Statement song(db, BareSave::upsert);
            SQLite::Statement searchRow(db, BareSave::searchRow);
            for (int seed = 0; seed < size; ++seed) {
                const SongRecord record = benchmarkSong(seed, size);
                bindSong(song, record, CataloguePayload::encode(record));
                song.executeStep();
                bindSearchRow(searchRow, song.getColumn(0).getInt64(), record);
                song.reset();
                searchRow.exec();
                searchRow.reset();
                CatalogueSchema::writeListingRow(record, db);
            }
            transaction.commit();
        }
        for (const char* suffix : {"", "-wal", "-shm"}) {
            const QString from = partial + QString::fromLatin1(suffix);
            if (QFile::exists(from)) QFile::rename(from, path + QString::fromLatin1(suffix));
        }
    }

    static void bindSong(SQLite::Statement& statement, const SongRecord& song, const QByteArray& payload)
    {
        statement.bind(1, text(Text::uuidText(song.id)));
        statement.bind(2, text(Text::uuidText(song.ownerID)));
        statement.bind(3, text(song.title));
        statement.bind(4, text(tagsText(song)));
        statement.bind(5, Json::secondsSince1970(song.createdAt));
        statement.bind(6, Json::secondsSince1970(song.updatedAt));
        statement.bind(7, Json::secondsSince1970(song.lastOpenedAt));
        bindBytes(statement, 8, payload);
    }

    static void bindSearchRow(SQLite::Statement& statement, long long row, const SongRecord& song)
    {
        statement.bind(1, static_cast<int64_t>(row));
        statement.bind(2, text(Text::uuidText(song.id)));
        statement.bind(3, text(song.title));
        statement.bind(4, text(tagsText(song)));
        statement.bind(5, text(lyricsText(song)));
    }

    // The statements of a song save in one transaction, with everything they write made in advance.
    void bareSave(const SongRecord& song, const QByteArray& payload, const QByteArray& queued)
    {
        SQLite::Transaction transaction(*bare, SQLite::TransactionBehavior::IMMEDIATE);
        {
            SQLite::Statement stored(*bare, "SELECT payload FROM songs WHERE id = ?");
            stored.bind(1, text(Text::uuidText(song.id)));
            if (stored.executeStep()) benchmark::DoNotOptimize(stored.getColumn(0).getBlob());
        }
        bindSong(*bareUpsert, song, payload);
        bareUpsert->executeStep();
        const long long row = bareUpsert->getColumn(0).getInt64();
        bareUpsert->reset();
        bareDelete->bind(1, static_cast<int64_t>(row));
        bareDelete->exec();
        bareDelete->reset();
        bindSearchRow(*bareSearchRow, row, song);
        bareSearchRow->exec();
        bareSearchRow->reset();
        bareOutbox->bind(1, text(Text::uuidText(Text::newUuid())));
        bareOutbox->bind(2, text(Text::uuidText(song.id)));
        bindBytes(*bareOutbox, 3, queued);
        bareOutbox->exec();
        bareOutbox->reset();
        transaction.commit();
    }

    enum class Records { kept, notDecoded };

    // Runs a bare query and decodes each payload, keeping the records, or only touches each payload's
    // bytes. The number of songs returned.
    qsizetype bareQuery(const QString& sql, const std::optional<QString>& match, Records records)
    {
        SQLite::Statement query(*bare, text(sql));
        if (match) query.bind(1, text(*match));
        QList<SongRecord> songs;
        qsizetype rows = 0;
        while (query.executeStep()) {
            const SQLite::Column payload = query.getColumn(0);
            const QByteArray bytes = QByteArray::fromRawData(static_cast<const char*>(payload.getBlob()),
                                                             payload.getBytes());
            switch (records) {
            case Records::kept: songs.append(CataloguePayload::decode<SongRecord>(bytes)); break;
            case Records::notDecoded: benchmark::DoNotOptimize(bytes.back()); break;
            }
            ++rows;
        }
        return rows;
    }

    // Runs a bare query and reads every column of each row as SQLite gives it. The number of rows.
    qsizetype bareColumns(const QString& sql, const std::optional<QString>& match)
    {
        const std::string statementText = text(sql);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(bare->getHandle(), statementText.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw SQLite::Exception(bare->getHandle());
        const std::string matchText = match ? text(*match) : std::string();
        if (match) sqlite3_bind_text(statement, 1, matchText.c_str(), int(matchText.size()), SQLITE_STATIC);
        const int columns = sqlite3_column_count(statement);
        qsizetype rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int column = 0; column < columns; ++column) {
                if (sqlite3_column_type(statement, column) == SQLITE_FLOAT)
                    benchmark::DoNotOptimize(sqlite3_column_double(statement, column));
                else benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
            }
            ++rows;
        }
        sqlite3_finalize(statement);
        return rows;
    }
};

}  // namespace zoduze::bench

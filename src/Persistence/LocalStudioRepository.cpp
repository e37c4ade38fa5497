#include "Persistence/LocalStudioRepository.h"

#include "Domain/Coding/Json.h"
#include "Domain/Coding/Text.h"
#include "Foundation/AppInfo.h"
#include "Foundation/AppPaths.h"
#include "Foundation/ThreadPriority.h"
#include "Persistence/CatalogueFileError.h"
#include "Persistence/internal/Catalogue.h"
#include "Persistence/internal/CatalogueAttachments.h"
#include "Persistence/internal/CatalogueDemo.h"
#include "Persistence/internal/CatalogueIdeas.h"
#include "Persistence/internal/CatalogueOutbox.h"
#include "Persistence/internal/CataloguePayload.h"
#include "Persistence/internal/CatalogueProjectLocations.h"
#include "Persistence/internal/CatalogueRecordParts.h"
#include "Persistence/internal/CatalogueSchema.h"
#include "Persistence/internal/CatalogueSongSaves.h"
#include "Persistence/internal/CatalogueSongs.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <sqlite3.h>
#include <sys/stat.h>

namespace zoduze {

namespace {

const QString catalogueLabel = QString::fromLatin1(AppInfo::displayName);

void setPersistentLog(SQLite::Database& db, bool persistent)
{
    int flag = persistent ? 1 : 0;
    sqlite3_file_control(db.getHandle(), "main", SQLITE_FCNTL_PERSIST_WAL, &flag);
}

void makeFolder(const QString& path)
{
    if (!QDir().mkpath(path)) throw CatalogueFileError(CatalogueFileError::Kind::folderNotCreated, path);
}

// Left beside a catalogue found damaged while it was open: the next opening sets the catalogue aside as
// it would one that failed to open.
const QString damageMarkSuffix = QStringLiteral("-damaged");

// Every project location row of a set-aside catalogue that still reads, opened read-only; a damaged file
// gives the rows before the damage, or none.
QList<LocalProjectLocation> locationsInSetAsideCatalogue(const QString& databasePath)
{
    QList<LocalProjectLocation> locations;
    if (!QFile::exists(databasePath)) return locations;
    try {
        SQLite::Database db(QFile::encodeName(databasePath).toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement rows(db, "SELECT song_id, package_path, is_pinned FROM project_locations");
        while (rows.executeStep()) {
            const std::optional<QUuid> songID = Text::parseUuid(QString::fromStdString(rows.getColumn(0).getString()));
            const QString path = QString::fromStdString(rows.getColumn(1).getString());
            if (!songID || path.isEmpty()) continue;
            locations.append({*songID, path, rows.getColumn(2).getInt64() != 0, QDateTime()});
        }
    } catch (const std::exception& error) {
        qWarning("Project locations could not be read from the set-aside catalogue: %s", error.what());
    }
    return locations;
}

// Queued behind the opening on the catalogue's thread, so that every later call sees its result while the
// opening itself decodes no song. A failure is only logged: the work stays pending for the next opening.
void fillPendingWork(Catalogue& catalogue)
{
    try {
        // A listing row that does not read stands for no song: it is made again as a missing one is.
        catalogue.database->write([](SQLite::Database& db) {
            CatalogueSongs::forgetUnreadableListingRows(db);
            CatalogueSchema::fillPendingListingRows(db);
        });
    } catch (const std::exception& error) {
        qWarning("The catalogue's listing rows could not be filled: %s", error.what());
    }
    try {
        catalogue.database->write(CatalogueSchema::addPendingSearchPrefixes);
    } catch (const std::exception& error) {
        qWarning("The catalogue's search prefixes could not be made: %s", error.what());
    }
}

QString damageMarkPath(const QString& databasePath)
{
    return databasePath + damageMarkSuffix;
}

// Records damage found on an open catalogue. The connection stays in use for the rest of the run (other
// tables may still read), but from now on changes stay in the log and closing folds nothing back, so the
// damaged file keeps the bytes it had when the damage was found.
void recordDamage(SQLite::Database& db, const QString& databasePath, const DatabaseError& error)
{
    sqlite3_wal_autocheckpoint(db.getHandle(), 0);
    sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    setPersistentLog(db, true);

    const QString markPath = damageMarkPath(databasePath);
    if (QFile::exists(markPath)) return;
    qWarning().noquote() << "The catalogue" << databasePath
                         << "is damaged and will be rebuilt at the next start:" << error.message();
    // The mark's presence is the record; its text only helps whoever looks into the recovery folder, so a
    // disk too full for the text still leaves the mark.
    QFile mark(markPath);
    if (mark.open(QIODevice::WriteOnly)) {
        mark.write(error.message().toUtf8());
    } else {
        qWarning().noquote() << "The damage mark" << markPath << "couldn’t be written:" << mark.errorString();
    }
}

}  // namespace

LocalStudioRepository::LocalStudioRepository(const QString& databasePath, std::chrono::milliseconds busyTimeout)
    : m_catalogue(std::make_unique<Catalogue>())
    , m_executor(catalogueLabel)
{
    makeFolder(QFileInfo(databasePath).absolutePath());

    DatabaseConfiguration configuration;
    configuration.label = catalogueLabel;
    configuration.busyTimeout = busyTimeout;
    configuration.damageFound = [databasePath](SQLite::Database& db, const DatabaseError& error) {
        recordDamage(db, databasePath, error);
    };
    configuration.prepareDatabase = [](SQLite::Database& db) {
        // Closing a connection that failed on a damaged file would otherwise delete its "-wal", which may
        // hold the latest changes; keep it for the recovery folder until the opening has succeeded.
        setPersistentLog(db, true);
        db.exec("PRAGMA foreign_keys = ON");
        db.exec("PRAGMA journal_mode = WAL");
        db.exec("PRAGMA synchronous = NORMAL");
        // Every save of a song replaces its whole record, most of it in overflow pages. Zeroing each freed page as
        // well (a build-time default of some systems) wrote the record twice to the log at each save; deleted
        // content is still cleared from the pages a change writes anyway.
        db.exec("PRAGMA secure_delete = FAST");
        // The page cache stays at SQLite's own size. A write by another connection empties it, and a large
        // cache then takes every page it holds from the allocator again: reading a large library's listing
        // took twice as long as with the small cache, which the operating system's own cache backs.
        CatalogueSongs::registerSqlFunctions(db);
    };
    m_executor
        .run([&] {
            // The catalogue writes each deferred save of an open song beside the writer's typing.
            ThreadPriority::giveWayToWindow();
            m_catalogue->database = DatabaseConnection::open(databasePath, configuration);
            migrator().migrate(*m_catalogue->database);
            m_catalogue->database->access([](SQLite::Database& db) { setPersistentLog(db, false); });
        })
        .waitForFinished();
    m_executor.run([this] { fillPendingWork(*m_catalogue); });
}

LocalStudioRepository::LocalStudioRepository(InMemory, bool /*inMemory*/)
    : m_catalogue(std::make_unique<Catalogue>())
{
    DatabaseConfiguration configuration;
    configuration.prepareDatabase = [](SQLite::Database& db) {
        db.exec("PRAGMA foreign_keys = ON");
        CatalogueSongs::registerSqlFunctions(db);
    };
    m_executor
        .run([&] {
            m_catalogue->database = DatabaseConnection::openInMemory(configuration);
            migrator().migrate(*m_catalogue->database);
        })
        .waitForFinished();
    m_executor.run([this] { fillPendingWork(*m_catalogue); });
}

LocalStudioRepository::~LocalStudioRepository() = default;

DatabaseMigrator LocalStudioRepository::migrator()
{
    return CatalogueSchema::migrator();
}

QString LocalStudioRepository::defaultDatabasePath()
{
    const auto paths = AppPaths::current();
    if (!paths) throw CatalogueFileError(CatalogueFileError::Kind::applicationSupportMissing, QString());
    makeFolder(paths->dataLocation);
    return paths->catalogueDatabase();
}

namespace {

// Whether a failed opening means the file itself is damaged. SQLite says so directly for a file that
// is not a database or is corrupt; other failures that are not about locks get an integrity check,
// since corruption can surface as a plain error.
bool isDamagedCatalogue(const DatabaseError& error, const QString& path, std::chrono::milliseconds busyTimeout)
{
    switch (error.resultCode()) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return true;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_NOMEM: return false;
    default: break;
    }
    if (!QFile::exists(path)) return false;
    try {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY, int(busyTimeout.count()));
        SQLite::Statement check(db, "PRAGMA integrity_check");
        return !check.executeStep() || Sql::text(check.getColumn(0)) != QStringLiteral("ok");
    } catch (const SQLite::Exception& checkError) {
        const int code = checkError.getErrorCode();
        return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
    }
}

// A catalogue found damaged whose damage lies in its listing rows alone loses nothing with them: they are
// made again from the records. The table leaves the schema, the file is written afresh without its pages,
// and the table comes back empty with its filling pending. False when the damage lies elsewhere too, and
// the file is then as it was; a failure once the table has left gives false as well, and the file is set
// aside as any other damaged one.
bool rebuildDamagedListingRows(const QString& databasePath, std::chrono::milliseconds busyTimeout)
{
    const std::string path = QFile::encodeName(databasePath).toStdString();
    try {
        {
            SQLite::Database db(path, SQLite::OPEN_READWRITE, int(busyTimeout.count()));
            // Looking must not fold the log back: a catalogue set aside keeps the bytes it had when the
            // damage was found, and its log beside them.
            sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            setPersistentLog(db, true);
            if (!CatalogueSchema::damageIsInListingRowsAlone(db)) return false;
            CatalogueSchema::forgetListingRows(db);
        }
        SQLite::Database db(path, SQLite::OPEN_READWRITE, int(busyTimeout.count()));
        {
            SQLite::Transaction transaction(db);
            CatalogueSchema::remakeListingRows(db);
            transaction.commit();
        }
        db.exec("VACUUM");
        SQLite::Statement check(db, "PRAGMA integrity_check");
        if (!check.executeStep() || Sql::text(check.getColumn(0)) != u"ok") return false;
    } catch (const SQLite::Exception& error) {
        qWarning("The catalogue's listing rows could not be rebuilt: %s", error.what());
        return false;
    }
    qWarning().noquote() << "The listing rows of the catalogue" << databasePath
                         << "were damaged; they are made again from the song records.";
    return true;
}

}  // namespace

LocalRepositoryOpenResult LocalStudioRepository::openRecoveringCache(const QString& databasePath,
                                                                     std::chrono::milliseconds busyTimeout)
{
    // A catalogue found damaged during an earlier run is set aside without being opened again: it would
    // open, and then fail the same way. Damage to the listing rows alone is mended in place instead.
    const QString damageMark = damageMarkPath(databasePath);
    if (QFile::exists(damageMark) && rebuildDamagedListingRows(databasePath, busyTimeout) && !QFile::remove(damageMark))
        qWarning().noquote() << "The damage mark" << damageMark << "couldn’t be removed";
    if (!QFile::exists(damageMark)) {
        try {
            return {std::make_shared<LocalStudioRepository>(databasePath, busyTimeout), std::nullopt};
        } catch (const DatabaseError& error) {
            if (!isDamagedCatalogue(error, databasePath, busyTimeout)) throw;
        }
    }

    const QFileInfo file(databasePath);
    const QString quarantine = file.dir().filePath(QStringLiteral("Cache Recovery/")
                                                   + Text::uuidText(QUuid::createUuid()));
    makeFolder(quarantine);

    bool movedAny = false;
    // The mark goes last: should a move fail, it is still there to retry the recovery at the next start.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), damageMarkSuffix}) {
        const QString source = file.filePath() + suffix;
        if (!QFile::exists(source)) continue;
        const QString destination = QDir(quarantine).filePath(QFileInfo(source).fileName());
        if (!QFile::rename(source, destination))
            throw CatalogueFileError(CatalogueFileError::Kind::fileNotMoved, source, destination);
        if (suffix != damageMarkSuffix) movedAny = true;
    }
    // A quarantine folder without catalogue files would only suggest a rebuild that set nothing aside.
    if (!movedAny) QDir(quarantine).removeRecursively();

    auto repository = std::make_shared<LocalStudioRepository>(databasePath, busyTimeout);
    if (!movedAny) return {std::move(repository), std::nullopt};
    // The fresh catalogue knows no project, but the packages are all still where they were: their
    // locations are read back from the set-aside copy as far as it still reads.
    return {std::move(repository), quarantine,
            locationsInSetAsideCatalogue(QDir(quarantine).filePath(file.fileName()))};
}

// Every operation runs its topic's synchronous code on the catalogue's own thread.

// ---- Songs ----

QFuture<QList<SongRecord>> LocalStudioRepository::listSongs(const SongLibraryQuery& query)
{
    return m_executor.run([this, query] { return CatalogueSongs::listSongs(*m_catalogue, query); });
}

QFuture<QList<SongListingRow>> LocalStudioRepository::listSongRows(const SongLibraryQuery& query,
                                                                   std::optional<qsizetype> limit,
                                                                   std::function<bool()> stillWanted)
{
    return m_executor.run([this, query, limit, stillWanted = std::move(stillWanted)] {
        // A read that nobody waits for any more is not started at all.
        if (stillWanted && !stillWanted()) return QList<SongListingRow>();
        return CatalogueSongs::listSongRows(*m_catalogue, query, limit, stillWanted);
    });
}

QFuture<SongListingPart> LocalStudioRepository::listSongRowsInParts(const SongLibraryQuery& query, qsizetype slice,
                                                                    std::function<bool()> stillWanted)
{
    auto parts = std::make_shared<QPromise<SongListingPart>>();
    QFuture<SongListingPart> future = parts->future();
    parts->start();
    m_executor.run([this, query, slice, stillWanted = std::move(stillWanted), parts] {
        try {
            // A read that nobody waits for any more is not started at all.
            if (!stillWanted || stillWanted()) {
                CatalogueSongs::listSongRowsInParts(
                    *m_catalogue, query, slice,
                    [&](QList<SongListingRow> rows, qsizetype listAtMost, bool restarts) {
                        parts->addResult(SongListingPart{std::move(rows), restarts, nullptr, listAtMost});
                    },
                    stillWanted);
            }
        } catch (...) {
            // In the results rather than set on the future, which would let go of the parts already handed on
            // while the window may be reading them.
            parts->addResult(SongListingPart{{}, false, std::current_exception()});
        }
        parts->finish();
    });
    return future;
}

QFuture<std::optional<SongRecord>> LocalStudioRepository::song(QUuid id)
{
    return m_executor.run([this, id] { return CatalogueSongs::song(*m_catalogue, id); });
}

QFuture<void> LocalStudioRepository::saveSong(const SongRecord& song, bool queueForSync)
{
    return m_executor.run(
        [this, song, queueForSync] { CatalogueSongs::saveSong(*m_catalogue, song, {.queueForSync = queueForSync}); });
}

QFuture<void> LocalStudioRepository::saveCodedSong(const SongRecord& song, bool queueForSync, QByteArray compactSong)
{
    return m_executor.run([this, song, queueForSync, compactSong = std::move(compactSong)] {
        CatalogueSongs::saveSong(*m_catalogue, song, {.queueForSync = queueForSync, .codedSong = compactSong});
    });
}

QFuture<void> LocalStudioRepository::deleteSong(QUuid id)
{
    return m_executor.run([this, id] { CatalogueSongs::deleteSong(*m_catalogue, id); });
}

// ---- Outbox ----

QFuture<QList<OutboxItem>> LocalStudioRepository::pendingOutbox(long long limit)
{
    return m_executor.run([this, limit] { return CatalogueOutbox::pendingOutbox(*m_catalogue, limit); });
}

QFuture<void> LocalStudioRepository::completeOutbox(QUuid id)
{
    return m_executor.run([this, id] { CatalogueOutbox::completeOutbox(*m_catalogue, id); });
}

QFuture<void> LocalStudioRepository::failOutbox(QUuid id, QDateTime nextAttemptAt)
{
    return m_executor.run([this, id, nextAttemptAt] { CatalogueOutbox::failOutbox(*m_catalogue, id, nextAttemptAt); });
}

// ---- Demo ----

QFuture<void> LocalStudioRepository::seedIfEmpty(QUuid ownerID)
{
    return m_executor.run([this, ownerID] { CatalogueDemo::seedIfEmpty(*m_catalogue, ownerID); });
}

// ---- Ideas ----

QFuture<QList<IdeaRecordV1>> LocalStudioRepository::listIdeas(const IdeaLibraryQuery& query)
{
    return m_executor.run([this, query] { return CatalogueIdeas::listIdeas(*m_catalogue, query); });
}

QFuture<std::optional<IdeaRecordV1>> LocalStudioRepository::idea(QUuid id)
{
    return m_executor.run([this, id] { return CatalogueIdeas::idea(*m_catalogue, id); });
}

QFuture<void> LocalStudioRepository::saveIdea(const IdeaRecordV1& idea)
{
    return m_executor.run([this, idea] { CatalogueIdeas::saveIdea(*m_catalogue, idea); });
}

QFuture<void> LocalStudioRepository::deleteIdea(QUuid id)
{
    return m_executor.run([this, id] { CatalogueIdeas::deleteIdea(*m_catalogue, id); });
}

// ---- Attachments of a song ----

QFuture<QList<SongTake>> LocalStudioRepository::takes(QUuid songID)
{
    return m_executor.run([this, songID] { return CatalogueAttachments::takes(*m_catalogue, songID); });
}

QFuture<void> LocalStudioRepository::saveTake(const SongTake& take, bool queueForSync)
{
    return m_executor.run(
        [this, take, queueForSync] { CatalogueAttachments::saveTake(*m_catalogue, take, queueForSync); });
}

QFuture<void> LocalStudioRepository::deleteTake(const SongTake& take, bool queueForSync)
{
    return m_executor.run(
        [this, take, queueForSync] { CatalogueAttachments::deleteTake(*m_catalogue, take, queueForSync); });
}

QFuture<QList<SongVersion>> LocalStudioRepository::versions(QUuid songID)
{
    return m_executor.run([this, songID] { return CatalogueAttachments::versions(*m_catalogue, songID); });
}

QFuture<void> LocalStudioRepository::saveVersion(const SongVersion& version, bool queueForSync)
{
    return m_executor.run(
        [this, version, queueForSync] { CatalogueAttachments::saveVersion(*m_catalogue, version, queueForSync); });
}

QFuture<QList<Contributor>> LocalStudioRepository::contributors(QUuid songID)
{
    return m_executor.run([this, songID] { return CatalogueAttachments::contributors(*m_catalogue, songID); });
}

QFuture<void> LocalStudioRepository::saveContributor(const Contributor& contributor, bool queueForSync)
{
    return m_executor.run([this, contributor, queueForSync] {
        CatalogueAttachments::saveContributor(*m_catalogue, contributor, queueForSync);
    });
}

QFuture<void> LocalStudioRepository::deleteContributor(QUuid id)
{
    return m_executor.run([this, id] { CatalogueAttachments::deleteContributor(*m_catalogue, id); });
}

QFuture<QList<StudioMember>> LocalStudioRepository::members(QUuid songID)
{
    return m_executor.run([this, songID] { return CatalogueAttachments::members(*m_catalogue, songID); });
}

QFuture<void> LocalStudioRepository::saveMember(const StudioMember& member)
{
    return m_executor.run([this, member] { CatalogueAttachments::saveMember(*m_catalogue, member); });
}

QFuture<void> LocalStudioRepository::deleteMember(QUuid songID, QUuid userID)
{
    return m_executor.run([this, songID, userID] { CatalogueAttachments::deleteMember(*m_catalogue, songID, userID); });
}

QFuture<QList<SplitProposal>> LocalStudioRepository::splitProposals(QUuid songID)
{
    return m_executor.run([this, songID] { return CatalogueAttachments::splitProposals(*m_catalogue, songID); });
}

QFuture<void> LocalStudioRepository::saveSplitProposal(const SplitProposal& proposal, bool queueForSync)
{
    return m_executor.run([this, proposal, queueForSync] {
        CatalogueAttachments::saveSplitProposal(*m_catalogue, proposal, queueForSync);
    });
}

QFuture<QList<ReviewLink>> LocalStudioRepository::reviewLinks(QUuid songID)
{
    return m_executor.run([this, songID] { return CatalogueAttachments::reviewLinks(*m_catalogue, songID); });
}

QFuture<void> LocalStudioRepository::saveReviewLink(const ReviewLink& link)
{
    return m_executor.run([this, link] { CatalogueAttachments::saveReviewLink(*m_catalogue, link); });
}

QFuture<QList<ReviewFeedback>> LocalStudioRepository::feedback(QUuid songID)
{
    return m_executor.run([this, songID] { return CatalogueAttachments::feedback(*m_catalogue, songID); });
}

QFuture<void> LocalStudioRepository::saveFeedback(const ReviewFeedback& feedback)
{
    return m_executor.run([this, feedback] { CatalogueAttachments::saveFeedback(*m_catalogue, feedback); });
}

QFuture<QList<ConflictDraft>> LocalStudioRepository::conflicts(QUuid songID)
{
    return m_executor.run([this, songID] { return CatalogueAttachments::conflicts(*m_catalogue, songID); });
}

QFuture<void> LocalStudioRepository::saveConflict(const ConflictDraft& draft)
{
    return m_executor.run([this, draft] { CatalogueAttachments::saveConflict(*m_catalogue, draft); });
}

QFuture<void> LocalStudioRepository::resolveConflict(QUuid id)
{
    return m_executor.run([this, id] { CatalogueAttachments::resolveConflict(*m_catalogue, id); });
}

// ---- Project locations ----

QFuture<void> LocalStudioRepository::registerProjectLocation(QUuid songID, QString packagePath,
                                                             std::optional<bool> isPinned)
{
    return m_executor.run([this, songID, packagePath, isPinned] {
        CatalogueProjectLocations::registerProjectLocation(*m_catalogue, songID, packagePath, isPinned);
    });
}

QFuture<std::optional<QString>> LocalStudioRepository::projectPath(QUuid songID)
{
    return m_executor.run([this, songID] { return CatalogueProjectLocations::projectPath(*m_catalogue, songID); });
}

QFuture<QList<LocalProjectLocation>> LocalStudioRepository::projectLocations()
{
    return m_executor.run([this] { return CatalogueProjectLocations::projectLocations(*m_catalogue); });
}

QFuture<ProjectFileMarks> LocalStudioRepository::projectFileMarks()
{
    return m_executor.run([this] { return CatalogueProjectLocations::projectFileMarks(*m_catalogue); });
}

QFuture<void> LocalStudioRepository::setProjectPinned(QUuid songID, bool isPinned)
{
    return m_executor.run(
        [this, songID, isPinned] { CatalogueProjectLocations::setProjectPinned(*m_catalogue, songID, isPinned); });
}

QFuture<QList<LocalProjectLocation>> LocalStudioRepository::projectLocationsLookingForPackages()
{
    return m_executor.run([this] { return CatalogueProjectLocations::projectLocations(*m_catalogue, true); });
}

QFuture<bool> LocalStudioRepository::packageIsPresent(QString packagePath)
{
    return m_executor.run([packagePath = std::move(packagePath)] {
        struct stat status {};
        return ::stat(QFile::encodeName(packagePath).constData(), &status) == 0;
    });
}

namespace {

// Whether the catalogue has a row for the song. An unreadable row is still a row, which the next save replaces.
// Only the row's presence is asked for: its payload is not decoded.
bool holdsSong(Catalogue& catalogue, QUuid songID)
{
    return catalogue.database->read([&](SQLite::Database& db) {
        return Sql::prepare(db, QStringLiteral("SELECT 1 FROM songs WHERE id = ?"), {songID}).executeStep();
    });
}

// Whether the catalogue's row `id` of `table` holds `payload` byte for byte.
bool holdsPayload(Catalogue& catalogue, const char* table, QUuid id, const QByteArray& payload)
{
    return catalogue.database->read([&](SQLite::Database& db) {
        auto row = Sql::prepare(
            db, QStringLiteral("SELECT rowid, payload FROM %1 WHERE id = ?").arg(QLatin1String(table)), {id});
        if (!row.executeStep()) return false;
        // A song's record may lie in parts beside its row.
        const QByteArray inRow = Sql::bytes(row.getColumn(1));
        return (qstrcmp(table, "songs") == 0 ? CatalogueRecordParts::read(db, row.getColumn(0).getInt64(), inRow)
                                             : inRow)
            == payload;
    });
}

// Whether the catalogue's row of the song holds this very record. Its columns are asked first: they tell
// nearly every changed song apart (each save stamps its time) without the record being encoded.
bool holdsSongAsIs(Catalogue& catalogue, const SongRecord& song)
{
    const bool columnsMatch = catalogue.database->read([&](SQLite::Database& db) {
        return Sql::prepare(db,
                            QStringLiteral("SELECT 1 FROM songs WHERE id = ? AND updated_at = ? AND last_opened_at = ? "
                                           "AND current_role = ? AND title = ? AND status = ?"),
                            {song.id, song.updatedAt, song.lastOpenedAt, rawValue(song.currentRole), song.title,
                             rawValue(song.status)})
            .executeStep();
    });
    return columnsMatch && holdsPayload(catalogue, "songs", song.id, CataloguePayload::encode(song));
}

// Stores what a package carries beside its song, with `takes` when given (the package's own take list points
// at originals inside it), and then the song, last, so that its search row lists the versions and contributors
// and it ends as the package has it. The song is not saved again after each version or contributor, and
// nothing is queued for sync. Nothing is written again that the catalogue holds as the package has it: a
// song whose record, versions and contributors are all stored so keeps its row and its search row.
void storePackageRecords(Catalogue& catalogue, const ZoduzeProjectV1& project, const QList<SongTake>* takes)
{
    bool searchedNamesChanged = CatalogueAttachments::cacheVersions(catalogue, project.versions);
    if (takes) CatalogueAttachments::cacheTakes(catalogue, *takes);
    for (const Contributor& contributor : project.contributors) {
        if (holdsPayload(catalogue, "contributors", contributor.id, CataloguePayload::encode(contributor))) continue;
        CatalogueAttachments::saveContributor(catalogue, contributor, false, false);
        searchedNamesChanged = true;
    }
    for (const SplitProposal& proposal : project.splitProposals)
        CatalogueAttachments::saveSplitProposal(catalogue, proposal, false);
    for (const ReviewFeedback& item : project.feedback) CatalogueAttachments::saveFeedback(catalogue, item);
    if (searchedNamesChanged || !holdsSongAsIs(catalogue, project.song))
        CatalogueSongs::saveSong(catalogue, project.song);
}

}  // namespace

QFuture<std::optional<SongAdoption>> LocalStudioRepository::adoptPackage(PackageArrival arrival,
                                                                         std::optional<WindowHeldSong> window)
{
    return m_executor.run([this, arrival = std::move(arrival), window = std::move(window)]() mutable {
        std::optional<SongAdoption> adoption = adoptNow(arrival, window);
        // Let go here, not on the thread that waits for the answer.
        arrival = PackageArrival();
        return adoption;
    });
}

QFuture<QList<PackageAdoptionResult>> LocalStudioRepository::adoptPackages(QList<PackageArrival> arrivals)
{
    return m_executor.run([this, arrivals = std::move(arrivals)]() mutable {
        QList<PackageAdoptionResult> results;
        results.reserve(arrivals.size());
        for (PackageArrival& arrival : arrivals) {
            try {
                results.append({adoptNow(arrival, std::nullopt), nullptr});
            } catch (...) {
                results.append({std::nullopt, std::current_exception()});
            }
            arrival = PackageArrival();
        }
        return results;
    });
}

std::optional<SongAdoption> LocalStudioRepository::adoptNow(const PackageArrival& arrival,
                                                            const std::optional<WindowHeldSong>& window)
{
    Catalogue& catalogue = *m_catalogue;
    const QUuid songID = arrival.project.song.id;
    const bool stored = holdsSong(catalogue, songID);
    if (!stored && arrival.onlyStoredSong) return std::nullopt;

    // A package on this machine is the writer's own, whatever role it recorded.
    SongRecord arriving = arrival.project.song;
    arriving.currentRole = SongRole::owner;
    std::optional<HeldSong> held;
    const auto savedSong = [&catalogue, songID](const QUuid& saveID) {
        return CatalogueSongSaves::savedSong(catalogue, songID, saveID);
    };
    if (window) {
        held = HeldSong{window->song, window->lastSave, savedSong, true};
    } else if (stored) {
        std::optional<SongRecord> song;
        try {
            song = CatalogueSongs::song(catalogue, songID);
        } catch (const Json::DecodingError& error) {
            // A row that does not read holds nothing to keep; the package's song replaces it.
            qWarning().noquote() << "Replacing the unreadable stored row of song" << Text::uuidText(songID) << "-"
                                 << error.message();
        }
        if (song) held = HeldSong{std::move(*song), CatalogueSongSaves::lastSave(catalogue, songID), savedSong, false};
    }
    SongAdoption adoption = SongAdoption::decide(held, ArrivingSong{arriving, arrival.mark}, catalogue.now());

    ZoduzeProjectV1 project = arrival.project;
    project.song = adoption.song();
    if (!stored) CatalogueSongs::saveSong(catalogue, project.song);
    storePackageRecords(catalogue, project, arrival.takes ? &*arrival.takes : nullptr);
    // The drafts the copy carries from the other machine, and the one this decision made.
    CatalogueAttachments::takeInConflicts(catalogue, songID, arrival.project.conflicts);
    if (const std::optional<ConflictDraft>& draft = adoption.draft())
        CatalogueAttachments::saveConflict(catalogue, *draft);
    const QByteArray arrivingSong = CataloguePayload::encode(arriving);
    catalogue.database->write([&](SQLite::Database& db) {
        CatalogueSongSaves::keepSave(db, songID, arrival.mark, arrivingSong, CatalogueSongSaves::SaveOrigin::arrived);
    });
    if (arrival.registersLocation)
        CatalogueProjectLocations::registerProjectLocation(catalogue, songID, arrival.packagePath, arrival.isPinned);
    CatalogueProjectLocations::setPackageStamp(catalogue, songID, arrival.packagePath,
                                               adoption.writesBack() ? std::nullopt : arrival.packageStamp);
    return adoption;
}

QFuture<void> LocalStudioRepository::savePackagedSong(SongRecord song, bool queueForSync, QByteArray compactSong,
                                                      SongSaveMark save, std::optional<PackageStampAt> stamp)
{
    return m_executor.run([this, song = std::move(song), queueForSync, compactSong = std::move(compactSong),
                           save = std::move(save), stamp = std::move(stamp)] {
        CatalogueSongs::saveSong(
            *m_catalogue, song,
            {.queueForSync = queueForSync, .codedSong = compactSong, .packageSave = save, .packageStamp = stamp});
    });
}

QFuture<SongConflicts> LocalStudioRepository::songConflicts(QUuid songID)
{
    return m_executor.run([this, songID] { return CatalogueAttachments::songConflicts(*m_catalogue, songID); });
}

QFuture<SongSaveMark> LocalStudioRepository::lastPackageSave(QUuid songID)
{
    return m_executor.run([this, songID] { return CatalogueSongSaves::lastSave(*m_catalogue, songID); });
}

QFuture<bool> LocalStudioRepository::markSongOpened(QUuid songID, long long revision, QDateTime openedAt)
{
    return m_executor.run([this, songID, revision, openedAt = std::move(openedAt)] {
        return CatalogueSongs::markSongOpened(*m_catalogue, songID, revision, openedAt);
    });
}

QFuture<QSet<QUuid>> LocalStudioRepository::versionIDs(QUuid songID)
{
    return m_executor.run([this, songID] { return CatalogueAttachments::versionIDs(*m_catalogue, songID); });
}

QFuture<void> LocalStudioRepository::rememberPackageStamp(QUuid songID, QString packagePath,
                                                          std::optional<QString> packageStamp)
{
    return m_executor.run([this, songID, packagePath = std::move(packagePath), packageStamp = std::move(packageStamp)] {
        CatalogueProjectLocations::setPackageStamp(*m_catalogue, songID, packagePath, packageStamp);
    });
}

QFuture<std::optional<LocalProjectLocation>> LocalStudioRepository::projectLocation(QUuid songID)
{
    return m_executor.run([this, songID] { return CatalogueProjectLocations::projectLocation(*m_catalogue, songID); });
}

QFuture<void> LocalStudioRepository::removeProjectLocation(QUuid songID)
{
    return m_executor.run([this, songID] { CatalogueProjectLocations::removeProjectLocation(*m_catalogue, songID); });
}

}  // namespace zoduze

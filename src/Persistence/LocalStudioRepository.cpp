#include "Persistence/LocalStudioRepository.h"

#include "Domain/Coding/Text.h"
#include "Foundation/AppInfo.h"
#include "Persistence/CatalogueFileError.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>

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
    qWarning().noquote() << "The catalogue" << databasePath << "is damaged and will be rebuilt at the next start:"
                         << error.message();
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
    : m_executor(catalogueLabel)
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
        registerSqlFunctions(db);
    };
    m_executor
        .run([&] {
            m_database = DatabaseConnection::open(databasePath, configuration);
            migrator().migrate(*m_database);
            m_database->access([](SQLite::Database& db) { setPersistentLog(db, false); });
        })
        .waitForFinished();
}

LocalStudioRepository::LocalStudioRepository(InMemory, bool /*inMemory*/)
{
    DatabaseConfiguration configuration;
    configuration.prepareDatabase = [](SQLite::Database& db) {
        db.exec("PRAGMA foreign_keys = ON");
        registerSqlFunctions(db);
    };
    m_executor
        .run([&] {
            m_database = DatabaseConnection::openInMemory(configuration);
            migrator().migrate(*m_database);
        })
        .waitForFinished();
}

QString LocalStudioRepository::defaultDatabasePath()
{
    const QString applicationSupport = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (applicationSupport.isEmpty())
        throw CatalogueFileError(CatalogueFileError::Kind::applicationSupportMissing, applicationSupport);
    makeFolder(applicationSupport);
    return QDir(applicationSupport).filePath(catalogueLabel + QStringLiteral("/studio.sqlite"));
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

}  // namespace

LocalRepositoryOpenResult LocalStudioRepository::openRecoveringCache(const QString& databasePath,
                                                                     std::chrono::milliseconds busyTimeout)
{
    // A catalogue found damaged during an earlier run is set aside without being opened again: it would
    // open, and then fail the same way.
    if (!QFile::exists(damageMarkPath(databasePath))) {
        try {
            return {std::make_shared<LocalStudioRepository>(databasePath, busyTimeout), std::nullopt};
        } catch (const DatabaseError& error) {
            if (!isDamagedCatalogue(error, databasePath, busyTimeout)) throw;
        }
    }

    const QFileInfo file(databasePath);
    const QString quarantine = file.dir().filePath(QStringLiteral("Cache Recovery/") + Text::uuidText(QUuid::createUuid()));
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
    return {std::move(repository), movedAny ? std::optional<QString>(quarantine) : std::nullopt};
}

}  // namespace zoduze

/*
 * Keeps one `project_locations` row per song, holding its package path, pin, time last seen and
 * package stamp. Registering a location creates or updates the row, and the pin and stamp setters
 * change only a row that already exists, so a location has to be registered first. Paths are
 * cleaned the same way when they are stored and when a stamp is matched against them, which lets
 * the two be compared as plain text. Every query runs inside a read or write of the catalogue's
 * database, and the file system is consulted only once such a read has ended.
 */
#include "Persistence/internal/CatalogueProjectLocations.h"

#include "Domain/Coding/JsonCoding.h"
#include "Domain/Coding/Text.h"
#include "Persistence/CatalogueRecordError.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace zoduze::CatalogueProjectLocations {

// Inserts the song's row or updates the one it has, so registering again moves the location and
// refreshes its time rather than adding a second row.
void registerProjectLocation(Catalogue& catalogue, QUuid songID, const QString& packagePath,
                             std::optional<bool> isPinned)
{
    const QDateTime now = catalogue.now();
    // Dot components removed and separators tidied; symbolic links are kept as written.
    const QString standardised = QDir::cleanPath(packagePath);
    catalogue.database->write([&](SQLite::Database& db) {
        // The stored pin is read in the same write as the upsert, so no other write can change it
        // in between. With a stored pin of true, an absent `isPinned` writes true and an explicit
        // false writes false; a song without a row starts as false.
        auto stored = Sql::prepare(db, QStringLiteral("SELECT is_pinned FROM project_locations WHERE song_id = ?"),
                                   {songID});
        const bool storedPin = stored.executeStep() && stored.getColumn(0).getInt64() != 0;
        // The bookmark is bound as null, and COALESCE then keeps whatever bookmark the row already
        // has. The CASE has no ELSE, so a changed path sets the stamp to NULL: a stamp describes
        // the package at one path and must not pass to another. Registering the same path again
        // keeps it.
        Sql::execute(db,
                     QStringLiteral("INSERT INTO project_locations(song_id, package_path, bookmark, is_pinned, "
                                    "last_seen_at) VALUES (?, ?, ?, ?, ?) ON CONFLICT(song_id) DO UPDATE SET "
                                    "package_path = excluded.package_path, bookmark = COALESCE(excluded.bookmark, "
                                    "project_locations.bookmark), is_pinned = excluded.is_pinned, last_seen_at = "
                                    "excluded.last_seen_at, package_stamp = CASE WHEN project_locations.package_path "
                                    "= excluded.package_path THEN project_locations.package_stamp END"),
                     {songID, standardised, nullptr, isPinned.value_or(storedPin), now});
    });
}

std::optional<QString> projectPath(Catalogue& catalogue, QUuid songID)
{
    return catalogue.database->read([&](SQLite::Database& db) -> std::optional<QString> {
        auto row = Sql::prepare(db, QStringLiteral("SELECT package_path FROM project_locations WHERE song_id = ?"),
                                {songID});
        if (!row.executeStep()) return std::nullopt;
        return Sql::text(row.getColumn("package_path"));
    });
}

namespace {

// Shared by both readers of whole locations, because `locationOf` looks these columns up by name;
// a column it reads has to be listed here.
const QString locationColumns = QStringLiteral(
    "SELECT song_id, package_path, is_pinned, last_seen_at, package_stamp FROM project_locations");

// The location on the statement's current row; absent when its song id does not read.
std::optional<LocalProjectLocation> locationOf(SQLite::Statement& row)
{
    const auto songID = Text::parseUuid(Sql::text(row.getColumn("song_id")));
    if (!songID) return std::nullopt;
    // A NULL stamp becomes an absent one, which stays distinct from a stored empty text.
    const SQLite::Column stamp = row.getColumn("package_stamp");
    return LocalProjectLocation{*songID, Sql::text(row.getColumn("package_path")),
                                row.getColumn("is_pinned").getInt64() != 0,
                                Json::dateFromSecondsSince1970(row.getColumn("last_seen_at").getDouble()),
                                stamp.isNull() ? std::nullopt : std::optional<QString>(Sql::text(stamp))};
}

}  // namespace

// Absent both when the song has no row and when the row's id does not read.
std::optional<LocalProjectLocation> projectLocation(Catalogue& catalogue, QUuid songID)
{
    return catalogue.database->read([&](SQLite::Database& db) -> std::optional<LocalProjectLocation> {
        auto row = Sql::prepare(db, locationColumns + QStringLiteral(" WHERE song_id = ?"), {songID});
        if (!row.executeStep()) return std::nullopt;
        return locationOf(row);
    });
}

QList<LocalProjectLocation> projectLocations(Catalogue& catalogue, bool lookForPackages)
{
    QList<LocalProjectLocation> locations = catalogue.database->read([&](SQLite::Database& db) {
        QList<LocalProjectLocation> read;
        auto rows = Sql::prepare(db, locationColumns + QStringLiteral(" ORDER BY last_seen_at DESC"));
        while (rows.executeStep()) {
            if (std::optional<LocalProjectLocation> location = locationOf(rows)) read.append(std::move(*location));
        }
        return read;
    });
    // Outside the transaction: the file system may be slow, and the catalogue need not wait for it.
    if (lookForPackages) {
        for (LocalProjectLocation& location : locations) {
            struct stat status {};
            // Any failure of stat counts as missing, so a link whose target is gone does too, as
            // does a path that may not be searched. Without `lookForPackages` the field keeps its
            // default.
            location.packageIsMissing = ::stat(QFile::encodeName(location.packagePath).constData(), &status) != 0;
        }
    }
    return locations;
}

// All three queries share one read, so the pinned ids are a subset of those with packages. Null
// ids are left out of both sets, which makes the row count an upper bound for the reservation.
ProjectFileMarks projectFileMarks(Catalogue& catalogue)
{
    return catalogue.database->read([&](SQLite::Database& db) {
        ProjectFileMarks marks;
        // Counting the entries of the key's index is cheap beside growing the set as it fills.
        auto count = Sql::prepare(db, QStringLiteral("SELECT count(*) FROM project_locations"));
        if (count.executeStep()) marks.withPackages.reserve(qsizetype(count.getColumn(0).getInt64()));
        // The ids alone are read from the narrow index of the table's key, and the few pinned ones from the
        // index of the pins, so no row's path or stamp is read.
        auto ids = Sql::prepare(db, QStringLiteral("SELECT song_id FROM project_locations"));
        while (ids.executeStep()) {
            if (const QUuid id = Sql::uuid(ids.getColumn(0)); !id.isNull()) marks.withPackages.insert(id);
        }
        auto pinned = Sql::prepare(db, QStringLiteral("SELECT song_id FROM project_locations WHERE is_pinned = 1"));
        while (pinned.executeStep()) {
            if (const QUuid id = Sql::uuid(pinned.getColumn(0)); !id.isNull()) marks.pinned.insert(id);
        }
        return marks;
    });
}

void setPackageStamp(Catalogue& catalogue, QUuid songID, const QString& packagePath,
                     const std::optional<QString>& stamp)
{
    catalogue.database->write([&](SQLite::Database& db) { writePackageStamp(db, songID, packagePath, stamp); });
}

// Runs in the caller's transaction and opens none. The path is cleaned as at registration, so
// "/a/./b/" matches a stored "/a/b". If the song has since been registered elsewhere, no row
// matches and the stamp is dropped without an error.
void writePackageStamp(SQLite::Database& db, QUuid songID, const QString& packagePath,
                       const std::optional<QString>& stamp)
{
    Sql::execute(db,
                 QStringLiteral("UPDATE project_locations SET package_stamp = ? WHERE song_id = ? AND "
                                "package_path = ?"),
                 {stamp, songID, QDir::cleanPath(packagePath)});
}

// SQLite counts a matched row as changed even when its value stays the same, so pinning a pinned
// song again does not throw.
void setProjectPinned(Catalogue& catalogue, QUuid songID, bool isPinned)
{
    catalogue.database->write([&](SQLite::Database& db) {
        Sql::execute(db, QStringLiteral("UPDATE project_locations SET is_pinned = ? WHERE song_id = ?"),
                     {isPinned, songID});
        // A pin that lands nowhere would show as done while the library never lists the song as pinned.
        if (db.getChanges() == 0) throw CatalogueRecordError(CatalogueRecordError::Kind::projectLocationMissing);
    });
}

// The pin and stamp go with the row, so a later registration starts without either. Removing a
// song that has no location does nothing.
void removeProjectLocation(Catalogue& catalogue, QUuid songID)
{
    catalogue.database->write([&](SQLite::Database& db) {
        Sql::execute(db, QStringLiteral("DELETE FROM project_locations WHERE song_id = ?"), {songID});
    });
}

}  // namespace zoduze::CatalogueProjectLocations

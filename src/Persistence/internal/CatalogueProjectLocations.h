#pragma once

#include "Persistence/ProjectLocation.h"
#include "Persistence/internal/Catalogue.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// Where each song's project package was last seen. This system has no bookmarks that survive a move,
// so a location is its path alone and the bookmark column stays empty.
namespace zoduze::CatalogueProjectLocations {

// Remembers where the song's package is. An absent `isPinned` keeps the stored flag (false at first).
void registerProjectLocation(Catalogue& catalogue, QUuid songID, const QString& packagePath,
                             std::optional<bool> isPinned);
std::optional<QString> projectPath(Catalogue& catalogue, QUuid songID);
std::optional<LocalProjectLocation> projectLocation(Catalogue& catalogue, QUuid songID);
// Most recently registered first; with `lookForPackages`, each says whether its package is missing.
QList<LocalProjectLocation> projectLocations(Catalogue& catalogue, bool lookForPackages = false);
// Which songs have a location and which are pinned, with nothing else of a location read.
ProjectFileMarks projectFileMarks(Catalogue& catalogue);
// Remembers the stamp of the package whose content the catalogue now holds, while the song's location
// is still `packagePath`.
void setPackageStamp(Catalogue& catalogue, QUuid songID, const QString& packagePath,
                     const std::optional<QString>& stamp);
// The same within a write transaction that does more.
void writePackageStamp(SQLite::Database& db, QUuid songID, const QString& packagePath,
                       const std::optional<QString>& stamp);
// Throws CatalogueRecordError when the song has no stored location.
void setProjectPinned(Catalogue& catalogue, QUuid songID, bool isPinned);
void removeProjectLocation(Catalogue& catalogue, QUuid songID);

}  // namespace zoduze::CatalogueProjectLocations

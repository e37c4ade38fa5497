#pragma once

#include "Domain/Coding/Text.h"
#include "Domain/Song/SongTake.h"
#include "ProjectFiles/internal/PackageFolder.h"

#include <QString>
#include <QUuid>

// Where a project package keeps each of its files, relative to its root: the one place the write and the read of a
// package take their paths from.
namespace zoduze::ProjectPackageLayout {

inline const QString versionsFolder = QStringLiteral("versions");
inline const QString creditsFolder = QStringLiteral("credits");
inline const QString contributorsFile = QStringLiteral("credits/contributors.json");
inline const QString splitProposalsFile = QStringLiteral("credits/split-proposals.json");
inline const QString reviewsFolder = QStringLiteral("reviews");
inline const QString feedbackFile = QStringLiteral("reviews/feedback.json");
inline const QString conflictsFolder = QStringLiteral("conflicts");
inline const QString conflictsFile = QStringLiteral("conflicts/drafts.json");
// Never written; read when present.
inline const QString attachmentsFile = QStringLiteral("attachments/attachments.json");
inline const QString syncFolder = QStringLiteral("sync");
inline const QString syncMetadataFile = QStringLiteral("sync/metadata.json");
inline const QString exportsFolder = QStringLiteral("exports");

inline QString versionFile(const QUuid& id)
{
    return versionsFolder + u'/' + Text::uuidText(id) + QStringLiteral(".json");
}

inline QString takeFolder(const QUuid& id)
{
    return QStringLiteral("takes/") + Text::uuidText(id);
}

inline QString takeFile(const QUuid& id)
{
    return takeFolder(id) + QStringLiteral("/take.json");
}

inline QString originalFolder(const QUuid& takeID)
{
    return takeFolder(takeID) + QStringLiteral("/original");
}

// Where a package keeps the take's original.
inline QString originalFile(const SongTake& take)
{
    return originalFolder(take.id) + u'/'
        + PackageFolder::safeFileName(take.fileName, PackageFolder::SafeNameStyle::project);
}

}  // namespace zoduze::ProjectPackageLayout

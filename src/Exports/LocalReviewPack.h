#pragma once

#include "Domain/Projects/ZoduzeProject.h"
#include "Exports/ExportPackError.h"
#include "Exports/ExportPackFileRecord.h"
#include "Exports/ExportPackPlace.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

// A folder a reviewer opens in a browser, without an account or a network: one named version, the
// original audio of the takes chosen for it, a page that writes a feedback file, and a manifest that
// verifies every file.
namespace zoduze {

using LocalReviewPackFileRecord = ExportPackFileRecord;

// "00-manifest.json" of a review pack.
struct LocalReviewPackManifestV1 {
    QString format;
    long long formatVersion = 0;
    QDateTime exportedAt;
    QUuid songID;
    QString title;
    QUuid versionID;
    QString versionName;
    long long sourceRevision = 0;
    QList<QUuid> selectedTakeIDs;
    QString feedbackFileExtension;
    QList<LocalReviewPackFileRecord> files;

    friend bool operator==(const LocalReviewPackManifestV1&, const LocalReviewPackManifestV1&) = default;
};

Json::Value toJson(const LocalReviewPackManifestV1&, const Json::DateCoding& = {});
void fromJson(const Json::Value&, LocalReviewPackManifestV1&, const Json::DateCoding&);

namespace LocalReviewPack {

inline const QString formatIdentifier = QStringLiteral("com.zoduze.studio.local-review-pack");
inline const QString feedbackFileExtension = QStringLiteral("zuvezidozirari");
inline const QString manifestName = QStringLiteral("00-manifest.json");
inline const QString pageName = QStringLiteral("Open Review.html");
inline const QString readMeName = QStringLiteral("README.txt");

QString readMeText();

// Dates as ISO 8601 with whole seconds, indented, keys sorted, "/" unescaped: the manifest and the
// page's data.
Json::DateCoding dateCoding();
Json::WriteOptions writeOptions();

}  // namespace LocalReviewPack

struct LocalReviewPackExporter {
    // Where `exportPack` would write the pack of the named version into `destinationParentPath` now, and
    // whether it would replace an earlier pack of the same song and version there.
    ExportPackPlace place(const ZoduzeProjectV1& project, const QString& destinationParentPath,
                          const QUuid& versionID) const;

    // Writes the pack of one named version into `destinationParentPath` and returns the installed folder, at
    // the place `place` gives. `export` is a reserved word, hence the name.
    QString exportPack(const ZoduzeProjectV1& project, const QString& audioRootPath,
                       const QString& destinationParentPath, const QUuid& versionID, const QSet<QUuid>& selectedTakeIDs,
                       const QDateTime& exportedAt) const;

    // Checks a pack folder against its manifest.
    void validate(const QString& packPath) const;
};

}  // namespace zoduze

#pragma once

#include "Exports/StudioExportService.h"

#include <QDateTime>
#include <QMap>
#include <QUuid>

#include <optional>

namespace zoduze {

// "manifest.json" of a song package.
struct ZoduzeSongPackageManifest {
    QString format;
    long long formatVersion = 0;
    QDateTime exportedAt;
    QUuid songID;
    QString title;
    long long sourceRevision = 0;
    QList<QUuid> includedVersionIDs;
    QList<QUuid> includedTakeIDs;
    bool includesReviewFeedback = false;
    std::optional<QString> checksumsPath;

    static const QString formatIdentifier;

    static ZoduzeSongPackageManifest make(const SongRecord& song, const QList<SongVersion>& versions,
                                          const QList<SongTake>& takes, bool includesReviewFeedback,
                                          const QDateTime& exportedAt);

    friend bool operator==(const ZoduzeSongPackageManifest&, const ZoduzeSongPackageManifest&) = default;
};

// "checksums.json": relative path to SHA-256 for every listed file but itself.
struct ZoduzeSongPackageChecksums {
    QString algorithm;
    QMap<QString, QString> files;

    static ZoduzeSongPackageChecksums make(QMap<QString, QString> files);

    friend bool operator==(const ZoduzeSongPackageChecksums&, const ZoduzeSongPackageChecksums&) = default;
};

Json::Value toJson(const ZoduzeSongPackageManifest&, const Json::DateCoding& = {});
void fromJson(const Json::Value&, ZoduzeSongPackageManifest&, const Json::DateCoding&);
Json::Value toJson(const ZoduzeSongPackageChecksums&, const Json::DateCoding& = {});
void fromJson(const Json::Value&, ZoduzeSongPackageChecksums&, const Json::DateCoding&);

// The song package folder: written staged beside its destination, checked by reading it back, then put in
// place of any earlier package. Reading it is `StudioExportService::readZoduzeSongPackage`.
namespace SongPackage {

void write(const StudioHandoff& handoff, const QString& audioRootPath, const QString& destinationPath,
           bool includeOriginalTakes, bool includePrivateFeedback);

// Relative paths of the package's listed files; a path with an empty, "." or ".." piece is
// `invalidPackage`.
QStringList regularFilePaths(const QString& root);

}  // namespace SongPackage
}  // namespace zoduze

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

#include <optional>

// The hand-off folder for a producer or a studio: lyric sheet, ChordPro, session metadata, credits, a
// fixed hand-off note and byte copies of the chosen takes' originals, with a manifest that names the
// exact revision or named version and verifies every file.
namespace zoduze {

using ProducerPackFileRecord = ExportPackFileRecord;

// The state of the song a pack was made from: the working draft at a revision, or a named version.
struct ProducerPackVersionIdentity {
    QString kind;
    std::optional<QUuid> id;
    QString name;
    long long sourceRevision = 0;

    friend bool operator==(const ProducerPackVersionIdentity&, const ProducerPackVersionIdentity&) = default;
};

// "00-manifest.json" of a producer pack.
struct ProducerPackManifestV1 {
    QString format;
    long long formatVersion = 0;
    QDateTime exportedAt;
    QUuid songID;
    QString title;
    ProducerPackVersionIdentity version;
    std::optional<QString> musicalKey;
    std::optional<long long> capo;
    std::optional<double> tempoBPM;
    std::optional<QString> timeSignature;
    QList<ProducerPackFileRecord> files;
    QString rightsDisclaimer;

    friend bool operator==(const ProducerPackManifestV1&, const ProducerPackManifestV1&) = default;
};

Json::Value toJson(const ProducerPackVersionIdentity&, const Json::DateCoding& = {});
void fromJson(const Json::Value&, ProducerPackVersionIdentity&, const Json::DateCoding&);
Json::Value toJson(const ProducerPackManifestV1&, const Json::DateCoding& = {});
void fromJson(const Json::Value&, ProducerPackManifestV1&, const Json::DateCoding&);

namespace ProducerPack {

inline const QString formatIdentifier = QStringLiteral("com.zoduze.studio.producer-pack");
inline const QString manifestName = QStringLiteral("00-manifest.json");
inline const QString handoffName = QStringLiteral("05-professional-handoff.txt");

// "Keeper", "Alternate", "Reference", or "Take" for a take without an intent.
QString intentLabel(const std::optional<TakeIntent>& intent);
// The fixed note for whoever receives the pack: fourteen lines, ASCII, no final line break.
QString handoffText();

}  // namespace ProducerPack

struct ProducerPackExporter {
    // Where `exportPack` would write the pack of the working draft (no `versionID`) or of a named version into
    // `destinationParentPath` now, and whether it would replace an earlier pack of the same song and state there.
    ExportPackPlace place(const ZoduzeProjectV1& project, const QString& destinationParentPath,
                          const std::optional<QUuid>& versionID) const;

    // Writes the pack of the working draft (no `versionID`) or of a named version into
    // `destinationParentPath` and returns the installed folder, at the place `place` gives. `export` is a
    // reserved word, hence the name.
    QString exportPack(const ZoduzeProjectV1& project, const QString& audioRootPath,
                       const QString& destinationParentPath, const std::optional<QUuid>& versionID,
                       const QSet<QUuid>& selectedTakeIDs, const QDateTime& exportedAt) const;

    // Checks a pack folder against its manifest.
    void validate(const QString& packPath) const;
};

}  // namespace zoduze

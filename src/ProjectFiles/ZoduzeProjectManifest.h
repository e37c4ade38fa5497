#pragma once

#include "Domain/Coding/JsonCoding.h"
#include "Domain/Projects/ZoduzeProject.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

namespace zoduze {

// What a project package holds, named at its root as "manifest.json"; every key is required but "lineage",
// which packages of earlier builds lack (and which their readers pass over).
struct ZoduzeProjectManifestV1 {
    QString format;
    long long formatVersion = 0;
    long long projectSchemaVersion = 0;
    QUuid projectID;
    QUuid songID;
    QString title;
    QDateTime createdAt;
    QDateTime modifiedAt;
    QString songPath;
    QString checksumsPath;
    QList<QUuid> versionIDs;
    QList<QUuid> takeIDs;
    QList<QUuid> contributorIDs;
    QList<QUuid> splitProposalIDs;
    QList<QUuid> feedbackIDs;
    QList<QUuid> attachmentIDs;
    // The id of the save that wrote the package, then those of the saves it was made from, newest first and only
    // the latest few (SongSaveMark::lineageLength): two copies of a song whose lineages share no save were written
    // apart from each other. Empty for a package an earlier build wrote, or whose lineage does not read.
    QList<QUuid> lineage;

    // The manifest of a package written for `project`: child identifiers in id order.
    static ZoduzeProjectManifestV1 make(const ZoduzeProjectV1& project);

    friend bool operator==(const ZoduzeProjectManifestV1&, const ZoduzeProjectManifestV1&);
};

Json::Value toJson(const ZoduzeProjectManifestV1&, const Json::DateCoding& = {});
void fromJson(const Json::Value&, ZoduzeProjectManifestV1&, const Json::DateCoding&);

}  // namespace zoduze

#pragma once

#include "Domain/Coding/JsonCoding.h"
#include "Domain/Ideas/IdeaRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace zoduze {

// What an idea package holds, named at its root as "manifest.json". Every key is required except
// "sourceAssetIDs", which is left out for an idea without a source-file list.
struct ZoduzeIdeaManifestV1 {
    QString format;
    long long formatVersion = 0;
    long long ideaSchemaVersion = 0;
    QUuid ideaID;
    QDateTime createdAt;
    QDateTime modifiedAt;
    QString ideaPath;
    QString checksumsPath;
    QList<QUuid> audioAssetIDs;
    std::optional<QList<QUuid>> sourceAssetIDs;

    // The manifest of a package written for `idea`: asset identifiers in record order.
    static ZoduzeIdeaManifestV1 make(const IdeaRecordV1& idea);

    friend bool operator==(const ZoduzeIdeaManifestV1&, const ZoduzeIdeaManifestV1&);
};

Json::Value toJson(const ZoduzeIdeaManifestV1&, const Json::DateCoding& = {});
void fromJson(const Json::Value&, ZoduzeIdeaManifestV1&, const Json::DateCoding&);

}  // namespace zoduze

/*
 * Builds an idea package's manifest from its idea record, compares two manifests, and converts
 * them to and from JSON. The writer and the reader share their key names, so a key changed in one
 * must be changed in the other.
 */
#include "ProjectFiles/ZoduzeIdeaManifest.h"

#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "ProjectFiles/internal/ProjectModelRules.h"

namespace zoduze {

// Format and version come from the package store, while the schema version, id and dates are
// copied from the idea. A manifest therefore has to be made again after the idea changes.
ZoduzeIdeaManifestV1 ZoduzeIdeaManifestV1::make(const IdeaRecordV1& idea)
{
    ZoduzeIdeaManifestV1 manifest;
    manifest.format = ZoduzeIdeaPackageStore::formatIdentifier;
    manifest.formatVersion = ZoduzeIdeaPackageStore::formatVersion;
    manifest.ideaSchemaVersion = idea.schemaVersion;
    manifest.ideaID = idea.id;
    manifest.createdAt = idea.createdAt;
    manifest.modifiedAt = idea.modifiedAt;
    manifest.ideaPath = QStringLiteral("idea.json");
    manifest.checksumsPath = QStringLiteral("checksums.json");
    manifest.audioAssetIDs = ProjectModelRules::ids(idea.audioAssets);
    // Left unset when the idea has no source list, which is kept apart from a list that is there
    // but empty.
    if (idea.sourceAssets) manifest.sourceAssetIDs = ProjectModelRules::ids(*idea.sourceAssets);
    return manifest;
}

// The id lists are compared in order, so the same ids arranged differently make two manifests
// unequal.
bool operator==(const ZoduzeIdeaManifestV1& a, const ZoduzeIdeaManifestV1& b)
{
    return Same::value(a.format, b.format) && a.formatVersion == b.formatVersion
        && a.ideaSchemaVersion == b.ideaSchemaVersion && a.ideaID == b.ideaID && a.createdAt == b.createdAt
        && a.modifiedAt == b.modifiedAt && Same::value(a.ideaPath, b.ideaPath)
        && Same::value(a.checksumsPath, b.checksumsPath) && a.audioAssetIDs == b.audioAssetIDs
        && a.sourceAssetIDs == b.sourceAssetIDs;
}

Json::Value toJson(const ZoduzeIdeaManifestV1& m, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("format", m.format)
        .field("formatVersion", m.formatVersion)
        .field("ideaSchemaVersion", m.ideaSchemaVersion)
        .field("ideaID", m.ideaID)
        .field("createdAt", m.createdAt)
        .field("modifiedAt", m.modifiedAt)
        .field("ideaPath", m.ideaPath)
        .field("checksumsPath", m.checksumsPath)
        .field("audioAssetIDs", m.audioAssetIDs)
        .field("sourceAssetIDs", m.sourceAssetIDs)
        .done();
}

// Takes the values as they are written; whether the format and versions fit is not decided here.
void fromJson(const Json::Value& json, ZoduzeIdeaManifestV1& m, const Json::DateCoding& dates)
{
    ObjectReader reader(json, dates);
    m.format = reader.required<QString>("format");
    m.formatVersion = reader.required<long long>("formatVersion");
    m.ideaSchemaVersion = reader.required<long long>("ideaSchemaVersion");
    m.ideaID = reader.required<QUuid>("ideaID");
    m.createdAt = reader.required<QDateTime>("createdAt");
    m.modifiedAt = reader.required<QDateTime>("modifiedAt");
    m.ideaPath = reader.required<QString>("ideaPath");
    m.checksumsPath = reader.required<QString>("checksumsPath");
    m.audioAssetIDs = reader.required<QList<QUuid>>("audioAssetIDs");
    // The one key that may be missing, matching make(), which sets it only for ideas with a source
    // list.
    m.sourceAssetIDs = reader.optional<QList<QUuid>>("sourceAssetIDs");
}

}  // namespace zoduze

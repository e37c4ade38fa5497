/*
 * Derives a package's manifest from a project, compares two manifests and carries one to and from
 * JSON. On a save, make fills the manifest, the store adds the lineage and toJson codes the
 * result. On a read, fromJson gives it back, and the store follows its song path and its version
 * and take ids, then compares its lists with the records found. The keys in toJson and fromJson
 * must stay the same, and a new field needs a place in both and in operator==.
 */
#include "ProjectFiles/ZoduzeProjectManifest.h"

#include "Domain/Song/SongAdoption.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "ProjectFiles/internal/ProjectModelRules.h"

namespace zoduze {

// Leaves the lineage empty; the store sets it afterwards from the mark or the package that the
// save goes on from.
ZoduzeProjectManifestV1 ZoduzeProjectManifestV1::make(const ZoduzeProjectV1& project)
{
    using namespace ProjectModelRules;
    ZoduzeProjectManifestV1 manifest;
    manifest.format = ZoduzeProjectPackageStore::formatIdentifier;
    manifest.formatVersion = ZoduzeProjectPackageStore::formatVersion;
    manifest.projectSchemaVersion = project.schemaVersion;
    manifest.projectID = project.projectID;
    manifest.songID = project.song.id;
    manifest.title = project.song.title;
    manifest.createdAt = project.song.createdAt;
    // The song's own update time, not the moment of the save.
    manifest.modifiedAt = project.song.updatedAt;
    // The store writes the song file at the path given here, and a read opens whatever path the
    // manifest names.
    manifest.songPath = QStringLiteral("song.json");
    manifest.checksumsPath = QStringLiteral("checksums.json");
    // A read compares the id lists in order, and the store writes its list files through the same
    // inIdOrder. Split proposals c, a, b are thus named a, b, c in both places; sorting on one
    // side only would end in manifestContentMismatch.
    manifest.versionIDs = ids(inIdOrder(project.versions));
    manifest.takeIDs = ids(inIdOrder(project.takes));
    manifest.contributorIDs = ids(inIdOrder(project.contributors));
    manifest.splitProposalIDs = ids(inIdOrder(project.splitProposals));
    manifest.feedbackIDs = ids(inIdOrder(project.feedback));
    // Empty in a package this store writes, since writeNow refuses a project with attachments
    // before it stages anything.
    manifest.attachmentIDs = ids(inIdOrder(project.attachments));
    return manifest;
}

// Id lists are equal only in the same order. The lineage takes part too, so two saves of one
// unchanged project differ by their save ids.
bool operator==(const ZoduzeProjectManifestV1& a, const ZoduzeProjectManifestV1& b)
{
    return Same::value(a.format, b.format) && a.formatVersion == b.formatVersion
        && a.projectSchemaVersion == b.projectSchemaVersion && a.projectID == b.projectID && a.songID == b.songID
        && Same::value(a.title, b.title) && a.createdAt == b.createdAt && a.modifiedAt == b.modifiedAt
        && Same::value(a.songPath, b.songPath) && Same::value(a.checksumsPath, b.checksumsPath)
        && a.versionIDs == b.versionIDs && a.takeIDs == b.takeIDs && a.contributorIDs == b.contributorIDs
        && a.splitProposalIDs == b.splitProposalIDs && a.feedbackIDs == b.feedbackIDs
        && a.attachmentIDs == b.attachmentIDs && a.lineage == b.lineage;
}

// An empty lineage goes to the writer as no value, not as an empty list; fromJson turns a missing
// one back into an empty list.
Json::Value toJson(const ZoduzeProjectManifestV1& m, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("format", m.format)
        .field("formatVersion", m.formatVersion)
        .field("projectSchemaVersion", m.projectSchemaVersion)
        .field("projectID", m.projectID)
        .field("songID", m.songID)
        .field("title", m.title)
        .field("createdAt", m.createdAt)
        .field("modifiedAt", m.modifiedAt)
        .field("songPath", m.songPath)
        .field("checksumsPath", m.checksumsPath)
        .field("versionIDs", m.versionIDs)
        .field("takeIDs", m.takeIDs)
        .field("contributorIDs", m.contributorIDs)
        .field("splitProposalIDs", m.splitProposalIDs)
        .field("feedbackIDs", m.feedbackIDs)
        .field("attachmentIDs", m.attachmentIDs)
        .field("lineage", m.lineage.isEmpty() ? std::nullopt : std::optional(m.lineage))
        .done();
}

// Fills m field by field, so a required field that throws leaves m partly filled. Whether the
// format and its versions are supported is not judged here: readPackageRoot hands them to
// verifyPackageFiles.
void fromJson(const Json::Value& json, ZoduzeProjectManifestV1& m, const Json::DateCoding& dates)
{
    ObjectReader reader(json, dates);
    m.format = reader.required<QString>("format");
    m.formatVersion = reader.required<long long>("formatVersion");
    m.projectSchemaVersion = reader.required<long long>("projectSchemaVersion");
    m.projectID = reader.required<QUuid>("projectID");
    m.songID = reader.required<QUuid>("songID");
    m.title = reader.required<QString>("title");
    m.createdAt = reader.required<QDateTime>("createdAt");
    m.modifiedAt = reader.required<QDateTime>("modifiedAt");
    m.songPath = reader.required<QString>("songPath");
    m.checksumsPath = reader.required<QString>("checksumsPath");
    m.versionIDs = reader.required<QList<QUuid>>("versionIDs");
    m.takeIDs = reader.required<QList<QUuid>>("takeIDs");
    m.contributorIDs = reader.required<QList<QUuid>>("contributorIDs");
    m.splitProposalIDs = reader.required<QList<QUuid>>("splitProposalIDs");
    m.feedbackIDs = reader.required<QList<QUuid>>("feedbackIDs");
    m.attachmentIDs = reader.required<QList<QUuid>>("attachmentIDs");
    // The lineage only tells how this copy stands to others: one that does not read is unknown, as an earlier
    // build's is, and leaves the package readable. A package keeps only its newest saves; one that names more (a
    // tool's, a damaged one) is read as if it kept as many.
    try {
        m.lineage = SongSaveMark::bounded(reader.optional<QList<QUuid>>("lineage").value_or(QList<QUuid>{}));
    } catch (const Json::DecodingError&) {
        // Emptied rather than left alone, because m may come in with a lineage already set.
        m.lineage.clear();
    }
}

}  // namespace zoduze

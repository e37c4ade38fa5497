/*
 * Builds, compares and converts a whole song project and its attachment and sync records to and
 * from JSON. make() puts a project together from parts already in memory, while fromJson()
 * rebuilds one from stored keys, both without judging the content. The writers and readers come in
 * pairs that must agree on key names and on which keys may be missing. The readers fill a local
 * record and hand it over only at the end.
 */
#include "Domain/Projects/ZoduzeProject.h"

namespace zoduze {

bool operator==(const ZoduzeProjectAttachment& a, const ZoduzeProjectAttachment& b)
{
    // Compares the stored description only; the attached file itself is not opened.
    return a.id == b.id && Same::value(a.displayName, b.displayName) && Same::value(a.relativePath, b.relativePath)
        && Same::value(a.mediaType, b.mediaType) && a.byteCount == b.byteCount && Same::value(a.sha256, b.sha256)
        && a.createdAt == b.createdAt;
}

bool operator==(const ZoduzeProjectSyncMetadata& a, const ZoduzeProjectSyncMetadata& b)
{
    // An absent optional equals only another absent one, so a lastSyncedRevision of 0 differs from
    // none at all.
    return a.remoteProjectID == b.remoteProjectID && a.localRevision == b.localRevision
        && a.lastSyncedRevision == b.lastSyncedRevision
        && Same::value(a.lastSyncedManifestHash, b.lastSyncedManifestHash) && a.lastSyncedAt == b.lastSyncedAt;
}

bool operator==(const ZoduzeProjectV1& a, const ZoduzeProjectV1& b)
{
    // Covers all the fields, bookkeeping included: two projects with the same song but different
    // sync metadata are unequal. The lists compare in order, so the same takes in another order
    // differ as well.
    return a.schemaVersion == b.schemaVersion && a.projectID == b.projectID && a.song == b.song
        && a.versions == b.versions && a.takes == b.takes && a.contributors == b.contributors
        && a.splitProposals == b.splitProposals && a.feedback == b.feedback && a.attachments == b.attachments
        && a.syncMetadata == b.syncMetadata && a.conflicts == b.conflicts;
}

ZoduzeProjectV1 ZoduzeProjectV1::make(long long schemaVersion, std::optional<QUuid> projectID, SongRecord song,
                                      QList<SongVersion> versions, QList<SongTake> takes,
                                      QList<Contributor> contributors, QList<SplitProposal> splitProposals,
                                      QList<ReviewFeedback> feedback, QList<ZoduzeProjectAttachment> attachments,
                                      std::optional<ZoduzeProjectSyncMetadata> syncMetadata, SongConflicts conflicts)
{
    ZoduzeProjectV1 project;
    project.schemaVersion = schemaVersion;
    // Has to stand before the next line, which moves the song away. With no project id and a song
    // id of S, the project id becomes S; with a given id P it stays P.
    project.projectID = projectID.value_or(song.id);
    project.song = std::move(song);
    // The lists arrive by value and are moved on, so a caller that passes temporaries or uses
    // std::move avoids copying them.
    project.versions = std::move(versions);
    project.takes = std::move(takes);
    project.contributors = std::move(contributors);
    project.splitProposals = std::move(splitProposals);
    project.feedback = std::move(feedback);
    project.attachments = std::move(attachments);
    project.syncMetadata = std::move(syncMetadata);
    project.conflicts = std::move(conflicts);
    return project;
}

Json::Value toJson(const ZoduzeProjectAttachment& attachment, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("id", attachment.id)
        .field("displayName", attachment.displayName)
        .field("relativePath", attachment.relativePath)
        .field("mediaType", attachment.mediaType)
        .field("byteCount", attachment.byteCount)
        .field("sha256", attachment.sha256)
        .field("createdAt", attachment.createdAt)
        .done();
}

Json::Value toJson(const ZoduzeProjectSyncMetadata& metadata, const Json::DateCoding& dates)
{
    // A key renamed here must be renamed in the matching fromJson() too, as nothing else ties the
    // two together. For the optional keys a mismatch would go unnoticed and the value would simply
    // read as absent.
    return ObjectWriter(dates)
        .field("remoteProjectID", metadata.remoteProjectID)
        .field("localRevision", metadata.localRevision)
        .field("lastSyncedRevision", metadata.lastSyncedRevision)
        .field("lastSyncedManifestHash", metadata.lastSyncedManifestHash)
        .field("lastSyncedAt", metadata.lastSyncedAt)
        .done();
}

Json::Value toJson(const ZoduzeProjectV1& project, const Json::DateCoding& dates)
{
    // Ten fields are written as they stand. `conflicts` is not: an empty set is passed as an
    // absent value, and fromJson() turns a missing key back into an empty set, so a project
    // without conflicts comes back equal in that field.
    return ObjectWriter(dates)
        .field("schemaVersion", project.schemaVersion)
        .field("projectID", project.projectID)
        .field("song", project.song)
        .field("versions", project.versions)
        .field("takes", project.takes)
        .field("contributors", project.contributors)
        .field("splitProposals", project.splitProposals)
        .field("feedback", project.feedback)
        .field("attachments", project.attachments)
        .field("syncMetadata", project.syncMetadata)
        .field("conflicts", project.conflicts.isEmpty() ? std::nullopt : std::optional(project.conflicts))
        .done();
}

void fromJson(const Json::Value& json, ZoduzeProjectAttachment& out, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    // A missing or malformed key throws before `out` is assigned, so the caller never sees a
    // half-read attachment.
    ZoduzeProjectAttachment attachment;
    attachment.id = reader.required<QUuid>("id");
    attachment.displayName = reader.required<QString>("displayName");
    attachment.relativePath = reader.required<QString>("relativePath");
    attachment.mediaType = reader.required<QString>("mediaType");
    attachment.byteCount = reader.required<long long>("byteCount");
    attachment.sha256 = reader.required<QString>("sha256");
    attachment.createdAt = reader.required<QDateTime>("createdAt");
    out = std::move(attachment);
}

void fromJson(const Json::Value& json, ZoduzeProjectSyncMetadata& out, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    ZoduzeProjectSyncMetadata metadata;
    // Only localRevision is required. Metadata that holds nothing but a local revision is readable
    // and leaves the other four fields absent.
    metadata.remoteProjectID = reader.optional<QUuid>("remoteProjectID");
    metadata.localRevision = reader.required<long long>("localRevision");
    metadata.lastSyncedRevision = reader.optional<long long>("lastSyncedRevision");
    metadata.lastSyncedManifestHash = reader.optional<QString>("lastSyncedManifestHash");
    metadata.lastSyncedAt = reader.optional<QDateTime>("lastSyncedAt");
    out = std::move(metadata);
}

void fromJson(const Json::Value& json, ZoduzeProjectV1& out, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    // Starts from a fresh project, so nothing that `out` held before can survive into the result.
    ZoduzeProjectV1 project;
    project.schemaVersion = reader.required<long long>("schemaVersion");
    // Unlike make(), reading does not fall back to the song's id: a project without this key is
    // refused.
    project.projectID = reader.required<QUuid>("projectID");
    project.song = reader.required<SongRecord>("song");
    // The lists are required even when they hold nothing: a project without takes must store an
    // empty list, not leave the key out.
    project.versions = reader.required<QList<SongVersion>>("versions");
    project.takes = reader.required<QList<SongTake>>("takes");
    project.contributors = reader.required<QList<Contributor>>("contributors");
    project.splitProposals = reader.required<QList<SplitProposal>>("splitProposals");
    project.feedback = reader.required<QList<ReviewFeedback>>("feedback");
    project.attachments = reader.required<QList<ZoduzeProjectAttachment>>("attachments");
    project.syncMetadata = reader.optional<ZoduzeProjectSyncMetadata>("syncMetadata");
    // The counterpart of the writer, which passes an empty set as absent. A project stored without
    // this key therefore still reads, with no conflicts.
    project.conflicts = reader.optional<SongConflicts>("conflicts").value_or(SongConflicts{});
    out = std::move(project);
}

}  // namespace zoduze

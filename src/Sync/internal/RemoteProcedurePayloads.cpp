/*
 * Writes the parameter objects of the remote procedures as JSON, reads answers back, and forms two
 * texts, a take's object path and a parameter date. Each toJson hands its struct through an
 * ObjectWriter in one chain that ends in done(), and each fromJson goes through an ObjectReader.
 * The caller's DateCoding is passed on to both, so one choice of date form reaches the records
 * nested inside.
 */
#include "Sync/internal/RemoteProcedurePayloads.h"

namespace zoduze::internal {

QString takeObjectPath(const SongTake& take)
{
    // Works on a copy, so the take keeps its own name. The name "demo/one.wav" becomes
    // "demo-one.wav", which leaves the slash after the song's id as the only one added to the
    // path.
    QString name = take.fileName;
    for (QChar& c : name) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) c = u'-';
    }
    // The take's id stands before the name, so two takes of a song with the same file name get
    // different objects, and a name of ".." is only the tail of a longer segment.
    return Text::uuidText(take.songID) + u'/' + Text::uuidText(take.id) + u'-' + name;
}

QString parameterDate(const QDateTime& date)
{
    return Json::formatIso8601(date, false);
}

Json::Value toJson(const PullParameters& p, const Json::DateCoding& dates)
{
    // With no changedAfter the object has no keys at all.
    return ObjectWriter(dates).field("changed_after", p.changedAfter).done();
}

Json::Value toJson(const SaveParameters& p, const Json::DateCoding& dates)
{
    // The key texts are the service's contract: renaming a struct member is free, changing one of
    // these strings is not.
    return ObjectWriter(dates)
        .field("target_song_id", p.targetSongID)
        .field("expected_revision", p.expectedRevision)
        .field("idempotency_key", p.idempotencyKey)
        .field("song_payload", p.songPayload)
        .done();
}

Json::Value toJson(const TakeParameters& p, const Json::DateCoding& dates)
{
    return ObjectWriter(dates).field("take_payload", p.takePayload).field("idempotency_key", p.idempotencyKey).done();
}

Json::Value toJson(const DeleteTakeParameters& p, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("target_take_id", p.targetTakeID)
        .field("idempotency_key", p.idempotencyKey)
        .done();
}

Json::Value toJson(const VersionParameters& p, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("version_payload", p.versionPayload)
        .field("idempotency_key", p.idempotencyKey)
        .done();
}

Json::Value toJson(const ContributorParameters& p, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("contributor_payload", p.contributorPayload)
        .field("idempotency_key", p.idempotencyKey)
        .done();
}

Json::Value toJson(const ProposalParameters& p, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("target_proposal_id", p.targetProposalID)
        .field("target_song_id", p.targetSongID)
        .field("entries_payload", p.entriesPayload)
        .field("expected_proposal_hash", p.expectedProposalHash)
        .field("idempotency_key", p.idempotencyKey)
        .done();
}

Json::Value toJson(const ProposalDecisionParameters& p, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("target_proposal_id", p.targetProposalID)
        .field("target_decision", p.targetDecision)
        .field("idempotency_key", p.idempotencyKey)
        .field("decision_note", p.decisionNote)
        .done();
}

Json::Value toJson(const ReviewParameters& p, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("target_song_id", p.targetSongID)
        .field("target_version_id", p.targetVersionID)
        .field("expires_at", p.expiresAt)
        .field("allow_download", p.allowDownload)
        .done();
}

Json::Value toJson(const InviteParameters& p, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("target_song_id", p.targetSongID)
        .field("invite_email", p.inviteEmail)
        .field("invited_role", p.invitedRole)
        .done();
}

Json::Value toJson(const RemoveParameters& p, const Json::DateCoding& dates)
{
    return ObjectWriter(dates).field("target_song_id", p.targetSongID).field("target_user_id", p.targetUserID).done();
}

void fromJson(const Json::Value& json, SaveResponse& out, const Json::DateCoding& dates)
{
    // The fields are assigned in turn, so should a read throw, those before it have already
    // changed; `out` counts only after a normal return.
    const ObjectReader r(json, dates);
    out.status = r.required<QString>("status");
    out.envelope = r.required<RemoteSongEnvelope>("envelope");
}

void fromJson(const Json::Value& json, DeletedTakeResponse& out, const Json::DateCoding& dates)
{
    // Read as optional, so an answer without a path leaves remotePath empty and the caller has to
    // expect that.
    out.remotePath = ObjectReader(json, dates).optional<QString>("remotePath");
}

void fromJson(const Json::Value& json, MemberResponse& out, const Json::DateCoding& dates)
{
    // Role is required like the rest: the viewer default in the struct does not stand in for a
    // role the answer lacks.
    const ObjectReader r(json, dates);
    out.songID = r.required<QUuid>("song_id");
    out.userID = r.required<QUuid>("user_id");
    out.displayName = r.required<QString>("display_name");
    out.email = r.required<QString>("email");
    out.role = r.required<SongRole>("role");
    out.joinedAt = r.required<QDateTime>("joined_at");
}

}  // namespace zoduze::internal

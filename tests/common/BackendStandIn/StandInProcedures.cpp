#include "common/BackendStandIn/StandInServer.h"

#include <algorithm>

namespace zoduze::testing {

namespace {

// A parameter object the procedure cannot use; answered as the database's invalid-parameter error.
struct BadParameters {
    QString message;
};

// The procedures' own refusals (an unknown row, a right the caller lacks).
struct Refusal {
    int status;
    // Only the pointer is kept, so pass a string literal that outlives the throw.
    const char* code;
    QString message;
};

// Decodes one parameter with the dates of the cloud wire. A decoding error is rethrown as
// `BadParameters`, the type `runProcedure` catches, so call this only inside its try block.
template <typename T>
T required(const Json::Value& parameters, const char* key)
{
    try {
        return ObjectReader(parameters, cloudWireDates).required<T>(key);
    } catch (const Json::DecodingError& error) {
        throw BadParameters{error.detail()};
    }
}

// The counterpart of `required` for parameters that may be left out. A value that is there but
// cannot be decoded is still an error and does not count as absent.
template <typename T>
std::optional<T> optional(const Json::Value& parameters, const char* key)
{
    try {
        return ObjectReader(parameters, cloudWireDates).optional<T>(key);
    } catch (const Json::DecodingError& error) {
        throw BadParameters{error.detail()};
    }
}

Json::Value wire(const auto& record)
{
    return toJson(record, cloudWireDates);
}

QString lowerUuid(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces);
}

// Builds the row of a published change. It carries id columns only, so a listener learns which
// record changed and has to fetch its content.
Json::Object row(std::initializer_list<std::pair<const char*, QUuid>> columns)
{
    Json::Object result;
    for (const auto& [name, id] : columns) result.set(QString::fromLatin1(name), lowerUuid(id));
    return result;
}

}  // namespace

// Ownership comes from the song record and is looked at before the member list, so a member entry
// for the owner cannot lower the owner's role. An unknown song gives nothing, just like a song the
// user has no part in; callers that want to tell the two apart check for the song first.
std::optional<SongRole> StandInServer::roleOf(const QUuid& songID, const QUuid& userID) const
{
    const auto song = data.songs.constFind(songID);
    if (song == data.songs.cend()) return std::nullopt;
    if (song->song.ownerID == userID) return SongRole::owner;
    for (const StandInMember& member : data.members.value(songID))
        if (member.userID == userID) return member.role;
    return std::nullopt;
}

bool StandInServer::maySee(const QUuid& songID, const QUuid& userID) const
{
    return roleOf(songID, userID).has_value();
}

// Stores the song without comparing revisions or checking rights, so a test can set any server
// revision, even a lower one. The revision is written both into the song and into its envelope, as
// a normal save does.
void StandInServer::seedSong(const SongRecord& song, long long serverRevision, const QList<StandInMember>& members)
{
    // Has to be read before the insert below, after which the song is always found.
    const bool inserted = !data.songs.contains(song.id);
    SongRecord stored = song;
    stored.revision = serverRevision;
    data.songs.insert(song.id, {stored, serverRevision, now});
    // The sequence number orders songs that share one `updatedAt`, which happens whenever two are
    // stored without the clock moving.
    m_songChangeSequence.insert(song.id, ++m_changeSequence);
    // An empty list leaves the members of an already stored song as they are; it does not remove
    // them.
    if (!members.isEmpty()) data.members.insert(song.id, members);
    publishChange(QStringLiteral("songs"), inserted ? QStringLiteral("INSERT") : QStringLiteral("UPDATE"),
                  row({{"id", song.id}, {"owner_id", song.ownerID}}), song.id);
}

void StandInServer::seedFeedback(const ReviewFeedback& feedback)
{
    const bool inserted = !data.feedback.contains(feedback.id);
    data.feedback.insert(feedback.id, feedback);
    publishChange(QStringLiteral("review_feedback"), inserted ? QStringLiteral("INSERT") : QStringLiteral("UPDATE"),
                  row({{"id", feedback.id}, {"song_id", feedback.songID}}), feedback.songID);
}

// The order of steps matters: an answering fault returns before any work and before the key is
// looked up, so it leaves no trace and a retry with the same key runs normally. A dropping fault
// lets the work and the storing of the answer happen first.
StandInResponse StandInServer::procedure(const QString& name, const StandInRequest& request, const QUuid& caller)
{
    Json::Value parameters;
    try {
        // A blank body counts as an empty object, so procedures without parameters can be called
        // with no body.
        parameters = request.body.trimmed().isEmpty() ? Json::Value(Json::Object()) : Json::parse(request.body);
    } catch (const Json::DecodingError&) {
        return StandInResponse::databaseError(400, QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
    }
    const auto fault = takeFault(name);
    if (fault && fault->kind == StandInFault::Kind::answer) return StandInResponse::ofFault(*fault);

    // A key already seen from this caller gets the first answer again, and nothing is done twice.
    std::optional<QUuid> key;
    if (const Json::Value* value = parameters.find(u"idempotency_key"); value && value->isString())
        key = Text::parseUuid(value->asString());
    StandInResponse response;
    // Answers are filed under caller and key, not under the procedure's name, so a caller needs a
    // fresh key for each operation, whichever procedure it calls.
    if (key && m_idempotentAnswers.count({caller, *key})) {
        response = m_idempotentAnswers.at({caller, *key});
    } else {
        response = runProcedure(name, parameters, caller);
        // Refusals are not kept, so a call that failed with 403 can succeed later under the same
        // key. A revision conflict is answered with 200 and therefore is kept: saving again after
        // a conflict needs a new key.
        if (key && response.status < 300) m_idempotentAnswers[{caller, *key}] = response;
    }
    // Only the dropping kind gets this far. The flag is set after the answer was stored, so the
    // stored copy is free of it and a retry with the same key receives the answer that was lost.
    if (fault) response.drop = true;
    return response;
}

// Runs one procedure by name. Idempotency keys are only checked for presence and form in here; the
// replay itself has already been handled by `procedure`.
StandInResponse StandInServer::runProcedure(const QString& name, const Json::Value& parameters, const QUuid& caller)
{
    const auto ok = [](const Json::Value& value) { return StandInResponse::json(200, value); };
    // Only builds the refusal; each caller has to throw it.
    const auto refuse = [](int status, const char* code, const QString& message) {
        return Refusal{status, code, message};
    };
    // A caller without any role and one with too low a role get the same 403. For a song that does
    // not exist this is also a 403, which is why `requireSong` goes first where a 404 is wanted.
    const auto requireRole = [&](const QUuid& songID, std::initializer_list<SongRole> roles) {
        const auto role = roleOf(songID, caller);
        if (!role || std::find(roles.begin(), roles.end(), *role) == roles.end())
            throw refuse(403, "42501", QStringLiteral("You do not have access to this song."));
    };
    const auto requireSong = [&](const QUuid& songID) {
        if (!data.songs.contains(songID)) throw refuse(404, "P0002", QStringLiteral("The song does not exist."));
    };

    try {
        if (!parameters.isObject()) throw BadParameters{QStringLiteral("expected an object")};

        if (name == u"current_studio_account") {
            const StandInAccount* me = account(caller);
            return ok(Json::Object({{QStringLiteral("user_id"), Text::uuidText(me->id)},
                                    {QStringLiteral("email"), me->email},
                                    {QStringLiteral("display_name"), me->displayName}}));
        }

        if (name == u"pull_studio_changes") {
            std::optional<QDateTime> after;
            if (const auto text = optional<QString>(parameters, "changed_after")) {
                // A date without a zone is read as UTC, matching how the wire writes its dates.
                after = Json::parseIso8601(*text, true, Json::MissingZone::utc);
                if (!after) throw BadParameters{QStringLiteral("changed_after is not a date")};
            }
            QList<RemoteSongEnvelope> changed;
            // The comparison is strict: with `changed_after` at 10:00:00.000, a song stored at
            // exactly that time is left out and one stored at 10:00:00.001 is sent. Without the
            // parameter every song the caller may see qualifies.
            for (const RemoteSongEnvelope& envelope : std::as_const(data.songs))
                if (maySee(envelope.song.id, caller) && (!after || envelope.updatedAt > *after))
                    changed.append(envelope);
            // Oldest change first, so a page that is cut short holds the earliest changes and the
            // client can continue from the last one it received.
            std::sort(changed.begin(), changed.end(), [&](const auto& a, const auto& b) {
                if (a.updatedAt != b.updatedAt) return a.updatedAt < b.updatedAt;
                return m_songChangeSequence.value(a.song.id) < m_songChangeSequence.value(b.song.id);
            });
            return ok(wire(changed.mid(0, pullPageSize)));
        }

        // Optimistic locking by revision. With revision 4 stored, a save expecting 4 is stored as
        // 5, while one expecting 3 changes nothing and gets the stored envelope back as a
        // conflict. A new song has nothing to compare with and takes the expected revision plus
        // one, so 0 becomes 1.
        if (name == u"save_studio_song") {
            const auto targetID = required<QUuid>(parameters, "target_song_id");
            const auto expected = required<long long>(parameters, "expected_revision");
            required<QUuid>(parameters, "idempotency_key");
            auto song = required<SongRecord>(parameters, "song_payload");
            if (song.id != targetID) throw BadParameters{QStringLiteral("target_song_id differs from the song")};
            const auto current = data.songs.constFind(targetID);
            if (current != data.songs.cend()) {
                // The role is checked before the revision, because the conflict answer contains
                // the whole stored song.
                requireRole(targetID, {SongRole::owner, SongRole::editor});
                if (current->serverRevision != expected) {
                    return ok(Json::Object({{QStringLiteral("status"), QStringLiteral("conflict")},
                                            {QStringLiteral("envelope"), wire(*current)}}));
                }
            } else if (song.ownerID != caller) {
                throw refuse(403, "42501", QStringLiteral("A new song must belong to its writer."));
            }
            const long long revision = (current != data.songs.cend() ? current->serverRevision : expected) + 1;
            song.revision = revision;
            const RemoteSongEnvelope envelope{song, revision, now};
            // `current` is used for the last time here, since the insert below can invalidate the
            // iterator.
            const bool inserted = current == data.songs.cend();
            data.songs.insert(targetID, envelope);
            m_songChangeSequence.insert(targetID, ++m_changeSequence);
            publishChange(QStringLiteral("songs"), inserted ? QStringLiteral("INSERT") : QStringLiteral("UPDATE"),
                          row({{"id", targetID}, {"owner_id", song.ownerID}}), targetID);
            return ok(Json::Object(
                {{QStringLiteral("status"), QStringLiteral("saved")}, {QStringLiteral("envelope"), wire(envelope)}}));
        }

        // Takes, versions and contributors: a record of a song that its owner or an editor stores and gets back.
        const auto store = [&](auto& table, const char* payloadKey, bool keepFirst) {
            using Record = typename std::remove_reference_t<decltype(table)>::mapped_type;
            // The record type follows from the table passed in, so the payload is decoded as
            // whatever that table stores.
            const auto record = required<Record>(parameters, payloadKey);
            required<QUuid>(parameters, "idempotency_key");
            requireSong(record.songID);
            requireRole(record.songID, {SongRole::owner, SongRole::editor});
            // With `keepFirst`, a second record under a known id is ignored and the answer is the
            // stored one, not the one sent. Otherwise the new record replaces the old.
            if (!keepFirst || !table.contains(record.id)) table.insert(record.id, record);
            return ok(wire(table.value(record.id)));
        };
        if (name == u"save_studio_take") return store(data.takes, "take_payload", false);
        // A version never changes once made.
        if (name == u"create_studio_version") return store(data.versions, "version_payload", true);
        if (name == u"save_studio_contributor") return store(data.contributors, "contributor_payload", false);

        if (name == u"delete_studio_take") {
            const auto takeID = required<QUuid>(parameters, "target_take_id");
            required<QUuid>(parameters, "idempotency_key");
            const auto take = data.takes.constFind(takeID);
            if (take == data.takes.cend()) throw refuse(404, "P0002", QStringLiteral("The take does not exist."));
            requireRole(take->songID, {SongRole::owner, SongRole::editor});
            // Copied before the erase, which ends the life of the entry `take` points to. The
            // answer hands the path to the client, or null when there is none; the object in
            // storage is not touched here.
            const std::optional<QString> remotePath = take->remotePath;
            data.takes.erase(take);
            return ok(
                Json::Object({{QStringLiteral("remotePath"), remotePath ? Json::Value(*remotePath) : Json::Value()}}));
        }

        if (name == u"publish_studio_split_proposal") {
            SplitProposal proposal;
            proposal.id = required<QUuid>(parameters, "target_proposal_id");
            proposal.songID = required<QUuid>(parameters, "target_song_id");
            proposal.entries = required<QList<SplitEntry>>(parameters, "entries_payload");
            proposal.proposalHash = required<QString>(parameters, "expected_proposal_hash");
            required<QUuid>(parameters, "idempotency_key");
            requireSong(proposal.songID);
            requireRole(proposal.songID, {SongRole::owner, SongRole::editor});
            proposal.createdBy = caller;
            proposal.createdAt = now;
            // Leaves at most one open proposal per song. Proposals superseded earlier keep their
            // original date, and the one being published is skipped. Publishing under an existing
            // id replaces that proposal and starts with no approvals.
            for (SplitProposal& other : data.proposals)
                if (other.songID == proposal.songID && other.id != proposal.id && !other.supersededAt)
                    other.supersededAt = now;
            data.proposals.insert(proposal.id, proposal);
            return ok(wire(proposal));
        }

        if (name == u"decide_studio_split_proposal") {
            const auto proposalID = required<QUuid>(parameters, "target_proposal_id");
            const auto decisionText = required<QString>(parameters, "target_decision");
            required<QUuid>(parameters, "idempotency_key");
            const auto note = optional<QString>(parameters, "decision_note");
            const auto decision = enumFromRaw<ApprovalDecision>(decisionText);
            if (!decision) throw BadParameters{QStringLiteral("target_decision must be approved or declined")};
            auto proposal = data.proposals.find(proposalID);
            if (proposal == data.proposals.end())
                throw refuse(404, "P0002", QStringLiteral("The proposal does not exist."));
            // Viewers may decide too, unlike in the procedures that edit a song's records.
            requireRole(proposal->songID, {SongRole::owner, SongRole::editor, SongRole::viewer});
            // One decision per user: a later one replaces the caller's earlier one.
            proposal->approvals.removeIf([&](const SplitApproval& approval) { return approval.userID == caller; });
            // The approval records the proposal's hash, which ties the decision to the entries it
            // was made on.
            proposal->approvals.append(
                {QUuid::createUuid(), proposalID, caller, *decision, note, proposal->proposalHash, now});
            return ok(wire(*proposal));
        }

        if (name == u"create_studio_review_link") {
            ReviewLink link;
            link.id = QUuid::createUuid();
            link.songID = required<QUuid>(parameters, "target_song_id");
            link.versionID = required<QUuid>(parameters, "target_version_id");
            const auto expires = Json::parseIso8601(required<QString>(parameters, "expires_at"));
            if (!expires) throw BadParameters{QStringLiteral("expires_at is not a date")};
            link.expiresAt = *expires;
            link.allowDownload = required<bool>(parameters, "allow_download");
            requireSong(link.songID);
            requireRole(link.songID, {SongRole::owner, SongRole::editor});
            if (!data.versions.contains(link.versionID))
                throw refuse(404, "P0002", QStringLiteral("The version does not exist."));
            QUrl url = m_reviewBase;
            // The last path segment is a fresh random UUID as 32 hex digits without dashes,
            // unrelated to the link's id. A base path of "/review" gives "/review/" followed by
            // those digits.
            url.setPath(m_reviewBase.path() + u'/' + QUuid::createUuid().toString(QUuid::Id128));
            link.url = url;
            link.createdAt = now;
            data.reviewLinks.insert(link.id, link);
            return ok(wire(link));
        }

        if (name == u"revoke_studio_review_link") {
            const auto linkID = required<QUuid>(parameters, "target_review_link_id");
            auto link = data.reviewLinks.find(linkID);
            if (link == data.reviewLinks.end())
                throw refuse(404, "P0002", QStringLiteral("The review link does not exist."));
            requireRole(link->songID, {SongRole::owner, SongRole::editor});
            // The link stays in the table with a revocation date. Revoking again succeeds and
            // moves the date to the current time.
            link->revokedAt = now;
            return StandInResponse::empty(204);
        }

        if (name == u"list_studio_review_feedback") {
            const auto songID = required<QUuid>(parameters, "target_song_id");
            requireSong(songID);
            requireRole(songID, {SongRole::owner, SongRole::editor, SongRole::viewer});
            QList<ReviewFeedback> comments;
            for (const ReviewFeedback& comment : std::as_const(data.feedback))
                if (comment.songID == songID) comments.append(comment);
            // The table is ordered by id, and the stable sort keeps that order for comments made
            // at the same time, so the result is the same on each call.
            std::stable_sort(comments.begin(), comments.end(),
                             [](const auto& a, const auto& b) { return a.createdAt < b.createdAt; });
            return ok(wire(comments));
        }

        if (name == u"set_studio_feedback_resolved") {
            const auto feedbackID = required<QUuid>(parameters, "target_feedback_id");
            // Stays empty when `resolved_at` is not given, and storing the empty value below
            // reopens a resolved comment.
            std::optional<QDateTime> resolvedAt;
            if (const auto text = optional<QString>(parameters, "resolved_at")) {
                resolvedAt = Json::parseIso8601(*text);
                if (!resolvedAt) throw BadParameters{QStringLiteral("resolved_at is not a date")};
            }
            auto comment = data.feedback.find(feedbackID);
            if (comment == data.feedback.end())
                throw refuse(404, "P0002", QStringLiteral("The comment does not exist."));
            requireRole(comment->songID, {SongRole::owner, SongRole::editor});
            comment->resolvedAt = resolvedAt;
            publishChange(QStringLiteral("review_feedback"), QStringLiteral("UPDATE"),
                          row({{"id", comment->id}, {"song_id", comment->songID}}), comment->songID);
            return StandInResponse::empty(204);
        }

        if (name == u"invite_studio_collaborator") {
            const auto songID = required<QUuid>(parameters, "target_song_id");
            const auto email = required<QString>(parameters, "invite_email");
            const auto role = enumFromRaw<SongRole>(required<QString>(parameters, "invited_role"));
            if (!role) throw BadParameters{QStringLiteral("invited_role must be owner, editor or viewer")};
            requireSong(songID);
            requireRole(songID, {SongRole::owner});
            const auto invitee = accountsByEmail.find(email);
            if (invitee == accountsByEmail.end())
                throw refuse(404, "P0002", QStringLiteral("No Studio account uses that e-mail address."));
            QList<StandInMember>& members = data.members[songID];
            // Inviting an existing member again replaces the entry, so each user appears once,
            // with the new role and a new joining date.
            members.removeIf([&](const StandInMember& member) { return member.userID == invitee->second.id; });
            members.append({invitee->second.id, *role, now});
            return ok(Json::Object({{QStringLiteral("song_id"), Text::uuidText(songID)},
                                    {QStringLiteral("user_id"), Text::uuidText(invitee->second.id)},
                                    {QStringLiteral("display_name"), invitee->second.displayName},
                                    {QStringLiteral("email"), invitee->second.email},
                                    {QStringLiteral("role"), rawValue(*role)},
                                    {QStringLiteral("joined_at"), toJson(now, cloudWireDates)}}));
        }

        if (name == u"remove_studio_collaborator") {
            const auto songID = required<QUuid>(parameters, "target_song_id");
            const auto userID = required<QUuid>(parameters, "target_user_id");
            requireSong(songID);
            requireRole(songID, {SongRole::owner});
            // Removing a user who is not a member changes nothing and still answers 204.
            data.members[songID].removeIf([&](const StandInMember& member) { return member.userID == userID; });
            return StandInResponse::empty(204);
        }
    } catch (const BadParameters& bad) {
        return StandInResponse::databaseError(400, QStringLiteral("22023"), bad.message);
    } catch (const Refusal& refusal) {
        return StandInResponse::databaseError(refusal.status, QString::fromLatin1(refusal.code), refusal.message);
    }
    // Reached only when no branch above matched the name, since each of them returns or throws.
    return StandInResponse::databaseError(404, QStringLiteral("PGRST202"),
                                          QStringLiteral("Could not find the function %1").arg(name));
}

}  // namespace zoduze::testing

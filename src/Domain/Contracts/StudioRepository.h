#pragma once

#include "Domain/Contracts/SyncExchange.h"
#include "Domain/Projects/LibraryQuery.h"
#include "Domain/Review/Credits.h"
#include "Domain/Review/ReviewRecords.h"
#include "Domain/Song/SongRecord.h"
#include "Domain/Song/SongTake.h"
#include "Domain/Song/SongVersion.h"
#include "Domain/Sync/SyncRecords.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QUuid>

#include <optional>

namespace zoduze {

// The song catalogue as the sync engine sees it: songs and everything attached to them, the outbox and
// the conflict drafts. Every call may fail with the implementation's own error; a saving call that also
// queues stores nothing and queues nothing when it fails. Removing an identity that is not stored is no
// error, and reading one gives absent or an empty list.
//
// Where an operation takes `queueForSync`, true also queues one outbox item for the change (a new id, the
// record's id as aggregate, the record's JSON or a `PendingSongSave` as payload, no attempts, due now),
// stored together with the record or not at all.
class StudioRepository {
public:
    virtual ~StudioRepository() = default;

    // The songs the query selects, in its order.
    virtual QFuture<QList<SongRecord>> listSongs(const SongLibraryQuery& query) = 0;
    virtual QFuture<std::optional<SongRecord>> song(QUuid id) = 0;
    // Replaces the song of the same id and refreshes its search entry; queues `saveDocument`.
    virtual QFuture<void> saveSong(const SongRecord& song, bool queueForSync) = 0;
    // The same save, given the song as its package holds it, coded compact (keys sorted, "/" unescaped, dates
    // as seconds since 1970): a repository that keeps the record's JSON keeps these bytes instead of coding the
    // song again. Empty bytes give nothing.
    virtual QFuture<void> saveCodedSong(const SongRecord& song, bool queueForSync, QByteArray /*compactSong*/)
    {
        return saveSong(song, queueForSync);
    }
    virtual QFuture<void> deleteSong(QUuid id) = 0;

    // Newest first.
    virtual QFuture<QList<SongTake>> takes(QUuid songID) = 0;
    // Queues `uploadTake`.
    virtual QFuture<void> saveTake(const SongTake& take, bool queueForSync) = 0;
    // Queues `deleteTake` carrying the take, even when it was not stored.
    virtual QFuture<void> deleteTake(const SongTake& take, bool queueForSync) = 0;

    // Newest first.
    virtual QFuture<QList<SongVersion>> versions(QUuid songID) = 0;
    // Versions never change once stored: a known id leaves the stored one as it was (and still queues
    // `createVersion`).
    virtual QFuture<void> saveVersion(const SongVersion& version, bool queueForSync) = 0;

    // By display name, ignoring the case of A to Z.
    virtual QFuture<QList<Contributor>> contributors(QUuid songID) = 0;
    // Queues `updateContributor`.
    virtual QFuture<void> saveContributor(const Contributor& contributor, bool queueForSync) = 0;
    virtual QFuture<void> deleteContributor(QUuid id) = 0;

    // Earliest joined first.
    virtual QFuture<QList<StudioMember>> members(QUuid songID) = 0;
    // Replaces the membership of the same song and user.
    virtual QFuture<void> saveMember(const StudioMember& member) = 0;
    virtual QFuture<void> deleteMember(QUuid songID, QUuid userID) = 0;

    // Newest first.
    virtual QFuture<QList<SplitProposal>> splitProposals(QUuid songID) = 0;
    // Queues `publishSplitProposal` while the proposal has no approvals, `decideSplitProposal` after.
    virtual QFuture<void> saveSplitProposal(const SplitProposal& proposal, bool queueForSync) = 0;

    // Newest first.
    virtual QFuture<QList<ReviewLink>> reviewLinks(QUuid songID) = 0;
    virtual QFuture<void> saveReviewLink(const ReviewLink& link) = 0;
    // Newest first.
    virtual QFuture<QList<ReviewFeedback>> feedback(QUuid songID) = 0;
    virtual QFuture<void> saveFeedback(const ReviewFeedback& feedback) = 0;

    // The items due now (`nextAttemptAt` not later than the present), oldest first, at most `limit`.
    virtual QFuture<QList<OutboxItem>> pendingOutbox(long long limit) = 0;
    virtual QFuture<void> completeOutbox(QUuid id) = 0;
    // One more attempt, due again at `nextAttemptAt`.
    virtual QFuture<void> failOutbox(QUuid id, QDateTime nextAttemptAt) = 0;

    // Newest first.
    virtual QFuture<QList<ConflictDraft>> conflicts(QUuid songID) = 0;
    virtual QFuture<void> saveConflict(const ConflictDraft& draft) = 0;
    virtual QFuture<void> resolveConflict(QUuid id) = 0;
};

}  // namespace zoduze

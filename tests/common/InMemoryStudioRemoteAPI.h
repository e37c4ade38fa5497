/*
 * Answers sync calls from open lists that a test can fill and inspect. Each call passes through
 * `run`, which hands over a failure set beforehand and otherwise does the work at once. Changes
 * carry an idempotency key, and the keys already applied decide whether a repeated call changes
 * anything. Songs are also checked by revision, while the other records go through `apply` or are
 * removed by id.
 */
#pragma once

#include "common/ReadyFuture.h"

#include "Domain/Coding/Text.h"
#include "Domain/Contracts/StudioRemoteAPI.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <utility>

namespace zoduze::testing {

// The cloud service held in plain lists, for sync tests. A song save is accepted only while the held
// copy still has the expected revision; a repeated idempotency key is answered without applying the
// change again. Every call completes before it returns.
class InMemoryStudioRemoteAPI final : public StudioRemoteAPI {
public:
    // Stamps saved songs and new review links; a test replaces it to get fixed or stepped times.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };

    QList<RemoteSongEnvelope> songs;
    QList<SongTake> takes;
    QList<SongVersion> versions;
    QList<Contributor> contributors;
    QList<SplitProposal> proposals;
    QList<ReviewLink> reviewLinks;
    QHash<QUuid, QString> uploadedFrom;  // take id -> local file it was uploaded from
    QList<QUuid> appliedKeys;            // each applied change once, in order

    // The next call fails with `error` and changes nothing.
    void failNextCall(std::exception_ptr error) { m_failure = std::move(error); }

    QFuture<QList<RemoteSongEnvelope>> fetchSongs(std::optional<QDateTime> changedAfter) override
    {
        return run([this, changedAfter] {
            QList<RemoteSongEnvelope> changed;
            for (const RemoteSongEnvelope& envelope : songs) {
                // Strictly later, so a song stamped exactly at `changedAfter` is left out. Without
                // a date the whole list is given.
                if (!changedAfter || envelope.updatedAt > *changedAfter) changed.append(envelope);
            }
            return changed;
        });
    }

    QFuture<RemoteSaveResult> saveSong(const SongRecord& song, long long expectedRevision,
                                       QUuid idempotencyKey) override
    {
        return run([this, song, expectedRevision, idempotencyKey] {
            RemoteSongEnvelope* held = findSong(song.id);
            // The key comes before the revision check. When a save from revision 4 has stored 5,
            // its repeat still expects 4 and would otherwise be reported as a conflict with its
            // own result.
            if (appliedKeys.contains(idempotencyKey) && held) return RemoteSaveResult::saved(*held);
            // A conflict gives back the held copy and does not record the key, so the same key can
            // still be applied later with the right revision.
            if (held && held->serverRevision != expectedRevision) return RemoteSaveResult::conflict(*held);
            // A song not held yet skips the revision check and is stored one above whatever
            // revision the caller expected.
            const RemoteSongEnvelope copy{song, expectedRevision + 1, clock()};
            if (held) *held = copy;
            else songs.append(copy);
            appliedKeys.append(idempotencyKey);
            return RemoteSaveResult::saved(copy);
        });
    }

    QFuture<SongTake> uploadTake(const SongTake& take, const QString& from, QUuid idempotencyKey) override
    {
        return run([this, take, from, idempotencyKey] {
            SongTake held = take;
            // The caller's take may still carry an earlier upload state; the held and returned
            // copy says the upload is finished.
            held.uploadState = TakeUploadState::synced;
            uploadedFrom.insert(take.id, from);
            return apply(takes, held, idempotencyKey);
        });
    }

    QFuture<void> deleteTake(const SongTake& take, QUuid idempotencyKey) override
    {
        return run([this, take, idempotencyKey] {
            // A late repeat of a delete must not remove a take that was uploaded again under the
            // same id in the meantime.
            if (appliedKeys.contains(idempotencyKey)) return;
            takes.removeIf([&](const SongTake& held) { return held.id == take.id; });
            uploadedFrom.remove(take.id);
            appliedKeys.append(idempotencyKey);
        });
    }

    QFuture<SongVersion> createVersion(const SongVersion& version, QUuid idempotencyKey) override
    {
        return run([this, version, idempotencyKey] { return apply(versions, version, idempotencyKey); });
    }

    QFuture<Contributor> saveContributor(const Contributor& contributor, QUuid idempotencyKey) override
    {
        return run([this, contributor, idempotencyKey] { return apply(contributors, contributor, idempotencyKey); });
    }

    QFuture<SplitProposal> publishSplitProposal(const SplitProposal& proposal, QUuid idempotencyKey) override
    {
        return run([this, proposal, idempotencyKey] { return apply(proposals, proposal, idempotencyKey); });
    }

    QFuture<SplitProposal> decideSplitProposal(const SplitProposal& proposal, QUuid idempotencyKey) override
    {
        // The decision lands on the published proposal because both share an id. It needs a key of
        // its own, since reusing the publishing key would leave the held proposal unchanged.
        return run([this, proposal, idempotencyKey] { return apply(proposals, proposal, idempotencyKey); });
    }

    QFuture<ReviewLink> createReviewLink(QUuid songID, QUuid versionID, QDateTime expiresAt,
                                         bool allowDownload) override
    {
        return run([this, songID, versionID, expiresAt, allowDownload] {
            // There is no idempotency key here, so each call makes another link, with its id also
            // ending the link's address.
            const QUuid id = Text::newUuid();
            const ReviewLink link{
                id,        songID,        versionID,    QUrl(u"https://review.test/"_qs + Text::uuidText(id)),
                expiresAt, allowDownload, std::nullopt, clock()};
            reviewLinks.append(link);
            return link;
        });
    }

private:
    template <typename Work>
    auto run(Work&& work) -> QFuture<std::invoke_result_t<Work>>
    {
        // The exchange clears the failure as it is handed over, so exactly one call gets it,
        // whether that call reads or writes.
        return finishedFuture(std::forward<Work>(work), std::exchange(m_failure, nullptr));
    }

    // Points into `songs`, so the result must not be used once the list has been appended to.
    RemoteSongEnvelope* findSong(QUuid id)
    {
        for (RemoteSongEnvelope& envelope : songs) {
            if (envelope.song.id == id) return &envelope;
        }
        return nullptr;
    }

    // Stores the record once per key and answers with what is held.
    template <typename Record>
    Record apply(QList<Record>& list, const Record& record, QUuid idempotencyKey)
    {
        for (Record& held : list) {
            if (held.id != record.id) continue;
            // A known key leaves the held record alone and answers with it, even if the caller's
            // copy differs. A new key replaces the record in place.
            if (!appliedKeys.contains(idempotencyKey)) {
                held = record;
                appliedKeys.append(idempotencyKey);
            }
            return held;
        }
        // Reached when no record has this id; the record is then added whether or not the key is
        // known.
        list.append(record);
        appliedKeys.append(idempotencyKey);
        return record;
    }

    std::exception_ptr m_failure;
};

}  // namespace zoduze::testing

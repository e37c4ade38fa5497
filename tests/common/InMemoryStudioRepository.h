/*
 * Serves the song catalogue, the idea library and the sync outbox from plain lists. Calls pass
 * through `run`, which uses up a failure set beforehand or does the work at once. Saves that are
 * to be synced also append an outbox entry with the record encoded as JSON, which stays there
 * until it is completed. Reads give copies, filtered and sorted afresh each time, so the order of
 * the lists matters only between equal records.
 */
#pragma once

#include "common/ReadyFuture.h"

#include "Domain/Coding/Text.h"
#include "Domain/Contracts/IdeaRepository.h"
#include "Domain/Contracts/StudioRepository.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <functional>
#include <utility>

namespace zoduze::testing {

// The catalogue held in plain lists, for model and sync tests. Every call completes before it returns.
// The lists are open so a test can arrange and inspect them directly. Song selection follows the
// catalogue's rules in a coarse form: the search looks at titles only.
class InMemoryStudioRepository final : public StudioRepository, public IdeaRepository {
public:
    // Decides which outbox items are due and what counts as recent, so a test that replaces it can
    // move time forward without waiting.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };

    QList<SongRecord> storedSongs;
    QSet<QUuid> pinnedSongIDs;
    QList<SongTake> storedTakes;
    QList<SongVersion> storedVersions;
    QList<Contributor> storedContributors;
    QList<StudioMember> storedMembers;
    QList<SplitProposal> storedProposals;
    QList<ReviewLink> storedReviewLinks;
    QList<ReviewFeedback> storedFeedback;
    QList<OutboxItem> outbox;
    QList<ConflictDraft> storedConflicts;
    QList<IdeaRecordV1> storedIdeas;

    // The next call fails with `error` and changes nothing.
    void failNextCall(std::exception_ptr error) { m_failure = std::move(error); }

    QFuture<QList<SongRecord>> listSongs(const SongLibraryQuery& query) override
    {
        return run([this, query] { return selectSongs(query); });
    }
    QFuture<std::optional<SongRecord>> song(QUuid id) override
    {
        return run([this, id] { return find(storedSongs, id); });
    }
    QFuture<void> saveSong(const SongRecord& song, bool queueForSync) override
    {
        return run([this, song, queueForSync] {
            if (queueForSync) {
                // Has to be read before the upsert below, which overwrites the stored song.
                const std::optional<SongRecord> before = find(storedSongs, song.id);
                // The entry carries the new song with the document and revision it was based on.
                // Saving revision 4 over a stored 3 queues the new song with the old document and
                // 3. A song not stored before serves as its own base.
                const PendingSongSave pending{song, before ? before->document : song.document,
                                              before ? before->revision : song.revision};
                // Entries are not merged: two saves in a row leave two, the second based on the
                // result of the first.
                queue(song.id, OutboxOperation::saveDocument, Json::encode(pending));
            }
            upsert(storedSongs, song);
        });
    }
    QFuture<void> deleteSong(QUuid id) override
    {
        // Only the song itself goes. Its takes, versions, pin and other records stay in their
        // lists, and nothing is queued.
        return run([this, id] { remove(storedSongs, id); });
    }

    QFuture<QList<SongTake>> takes(QUuid songID) override
    {
        return run([this, songID] { return newestFirst(ofSong(storedTakes, songID)); });
    }
    QFuture<void> saveTake(const SongTake& take, bool queueForSync) override
    {
        return run([this, take, queueForSync] {
            upsert(storedTakes, take);
            if (queueForSync) queue(take.id, OutboxOperation::uploadTake, Json::encode(take));
        });
    }
    QFuture<void> deleteTake(const SongTake& take, bool queueForSync) override
    {
        return run([this, take, queueForSync] {
            remove(storedTakes, take.id);
            // The whole take is queued, not just its id, because the stored record is already gone
            // when the entry is worked on.
            if (queueForSync) queue(take.id, OutboxOperation::deleteTake, Json::encode(take));
        });
    }

    QFuture<QList<SongVersion>> versions(QUuid songID) override
    {
        return run([this, songID] { return newestFirst(ofSong(storedVersions, songID)); });
    }
    QFuture<void> saveVersion(const SongVersion& version, bool queueForSync) override
    {
        return run([this, version, queueForSync] {
            // Versions do not change once stored: saving an id again keeps the first copy, unlike
            // the upserts elsewhere. The outbox entry is added either way when asked for.
            if (!find(storedVersions, version.id)) storedVersions.append(version);
            if (queueForSync) queue(version.id, OutboxOperation::createVersion, Json::encode(version));
        });
    }

    QFuture<QList<Contributor>> contributors(QUuid songID) override
    {
        return run([this, songID] {
            QList<Contributor> list = ofSong(storedContributors, songID);
            std::stable_sort(list.begin(), list.end(), [](const Contributor& a, const Contributor& b) {
                // Equal names keep their stored order, as the sort is stable. Accented letters are
                // compared by code, so "Émile" comes after "Zoe".
                return asciiLower(a.displayName) < asciiLower(b.displayName);
            });
            return list;
        });
    }
    QFuture<void> saveContributor(const Contributor& contributor, bool queueForSync) override
    {
        return run([this, contributor, queueForSync] {
            upsert(storedContributors, contributor);
            if (queueForSync) queue(contributor.id, OutboxOperation::updateContributor, Json::encode(contributor));
        });
    }
    QFuture<void> deleteContributor(QUuid id) override
    {
        return run([this, id] { remove(storedContributors, id); });
    }

    QFuture<QList<StudioMember>> members(QUuid songID) override
    {
        return run([this, songID] {
            QList<StudioMember> list = ofSong(storedMembers, songID);
            // Members are listed from the earliest to join, the reverse of the newest-first order
            // used for takes and versions.
            std::stable_sort(list.begin(), list.end(),
                             [](const StudioMember& a, const StudioMember& b) { return a.joinedAt < b.joinedAt; });
            return list;
        });
    }
    QFuture<void> saveMember(const StudioMember& member) override
    {
        return run([this, member] {
            // A member is identified by song and user together, so the generic upsert by id does
            // not fit. The replacement goes to the end of the list, which shows only among members
            // with equal joining times.
            removeMember(member.songID, member.userID);
            storedMembers.append(member);
        });
    }
    QFuture<void> deleteMember(QUuid songID, QUuid userID) override
    {
        return run([this, songID, userID] { removeMember(songID, userID); });
    }

    QFuture<QList<SplitProposal>> splitProposals(QUuid songID) override
    {
        return run([this, songID] { return newestFirst(ofSong(storedProposals, songID)); });
    }
    QFuture<void> saveSplitProposal(const SplitProposal& proposal, bool queueForSync) override
    {
        return run([this, proposal, queueForSync] {
            upsert(storedProposals, proposal);
            if (queueForSync)
                queue(proposal.id,
                      proposal.approvals.isEmpty() ? OutboxOperation::publishSplitProposal
                                                   : OutboxOperation::decideSplitProposal,
                      Json::encode(proposal));
        });
    }

    QFuture<QList<ReviewLink>> reviewLinks(QUuid songID) override
    {
        return run([this, songID] { return newestFirst(ofSong(storedReviewLinks, songID)); });
    }
    QFuture<void> saveReviewLink(const ReviewLink& link) override
    {
        return run([this, link] { upsert(storedReviewLinks, link); });
    }
    QFuture<QList<ReviewFeedback>> feedback(QUuid songID) override
    {
        return run([this, songID] { return newestFirst(ofSong(storedFeedback, songID)); });
    }
    QFuture<void> saveFeedback(const ReviewFeedback& feedback) override
    {
        return run([this, feedback] { upsert(storedFeedback, feedback); });
    }

    QFuture<QList<OutboxItem>> pendingOutbox(long long limit) override
    {
        return run([this, limit] {
            const QDateTime now = clock();
            QList<OutboxItem> due;
            for (const OutboxItem& item : outbox) {
                // The bound is inclusive, so an item whose time is exactly now is due. Giving an
                // item out does not mark it; it comes back on the next call until it is completed
                // or postponed.
                if (item.nextAttemptAt <= now) due.append(item);
            }
            // Oldest first, so that changes reach the service in the order they were made; entries
            // queued at the same instant keep their order in the list.
            std::stable_sort(due.begin(), due.end(),
                             [](const OutboxItem& a, const OutboxItem& b) { return a.createdAt < b.createdAt; });
            // Clamped because QList::mid takes a length of -1 to mean the rest of the list. With
            // three items due, a limit of -1 gives none, 2 gives two and 10 gives three.
            return due.mid(0, qBound(0LL, limit, static_cast<long long>(due.size())));
        });
    }
    QFuture<void> completeOutbox(QUuid id) override
    {
        // Takes the id of the outbox entry, not of the song or take it is about, so other entries
        // for the same record stay.
        return run([this, id] { remove(outbox, id); });
    }
    QFuture<void> failOutbox(QUuid id, QDateTime nextAttemptAt) override
    {
        return run([this, id, nextAttemptAt] {
            for (OutboxItem& item : outbox) {
                if (item.id != id) continue;
                // The item stays queued and is held back until the clock reaches the given time;
                // the caller works out the delay. An unknown id changes nothing.
                item.attempts += 1;
                item.nextAttemptAt = nextAttemptAt;
            }
        });
    }

    QFuture<QList<ConflictDraft>> conflicts(QUuid songID) override
    {
        return run([this, songID] { return newestFirst(ofSong(storedConflicts, songID)); });
    }
    QFuture<void> saveConflict(const ConflictDraft& draft) override
    {
        return run([this, draft] { upsert(storedConflicts, draft); });
    }
    QFuture<void> resolveConflict(QUuid id) override
    {
        return run([this, id] { remove(storedConflicts, id); });
    }

    QFuture<QList<IdeaRecordV1>> listIdeas(const IdeaLibraryQuery& query) override
    {
        return run([this, query] {
            QList<IdeaRecordV1> list;
            for (const IdeaRecordV1& idea : storedIdeas) {
                if (idea.archivedAt && !query.includeArchived) continue;
                // The search may match the text or the title. An idea without a title counts as
                // having an empty one, which a non-empty search cannot match.
                if (!query.search.isEmpty() && !idea.text.contains(query.search, Qt::CaseInsensitive)
                    && !idea.title.value_or(QString()).contains(query.search, Qt::CaseInsensitive))
                    continue;
                list.append(idea);
            }
            std::stable_sort(list.begin(), list.end(),
                             [](const IdeaRecordV1& a, const IdeaRecordV1& b) { return a.modifiedAt > b.modifiedAt; });
            return list;
        });
    }
    QFuture<std::optional<IdeaRecordV1>> idea(QUuid id) override
    {
        return run([this, id] { return find(storedIdeas, id); });
    }
    QFuture<void> saveIdea(const IdeaRecordV1& idea) override
    {
        return run([this, idea] { upsert(storedIdeas, idea); });
    }
    QFuture<void> deleteIdea(QUuid id) override
    {
        return run([this, id] { remove(storedIdeas, id); });
    }

private:
    template <typename Work>
    auto run(Work&& work) -> QFuture<std::invoke_result_t<Work>>
    {
        // The failure is taken out as it is passed on, so the call after it works again. Reads use
        // it up as well as writes.
        return finishedFuture(std::forward<Work>(work), std::exchange(m_failure, nullptr));
    }

    void queue(QUuid aggregateID, OutboxOperation operation, QByteArray payload)
    {
        const QDateTime now = clock();
        // The same instant fills both dates and the count of attempts starts at 0, so a new entry
        // is due at once.
        outbox.append(OutboxItem{Text::newUuid(), aggregateID, operation, std::move(payload), 0, now, now});
    }

    void removeMember(QUuid songID, QUuid userID)
    {
        storedMembers.removeIf(
            [&](const StudioMember& member) { return member.songID == songID && member.userID == userID; });
    }

    // Gives a copy, so changing the result does not change the list; empty when the id is not
    // there.
    template <typename Record>
    static std::optional<Record> find(const QList<Record>& list, QUuid id)
    {
        for (const Record& record : list) {
            if (record.id == id) return record;
        }
        return std::nullopt;
    }

    template <typename Record>
    static void upsert(QList<Record>& list, const Record& record)
    {
        for (Record& stored : list) {
            if (stored.id == record.id) {
                // Replaced in place, so the record keeps its position and with it its rank among
                // equals in the stable sorts.
                stored = record;
                return;
            }
        }
        list.append(record);
    }

    template <typename Record>
    static void remove(QList<Record>& list, QUuid id)
    {
        // An unknown id removes nothing and is no error.
        list.removeIf([id](const Record& record) { return record.id == id; });
    }

    template <typename Record>
    static QList<Record> ofSong(const QList<Record>& list, QUuid songID)
    {
        QList<Record> result;
        for (const Record& record : list) {
            if (record.songID == songID) result.append(record);
        }
        return result;
    }

    // Takes the list by value and sorts its own copy. Records with the same creation time, as
    // under a fixed clock, keep the order in which they were stored.
    template <typename Record>
    static QList<Record> newestFirst(QList<Record> list)
    {
        std::stable_sort(list.begin(), list.end(),
                         [](const Record& a, const Record& b) { return a.createdAt > b.createdAt; });
        return list;
    }

    // Only A to Z change case, as in the catalogue's NOCASE ordering.
    static QString asciiLower(const QString& text)
    {
        QString lowered = text;
        for (QChar& c : lowered) {
            // In ASCII the small letters lie 32 above the capitals: "A" is 65 and becomes 97, "a".
            if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
        }
        return lowered;
    }

    // Each test can only rule the song out, so the conditions combine as "and", while the values
    // inside one list, such as the statuses, combine as "or".
    bool matches(const SongRecord& song, const SongLibraryQuery& query, const QDateTime& now) const
    {
        using Kind = SongLibraryFilter::Kind;
        const bool archived = song.status == SongStatus::archived;
        // Archived songs appear under the archived filter and nowhere else, so asking for the
        // archived status under another filter finds nothing.
        if ((query.filter.kind == Kind::archived) != archived) return false;
        if (query.filter.kind == Kind::pinned && !pinnedSongIDs.contains(song.id)) return false;
        if (query.filter.kind == Kind::shared && song.currentRole == SongRole::owner) return false;
        // The tags are joined with spaces and searched as one text, so part of a tag is enough,
        // and "slow waltz" also matches the two neighbouring tags "slow" and "waltz".
        if (query.filter.kind == Kind::tag && !song.tags.join(u' ').contains(query.filter.tagText, Qt::CaseInsensitive))
            return false;
        if (query.filter.kind == Kind::reviews
            && std::none_of(storedFeedback.cbegin(), storedFeedback.cend(),
                            [&](const ReviewFeedback& f) { return f.songID == song.id && !f.resolvedAt; }))
            return false;
        // A song updated exactly 30 days ago still counts as recent, whereas one opened exactly 90
        // days ago does not yet count as long unopened.
        if (query.resurfacing == SongLibraryResurfacing::recentlyDeveloped && song.updatedAt < now.addDays(-30))
            return false;
        if (query.resurfacing == SongLibraryResurfacing::notOpenedRecently && !(song.lastOpenedAt < now.addDays(-90)))
            return false;
        if (!query.statuses.isEmpty() && !query.statuses.contains(song.status)) return false;
        // A song without a key cannot match once keys are asked for. Case is ignored, so "am"
        // finds "Am".
        if (!query.musicalKeys.isEmpty()
            && std::none_of(query.musicalKeys.cbegin(), query.musicalKeys.cend(), [&](const QString& key) {
                   return song.document.properties.key
                       && key.compare(*song.document.properties.key, Qt::CaseInsensitive) == 0;
               }))
            return false;
        if (!query.takeIntents.isEmpty()
            && std::none_of(storedTakes.cbegin(), storedTakes.cend(), [&](const SongTake& take) {
                   return take.songID == song.id && take.intent && query.takeIntents.contains(*take.intent);
               }))
            return false;
        // Trimmed first, so a field holding only blanks does not filter. The name is looked for
        // among the song's contributors, not its members.
        const QString collaborator = Text::trimmedWhiteSpace(query.collaborator);
        if (!collaborator.isEmpty()
            && std::none_of(storedContributors.cbegin(), storedContributors.cend(), [&](const Contributor& c) {
                   return c.songID == song.id && c.displayName.contains(collaborator, Qt::CaseInsensitive);
               }))
            return false;
        return query.search.isEmpty() || song.title.contains(query.search, Qt::CaseInsensitive);
    }

    QList<SongRecord> selectSongs(const SongLibraryQuery& query) const
    {
        // Read once, so all the songs are judged against the same instant even with a running
        // clock.
        const QDateTime now = clock();
        QList<SongRecord> list;
        for (const SongRecord& song : storedSongs) {
            if (matches(song, query, now)) list.append(song);
        }
        const auto byTitle = [](const SongRecord& a, const SongRecord& b) {
            return asciiLower(a.title) < asciiLower(b.title);
        };
        std::stable_sort(list.begin(), list.end(), [&](const SongRecord& a, const SongRecord& b) {
            switch (query.sort) {
            case SongLibrarySort::recentlyModified:
                if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
                return byTitle(a, b);
            case SongLibrarySort::created:
                if (a.createdAt != b.createdAt) return a.createdAt > b.createdAt;
                return byTitle(a, b);
            case SongLibrarySort::name:
                // Names that differ only in ASCII case count as equal here and fall back to the
                // latest update first.
                if (asciiLower(a.title) != asciiLower(b.title)) return byTitle(a, b);
                return a.updatedAt > b.updatedAt;
            }
            return false;
        });
        // The cut comes after the sort, so the sort decides which songs remain: of 150 songs
        // sorted by name, the first 100 names. With a refinement set the full result is given.
        if (query.filter.kind == SongLibraryFilter::Kind::recent && !query.hasRefinements()) list = list.mid(0, 100);
        return list;
    }

    std::exception_ptr m_failure;
};

}  // namespace zoduze::testing

// Credits and split proposals: each change goes into the package, then the catalogue, and is then synced.
#include "Domain/Review/SplitProposalLogic.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/internal/SongWorkspaceModelPrivate.h"
#include "Models/internal/ErrorText.h"
#include "Persistence/LocalStudioRepository.h"

#include <QDateTime>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace zoduze {

QCoro::Task<bool> SongWorkspaceModel::saveContributor(Contributor contributor)
{
    auto turn = guardedInTurn([this, contributor]() -> QCoro::Task<> {
        // The edited contributor stands last until the catalogue's order comes back.
        QList<Contributor> updated = d->m_contributors;
        // Taking out the same id first lets one path serve both edits and additions: with A, B and
        // C held, an edited B gives A, C, B, and a new D gives A, B, C, D.
        updated.removeIf([&](const Contributor& held) { return held.id == contributor.id; });
        updated.append(contributor);
        ProjectPackageChanges changes;
        // The changes get their own copy of the list, since the publishing step below moves
        // `updated` away. For the same reason that step can run only once.
        changes.contributors = updated;
        // The steps hold `updated` and `contributor` by reference, so the writing has to be
        // awaited before this coroutine ends.
        auto writing = writeThrough(
            std::move(changes),
            [&] { publish(d->m_contributors, std::move(updated), &SongWorkspaceModel::contributorsChanged); },
            [&]() -> QCoro::Task<> { co_await d->m_repository->saveContributor(contributor, queuesForSync()); },
            [&]() -> QCoro::Task<> {
                publish(d->m_contributors, co_await d->m_repository->contributors(d->m_songID),
                        &SongWorkspaceModel::contributorsChanged);
            });
        co_await writing;
        // Reached only when the writing did not throw, so a failed change asks for no sync.
        scheduleSync();
    });
    co_return co_await turn;
}

QCoro::Task<bool> SongWorkspaceModel::publishSplitProposal(QList<SplitEntry> entries)
{
    auto turn = guardedInTurn([this, entries]() -> QCoro::Task<bool> {
        // The proposal carries the user id of whoever makes it, so nothing can be published
        // without a session.
        if (!d->m_session) co_return false;
        const SplitProposal proposal = SplitProposalLogic::makeProposal(d->m_songID, entries, d->m_session->userID);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QList<SplitProposal> updated;
        updated.reserve(d->m_splitProposals.size() + 1);
        // A proposal superseded earlier stays as it is, with the time it already has. Those still
        // open are all superseded with the same `now`, before the new one is added at the end.
        for (const SplitProposal& held : d->m_splitProposals)
            updated.append(held.supersededAt ? held : SplitProposalLogic::superseding(held, now));
        updated.append(proposal);
        // The catalogue supersedes the other open proposals of the song itself.
        auto storing = storeSplitProposal(std::move(updated), proposal);
        co_await storing;
        co_return true;
    });
    co_return co_await turn;
}

QCoro::Task<bool> SongWorkspaceModel::decideActiveProposal(ApprovalDecision decision, std::optional<QString> note)
{
    auto turn = guardedInTurn([this, decision, note]() -> QCoro::Task<bool> {
        // The open proposal is the first one without a superseded time. The iterator points into
        // the model's own list, so it must be used up before the first await, after which that
        // list may have been replaced.
        const auto open = std::find_if(d->m_splitProposals.cbegin(), d->m_splitProposals.cend(),
                                       [](const SplitProposal& proposal) { return !proposal.supersededAt; });
        if (open == d->m_splitProposals.cend() || !d->m_session) co_return false;
        QSet<QUuid> linkedUserIDs;
        // Contributors without a linked account add nothing, and an account linked to two
        // contributors counts once.
        for (const Contributor& contributor : d->m_contributors) {
            if (contributor.linkedUserID) linkedUserIDs.insert(*contributor.linkedUserID);
        }
        const SplitProposal decided = SplitProposalLogic::deciding(*open, d->m_session->userID, linkedUserIDs, decision,
                                                                   note, QDateTime::currentDateTimeUtc());
        QList<SplitProposal> updated = d->m_splitProposals;
        // The decided proposal replaces the held one by id and moves to the end, until the
        // catalogue's order is read back.
        updated.removeIf([&](const SplitProposal& held) { return held.id == decided.id; });
        updated.append(decided);
        auto storing = storeSplitProposal(std::move(updated), decided);
        co_await storing;
        co_return true;
    });
    co_return co_await turn;
}

// Shared by publishing and deciding: `updated` is the whole list for the package and the window,
// `changed` the one proposal the catalogue saves. Both are taken by value, because the steps below
// refer to them across awaits.
QCoro::Task<> SongWorkspaceModel::storeSplitProposal(QList<SplitProposal> updated, SplitProposal changed)
{
    ProjectPackageChanges changes;
    changes.splitProposals = updated;
    auto writing = writeThrough(
        std::move(changes),
        [&] { publish(d->m_splitProposals, std::move(updated), &SongWorkspaceModel::splitProposalsChanged); },
        [&]() -> QCoro::Task<> { co_await d->m_repository->saveSplitProposal(changed, queuesForSync()); },
        [&]() -> QCoro::Task<> {
            // What the catalogue now holds replaces the list put together in memory, including
            // anything it changed in other proposals while saving.
            publish(d->m_splitProposals, co_await d->m_repository->splitProposals(d->m_songID),
                    &SongWorkspaceModel::splitProposalsChanged);
        });
    co_await writing;
    scheduleSync();
}

}  // namespace zoduze

/*
 * Checks how an open song records contributors and split proposals by comparing the model's own
 * lists with the catalogue and, where the song has one, the package on disk. A helper struct
 * stores the song and its proposals first and opens the model last, so that the model starts from
 * what was stored. Two tests run once with a package and once without. The last uses a package and
 * checks that refused requests write nothing. Model requests are tasks, so each is waited for
 * before anything is compared.
 */
#include "Domain/Review/SplitProposalLogic.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/WorkspaceTestSupport.h"
#include "Sync/StudioSyncEngine.h"

#include "common/InMemoryStudioRemoteAPI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace zoduze {
namespace {

using testing::WorkspaceFixture;

// Each call makes a new id, so replacing a contributor means saving the same object again, not
// calling this twice with one name. Without a linked user the contributor belongs to no account.
Contributor contributor(QUuid songID, const QString& name, std::optional<QUuid> linkedUserID = std::nullopt)
{
    return Contributor{QUuid::createUuid(),      songID,       linkedUserID, name,        std::nullopt,
                       QStringLiteral("Writer"), std::nullopt, std::nullopt, std::nullopt};
}

// Takes whole percentages only; both ids are new on each call, so two entries with equal shares
// still differ.
SplitEntry entry(RightsType rights, long long percentage)
{
    return SplitEntry{QUuid::createUuid(), QUuid::createUuid(), rights, Decimal(percentage), std::nullopt};
}

// Composition totals 60 + 40 = 100 and master 100 on its own, as publishing demands of each right
// separately.
QList<SplitEntry> validEntries()
{
    return {entry(RightsType::composition, 60), entry(RightsType::composition, 40), entry(RightsType::master, 100)};
}

// A song opened with a sync engine, kept in a registered package or only in the catalogue, with open
// proposals stored in its package (or, without one, in the catalogue, which keeps only the last open).
struct CreditedSong {
    // Declared before the model, so it is built first and destroyed last: the model goes away
    // while the stores it was opened on still exist.
    WorkspaceFixture fixture;
    // Empty for a song kept only in the catalogue; package() relies on that.
    std::optional<QString> path;
    std::unique_ptr<SongWorkspaceModel> model;

    explicit CreditedSong(bool packaged, int openProposals = 0)
    {
        QList<SplitProposal> proposals;
        for (int i = 0; i < openProposals; ++i)
            proposals.append(SplitProposalLogic::makeProposal(fixture.songID, validEntries(), QUuid::createUuid()));
        const SongRecord song = fixture.song();
        fixture.store(song);
        if (packaged) {
            path = fixture.registerPackage(ZoduzeProjectV1::make(1, std::nullopt, song, {}, {}, {}, proposals));
        } else {
            // Each save finishes before the next starts, so the proposal left open is the last in
            // the list.
            for (const SplitProposal& proposal : proposals)
                fixture.repository->saveSplitProposal(proposal, false).waitForFinished();
        }
        // Opened only after everything is stored. The remote lives in memory, so no test reaches a
        // network.
        model = fixture.open(std::make_shared<StudioSyncEngine>(
            fixture.repository, std::make_shared<testing::InMemoryStudioRemoteAPI>(), fixture.audioStore->rootPath()));
    }

    // Needs a model with a session, which it reads without checking.
    QUuid userID() const { return model->session()->userID; }

    // What the package holds, when there is one.
    std::optional<ZoduzeProjectV1> package() const
    {
        if (!path) return std::nullopt;
        // Reads from disk on each call, so a result taken before a request does not show what the
        // request wrote.
        return fixture.projectStore->read(*path).result();
    }

    // Every change of the local session stays off the cloud's queue.
    void expectNothingQueued() const { EXPECT_TRUE(fixture.repository->pendingOutbox(500).result().isEmpty()); }
};

// Gives the ids of proposals that nothing has superseded, in the order of the list passed in.
QList<QUuid> openProposals(const QList<SplitProposal>& proposals)
{
    QList<QUuid> open;
    for (const SplitProposal& proposal : proposals) {
        if (!proposal.supersededAt) open.append(proposal.id);
    }
    return open;
}

// Lets the package's records be compared by content alone, whatever order it keeps them in. The
// list is taken by value, so the caller's stays unsorted.
template <typename Record>
QList<Record> sortedByID(QList<Record> records)
{
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.id < b.id; });
    return records;
}

TEST(SongWorkspaceCredits, ContributorsAreWrittenThroughAndEndInTheCataloguesOrder)
{
    for (const bool packaged : {true, false}) {
        SCOPED_TRACE(packaged ? "packaged" : "catalogue only");
        CreditedSong song(packaged);
        auto& model = *song.model;
        Contributor zed = contributor(song.fixture.songID, QStringLiteral("zed"));
        const Contributor amy = contributor(song.fixture.songID, QStringLiteral("Amy"));

        QCoro::waitFor(model.saveContributor(zed));
        QCoro::waitFor(model.saveContributor(amy));
        // zed was saved first and still comes second: names decide the order, not the order of the
        // saves.
        EXPECT_EQ(model.contributors(), (QList<Contributor>{amy, zed}));
        // The same id again replaces the contributor, whose new name sorts between.
        zed.displayName = QStringLiteral("bea");
        QCoro::waitFor(model.saveContributor(zed));

        EXPECT_EQ(model.errorMessage(), std::nullopt);
        // Two entries, not three, and the second now carries the name "bea".
        EXPECT_EQ(model.contributors(), (QList<Contributor>{amy, zed}));
        EXPECT_EQ(song.fixture.repository->contributors(song.fixture.songID).result(), model.contributors());
        if (const auto package = song.package()) {
            EXPECT_EQ(sortedByID(package->contributors), sortedByID(model.contributors()));
        }
        EXPECT_TRUE(SongWorkspaceModelTestAccess::isSyncScheduled(model));
        song.expectNothingQueued();
    }
}

// A package may hold two open proposals (an older writer left them there); publishing leaves the new one as
// the only open proposal everywhere, and the linked writer's decision is then recorded on it.
TEST(SongWorkspaceCredits, APublishedProposalIsTheOnlyOpenOneAndTakesTheLinkedWritersDecision)
{
    for (const bool packaged : {true, false}) {
        SCOPED_TRACE(packaged ? "packaged" : "catalogue only");
        CreditedSong song(packaged, 2);
        auto& model = *song.model;

        QCoro::waitFor(model.publishSplitProposal(validEntries()));
        ASSERT_EQ(model.errorMessage(), std::nullopt);
        // The two stored proposals plus the new one: superseded proposals stay in the list.
        ASSERT_EQ(model.splitProposals().size(), 3);
        // A copy, because the decision below changes the list while the id and hash from before it
        // are still needed.
        const SplitProposal published = model.splitProposals().first();  // newest first
        EXPECT_EQ(published.createdBy, song.userID());
        EXPECT_EQ(openProposals(model.splitProposals()), QList<QUuid>{published.id});
        EXPECT_EQ(song.fixture.repository->splitProposals(song.fixture.songID).result(), model.splitProposals());
        if (const auto package = song.package()) {
            EXPECT_EQ(openProposals(package->splitProposals), QList<QUuid>{published.id});
        }

        // Has to come before the decision, which is refused unless a contributor is linked to the
        // session's account.
        QCoro::waitFor(model.saveContributor(contributor(song.fixture.songID, QStringLiteral("Me"), song.userID())));
        QCoro::waitFor(model.decideActiveProposal(ApprovalDecision::declined, QStringLiteral("Not yet")));
        ASSERT_EQ(model.errorMessage(), std::nullopt);
        const SplitProposal decided = model.splitProposals().first();
        // The decision is added to the published proposal instead of creating a further one.
        ASSERT_EQ(decided.id, published.id);
        ASSERT_EQ(decided.approvals.size(), 1);
        EXPECT_EQ(decided.approvals.first().userID, song.userID());
        EXPECT_EQ(decided.approvals.first().decision, ApprovalDecision::declined);
        EXPECT_EQ(decided.approvals.first().note, QStringLiteral("Not yet"));
        // The approval carries the hash of the proposal it was given for, which ties it to exactly
        // those splits.
        EXPECT_EQ(decided.approvals.first().proposalHash, published.proposalHash);
        EXPECT_EQ(song.fixture.repository->splitProposals(song.fixture.songID).result(), model.splitProposals());
        if (const auto package = song.package()) {
            // Compares whole records, superseded proposals and approvals included, where the check
            // after publishing looked only at which one is open.
            EXPECT_EQ(sortedByID(package->splitProposals), sortedByID(model.splitProposals()));
        }
        EXPECT_TRUE(SongWorkspaceModelTestAccess::isSyncScheduled(model));
        song.expectNothingQueued();
    }
}

// Refused or pointless requests leave the lists, the package and the catalogue as they were.
TEST(SongWorkspaceCredits, RefusedRequestsChangeNothing)
{
    // When linked is false the contributor still has an account, just not the session's. An empty
    // message means that the request is refused silently.
    struct Row {
        const char* name;
        int openProposals;
        bool linked;
        std::function<QCoro::Task<bool>(SongWorkspaceModel&)> request;
        std::optional<QString> message;
    };
    const Row rows[] = {
        {"composition totalling 99", 1, true,
         [](SongWorkspaceModel& model) {
             // Master is right at 100, so composition alone, 59 + 40 = 99, causes the refusal.
             return model.publishSplitProposal({entry(RightsType::composition, 59), entry(RightsType::composition, 40),
                                                entry(RightsType::master, 100)});
         },
         QStringLiteral("Composition and master splits must each total 100%.")},
        {"deciding with none open", 0, true,
         [](SongWorkspaceModel& model) { return model.decideActiveProposal(ApprovalDecision::approved, std::nullopt); },
         std::nullopt},
        {"deciding without a linked account", 1, false,
         [](SongWorkspaceModel& model) { return model.decideActiveProposal(ApprovalDecision::approved, std::nullopt); },
         QStringLiteral("Only a linked Zazadu Vodoro account can approve a proposal.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CreditedSong song(true, row.openProposals);
        auto& model = *song.model;
        const Contributor someone = contributor(song.fixture.songID, QStringLiteral("Someone"),
                                                row.linked ? song.userID() : QUuid::createUuid());
        QCoro::waitFor(model.saveContributor(someone));
        // Counted after the contributor is saved, since that save writes the package too and would
        // hide whether the request did.
        const int writes = song.fixture.packageWrites;
        const QList<SplitProposal> before = model.splitProposals();

        EXPECT_FALSE(QCoro::waitFor(row.request(model))) << "the view waiting on it keeps what was typed";

        EXPECT_EQ(model.errorMessage(), row.message);
        EXPECT_EQ(model.splitProposals(), before);
        EXPECT_EQ(model.contributors(), QList<Contributor>{someone});
        EXPECT_EQ(song.fixture.repository->splitProposals(song.fixture.songID).result(), before);
        EXPECT_EQ(song.fixture.packageWrites, writes);
        song.expectNothingQueued();
    }
}

}  // namespace
}  // namespace zoduze

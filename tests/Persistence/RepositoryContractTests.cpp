// One table of the storage contracts' promises, run against the in-memory stand-in that model and sync
// tests use and against the real catalogue, so the two cannot drift apart.
#include "CatalogueTestSupport.h"

#include "common/InMemoryStudioRepository.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zoduze;
using CatalogueTest::date;
using CatalogueTest::take;

namespace {

// Both pointers must refer to the object that owner holds, so they are valid only while a copy of
// this struct lives. A shared_ptr<void> keeps the deleter of the concrete type, which lets store
// classes with no common base travel in one struct and still be destroyed correctly.
struct Stores {
    std::shared_ptr<void> owner;
    StudioRepository* studio = nullptr;
    IdeaRepository* ideas = nullptr;
};

struct StoreKind {
    const char* name;
    // Runs once per fixture, so each test starts on its own new store and no rows leak between
    // tests.
    std::function<Stores()> make;
};

// Each test body runs once per row. A further implementation needs only a row here, provided its
// class converts to both repository interfaces.
const StoreKind storeKinds[] = {
    {"InMemoryFake",
     [] {
         auto fake = std::make_shared<zoduze::testing::InMemoryStudioRepository>();
         return Stores{fake, fake.get(), fake.get()};
     }},
    {"Catalogue",
     [] {
         auto catalogue = std::make_shared<LocalStudioRepository>(LocalStudioRepository::InMemory{});
         return Stores{catalogue, catalogue.get(), catalogue.get()};
     }},
};

class RepositoryContract : public ::testing::TestWithParam<StoreKind> {
protected:
    // Runs after the member initialisers below, so the store and song already exist. Passing false
    // keeps this save out of the outbox, so queued() starts empty in each test.
    RepositoryContract() { studio.saveSong(song, false).waitForFinished(); }

    // Reduces the outbox to its operations in the order the store returns them. The limit of 100
    // is far above what a test queues, so nothing is cut off.
    QList<OutboxOperation> queued()
    {
        QList<OutboxOperation> operations;
        for (const OutboxItem& item : studio.pendingOutbox(100).result()) operations.append(item.operation);
        return operations;
    }

    // Must stay declared before the two references: members initialise in declaration order, and
    // both references are bound through these pointers.
    Stores stores = GetParam().make();
    StudioRepository& studio = *stores.studio;
    IdeaRepository& ideas = *stores.ideas;
    SongRecord song = CatalogueTest::song(QStringLiteral("Harbour Lights"), {},
                                          {CatalogueTest::line(QStringLiteral("la"))}, 100);
};

// Ids are random, so two calls never describe the same version; to save one version twice, copy
// the result as the attachments test does.
SongVersion version(QUuid songID, double createdAt, QString name)
{
    SongVersion result;
    result.id = QUuid::createUuid();
    result.songID = songID;
    result.name = std::move(name);
    result.createdBy = QUuid::createUuid();
    result.createdAt = date(createdAt);
    return result;
}

}  // namespace

TEST_P(RepositoryContract, SongsAreStoredReadAndRemoved)
{
    EXPECT_EQ(studio.song(song.id).result(), song);
    SongLibraryQuery query;
    query.filter = SongLibraryFilter::all();
    query.search = QStringLiteral("Harbour");
    EXPECT_EQ(studio.listSongs(query).result(), QList<SongRecord>{song});
    studio.deleteSong(song.id).waitForFinished();
    EXPECT_EQ(studio.song(song.id).result(), std::nullopt);
}

// The sections share one outbox, and the check near the end lists what all of them queued. Adding,
// removing or reordering a save with true changes that expected list.
TEST_P(RepositoryContract, AttachmentsListInTheirOrderAndQueueWhenAsked)
{
    const SongTake older = take(song.id, 1);
    SongTake newer = take(song.id, 2);
    studio.saveTake(older, true).waitForFinished();
    studio.saveTake(newer, false).waitForFinished();
    // Saving an id again replaces the stored take: the list still has two entries, and the one
    // made with 2 comes before the one made with 1.
    newer.uploadState = TakeUploadState::synced;
    studio.saveTake(newer, false).waitForFinished();
    EXPECT_EQ(studio.takes(song.id).result(), (QList<SongTake>{newer, older}));

    const SongVersion first = version(song.id, 5, QStringLiteral("First"));
    studio.saveVersion(first, false).waitForFinished();
    // Versions do not change once stored. The second save has the same id, yet the list still
    // holds "First". Its true flag queues all the same, and this save is the source of the
    // createVersion entry expected below.
    SongVersion renamed = first;
    renamed.name = QStringLiteral("Renamed");
    studio.saveVersion(renamed, true).waitForFinished();
    EXPECT_EQ(studio.versions(song.id).result(), QList<SongVersion>{first});

    // Saved as carl, Adam, bea, so a store that merely kept insertion order would fail the
    // alphabetical check.
    for (const char* name : {"carl", "Adam", "bea"})
        studio
            .saveContributor(
                Contributor{QUuid::createUuid(), song.id, std::nullopt, QString::fromLatin1(name), {}, {}, {}, {}, {}},
                false)
            .waitForFinished();
    QStringList names;
    for (const Contributor& contributor : studio.contributors(song.id).result()) names.append(contributor.displayName);
    EXPECT_EQ(names, (QStringList{"Adam", "bea", "carl"}));

    // Saved before the member dated 10, yet expected after it. The repeated save of the earlier
    // member changes its role in place and adds no second row.
    const StudioMember later{
        song.id, QUuid::createUuid(), QStringLiteral("B"), QStringLiteral("b@example.com"), SongRole::editor, date(20)};
    StudioMember earlier{
        song.id, QUuid::createUuid(), QStringLiteral("A"), QStringLiteral("a@example.com"), SongRole::viewer, date(10)};
    studio.saveMember(later).waitForFinished();
    studio.saveMember(earlier).waitForFinished();
    earlier.role = SongRole::editor;
    studio.saveMember(earlier).waitForFinished();
    EXPECT_EQ(studio.members(song.id).result(), (QList<StudioMember>{earlier, later}));
    studio.deleteMember(song.id, later.userID).waitForFinished();
    EXPECT_EQ(studio.members(song.id).result(), QList<StudioMember>{earlier});

    SplitProposal proposal{QUuid::createUuid(), song.id,  {},           QString(64, u'c'),
                           song.ownerID,        date(30), std::nullopt, {}};
    studio.saveSplitProposal(proposal, true).waitForFinished();
    // Saving the proposal again with an approval replaces the stored one. The same call that first
    // queued publishSplitProposal now queues decideSplitProposal.
    proposal.approvals.append(SplitApproval{QUuid::createUuid(), proposal.id, song.ownerID, ApprovalDecision::approved,
                                            std::nullopt, proposal.proposalHash, date(31)});
    studio.saveSplitProposal(proposal, true).waitForFinished();
    EXPECT_EQ(studio.splitProposals(song.id).result(), QList<SplitProposal>{proposal});

    studio.deleteTake(older, true).waitForFinished();
    EXPECT_EQ(studio.takes(song.id).result(), QList<SongTake>{newer});

    // Entries come back in the order they were queued. Deleting the older take does not withdraw
    // its uploadTake; deleteTake is added after it.
    EXPECT_EQ(queued(),
              (QList<OutboxOperation>{OutboxOperation::uploadTake, OutboxOperation::createVersion,
                                      OutboxOperation::publishSplitProposal, OutboxOperation::decideSplitProposal,
                                      OutboxOperation::deleteTake}));
    // The take is no longer in the store at this point, so the queued payload has to carry the
    // whole record, not just its id.
    const OutboxItem deletion = studio.pendingOutbox(100).result().last();
    EXPECT_EQ(deletion.aggregateID, older.id);
    EXPECT_EQ(Json::decode<SongTake>(deletion.payload, CataloguePayload::readingDates()), older);
}

TEST_P(RepositoryContract, ReviewsAndConflictsAreKeptUntilResolved)
{
    const SongVersion v = version(song.id, 5, QStringLiteral("Demo"));
    studio.saveVersion(v, false).waitForFinished();
    const ReviewLink link{QUuid::createUuid(), song.id, v.id, std::nullopt, date(500), true, std::nullopt, date(6)};
    studio.saveReviewLink(link).waitForFinished();
    EXPECT_EQ(studio.reviewLinks(song.id).result(), QList<ReviewLink>{link});

    const ReviewFeedback first{QUuid::createUuid(),
                               song.id,
                               v.id,
                               QStringLiteral("Cy"),
                               FeedbackAnchor::general(QStringLiteral("Song")),
                               QStringLiteral("One"),
                               std::nullopt,
                               date(7)};
    // Differs from the first only in id and time, so the list order of 8 before 7 shows newest
    // first.
    ReviewFeedback second = first;
    second.id = QUuid::createUuid();
    second.createdAt = date(8);
    studio.saveFeedback(first).waitForFinished();
    studio.saveFeedback(second).waitForFinished();
    EXPECT_EQ(studio.feedback(song.id).result(), (QList<ReviewFeedback>{second, first}));

    const ConflictDraft draft{QUuid::createUuid(), song.id, 1, song.document, song.document, {}, date(9)};
    studio.saveConflict(draft).waitForFinished();
    EXPECT_EQ(studio.conflicts(song.id).result(), QList<ConflictDraft>{draft});
    studio.resolveConflict(draft.id).waitForFinished();
    // Resolving an id that is already gone must be harmless, so a repeated call leaves the list
    // empty.
    studio.resolveConflict(draft.id).waitForFinished();
    EXPECT_TRUE(studio.conflicts(song.id).result().isEmpty());
}

TEST_P(RepositoryContract, OutboxItemsWaitAfterAFailureAndLeaveWhenComplete)
{
    studio.saveTake(take(song.id, 1), true).waitForFinished();
    studio.saveTake(take(song.id, 2), true).waitForFinished();
    // Two items are queued, so getting one back shows that the limit is honoured. The size
    // assertions also guard the indexing that follows.
    const QList<OutboxItem> due = studio.pendingOutbox(1).result();
    ASSERT_EQ(due.size(), 1);
    // A full day ahead keeps the item from falling due while the test runs. It stays hidden from
    // both later reads, even though their limit of 10 has room for it.
    studio.failOutbox(due[0].id, QDateTime::currentDateTimeUtc().addDays(1)).waitForFinished();
    const QList<OutboxItem> rest = studio.pendingOutbox(10).result();
    ASSERT_EQ(rest.size(), 1);
    EXPECT_NE(rest[0].id, due[0].id);
    studio.completeOutbox(rest[0].id).waitForFinished();
    EXPECT_TRUE(studio.pendingOutbox(10).result().isEmpty());
}

TEST_P(RepositoryContract, IdeasAreListedNewestFirstWithArchivedOnesOnRequest)
{
    // All ideas share the creation date 1 and differ in modification date, so the expected order
    // can't come from creation time.
    const auto make = [](QString text, double modifiedAt) {
        return IdeaRecordV1::make(zoduzeIdeaSchemaVersion, QUuid::createUuid(), date(1), date(modifiedAt), std::nullopt,
                                  std::move(text), {}, {}, std::nullopt, {}, IdeaSource::quickCapture);
    };
    const IdeaRecordV1 older = make(QStringLiteral("river song"), 10);
    const IdeaRecordV1 newer = make(QStringLiteral("mountain"), 20);
    IdeaRecordV1 archived = make(QStringLiteral("old river"), 30);
    archived.archivedAt = date(31);
    for (const auto& idea : {older, newer, archived}) ideas.saveIdea(idea).waitForFinished();

    EXPECT_EQ(ideas.listIdeas(IdeaLibraryQuery{}).result(), (QList<IdeaRecordV1>{newer, older}));
    // With archived ideas included, "river" matches "old river" at 30 and "river song" at 10 but
    // not "mountain", giving archived before older.
    EXPECT_EQ(ideas.listIdeas(IdeaLibraryQuery{QStringLiteral("river"), true}).result(),
              (QList<IdeaRecordV1>{archived, older}));
    ideas.deleteIdea(older.id).waitForFinished();
    EXPECT_EQ(ideas.idea(older.id).result(), std::nullopt);
    EXPECT_EQ(ideas.idea(newer.id).result(), newer);
}

// The row name becomes the last part of the test name, as in
// Stores/RepositoryContract.SongsAreStoredReadAndRemoved/Catalogue. GoogleTest needs these names
// to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Stores, RepositoryContract, ::testing::ValuesIn(storeKinds),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

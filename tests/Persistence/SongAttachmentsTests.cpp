/*
 * Runs records that hang off a song (takes, versions, contributors, members, review links,
 * feedback, conflict drafts, split proposals) through an in-memory repository and checks the
 * outcome on two levels. Raw SQL rows show what the table columns and the outbox hold, while the
 * repository's own read calls show the decoded payloads, so a column that stays behind its payload
 * can be seen. The fixture sets the clock and stores one song first, because the attachments refer
 * to it. Saves hand back futures, and a test waits for each one before it looks at the tables.
 */
#include "CatalogueTestSupport.h"

#include "Persistence/CatalogueRecordError.h"

#include <gtest/gtest.h>

using namespace zoduze;
using CatalogueTest::date;
using CatalogueTest::take;

namespace {

// Two different hashes of 64 characters. The length matters: a proposal with the hash "short" is
// refused with a DatabaseError further down.
const QString hashA = QString(64, u'a');
const QString hashB = QString(64, u'b');

class SongAttachments : public ::testing::Test {
protected:
    // The song is saved with the queue flag off, so the outbox starts empty and a test can compare
    // its whole content with the operations it caused.
    SongAttachments()
    {
        LocalStudioRepositoryTestAccess::setNow(repository, now);
        repository.saveSong(song, false).waitForFinished();
    }

    QStringList rows(const char* sql) { return CatalogueTest::rows(repository, sql); }

    // The creation time doubles as a handle: the SQL in the tests finds a version's row by
    // created_at = 10.0 instead of by its random id.
    SongVersion version(double createdAt, const QString& name = QStringLiteral("Demo"))
    {
        return CatalogueTest::version(song, createdAt, name);
    }

    // Each call makes a new id and leaves the superseded time empty, so the proposal counts as
    // active until a test or a later save sets that time.
    SplitProposal proposal(double createdAt, const QString& hash = hashA)
    {
        return SplitProposal{QUuid::createUuid(), song.id, {}, hash, song.ownerID, date(createdAt), std::nullopt, {}};
    }

    // Far above the times given to the records, so that a stamp taken from the clock (2000000.0)
    // cannot be mistaken for one copied from a record, such as 7 or 10.
    const QDateTime now = date(2'000'000);
    LocalStudioRepository repository{LocalStudioRepository::InMemory{}};
    SongRecord song = CatalogueTest::song(QStringLiteral("Harbour"), {}, {CatalogueTest::line(QStringLiteral("la"))},
                                          100);
};

}  // namespace

// A re-save changes only the columns its upsert names; the payload always carries the later record.
TEST_F(SongAttachments, ResavesChangeOnlyTheirUpsertColumns)
{
    // The second song has to be stored, or a record moved to it could be refused for naming an
    // unknown song instead of showing which columns a re-save changes.
    const SongRecord other = CatalogueTest::song(QStringLiteral("Other"), {}, {}, 50);
    repository.saveSong(other, false).waitForFinished();
    const SongVersion v1 = version(10);
    const SongVersion v2 = version(20);
    repository.saveVersion(v1, false).waitForFinished();
    repository.saveVersion(v2, false).waitForFinished();

    SongTake t = take(song.id, 10);
    repository.saveTake(t, false).waitForFinished();
    t.songID = other.id;
    t.createdAt = date(99);
    t.label = QStringLiteral("Renamed");
    t.uploadState = TakeUploadState::synced;
    repository.saveTake(t, false).waitForFinished();
    // Of the changed fields only upload_state reaches its column: song_id and created_at still
    // hold what the first save wrote.
    EXPECT_EQ(rows("SELECT song_id || ' ' || created_at || ' ' || upload_state FROM takes"),
              QStringList{Text::uuidText(song.id) + QStringLiteral(" 10.0 synced")});
    // The take is asked for under its old song and yet comes back naming the other one, since the
    // row is chosen by the song_id column and the record is decoded from the payload.
    EXPECT_EQ(repository.takes(song.id).result(), QList<SongTake>{t});

    SongVersion changed = v1;
    changed.name = QStringLiteral("Changed");
    repository.saveVersion(changed, false).waitForFinished();
    // A stored version does not change at all: the renamed copy is dropped, payload included. The
    // list runs from newest to oldest, 20 before 10.
    EXPECT_EQ(repository.versions(song.id).result(), (QList<SongVersion>{v2, v1}));

    Contributor contributor{QUuid::createUuid(), song.id, std::nullopt, QStringLiteral("Ann"), {}, {}, {}, {}, {}};
    repository.saveContributor(contributor, false).waitForFinished();
    contributor.songID = other.id;
    contributor.displayName = QStringLiteral("Anna");
    repository.saveContributor(contributor, false).waitForFinished();
    EXPECT_EQ(rows("SELECT song_id || ' ' || display_name FROM contributors"),
              QStringList{Text::uuidText(song.id) + QStringLiteral(" Anna")});

    StudioMember member{
        song.id, QUuid::createUuid(), QStringLiteral("Bo"), QStringLiteral("bo@example.com"), SongRole::viewer,
        date(5)};
    repository.saveMember(member).waitForFinished();
    member.role = SongRole::editor;
    member.joinedAt = date(6);
    repository.saveMember(member).waitForFinished();
    // The role follows the second save while joined_at stays at 5.0; the payload read on the next
    // line carries 6.
    EXPECT_EQ(rows("SELECT role || ' ' || joined_at FROM song_members"), QStringList{QStringLiteral("editor 5.0")});
    EXPECT_EQ(repository.members(song.id).result(), QList<StudioMember>{member});

    ReviewLink link{QUuid::createUuid(), song.id, v1.id, std::nullopt, date(500), false, std::nullopt, date(30)};
    repository.saveReviewLink(link).waitForFinished();
    link.versionID = v2.id;
    link.expiresAt = date(900);
    link.revokedAt = date(40);
    link.createdAt = date(31);
    repository.saveReviewLink(link).waitForFinished();
    // SQLite gives 1 for a comparison that holds, so the leading 1 says the row still points to
    // v1, the version created at 10. Of the rest only revoked_at was written by the second save.
    EXPECT_EQ(
        rows("SELECT (version_id = (SELECT id FROM versions WHERE created_at = 10.0)) || ' ' || expires_at || ' ' "
             "|| revoked_at || ' ' || created_at FROM review_links"),
        QStringList{QStringLiteral("1 500.0 40.0 30.0")});
    // The payload has the later expiry of 900 although the expires_at column still says 500.
    EXPECT_EQ(repository.reviewLinks(song.id).result().value(0).expiresAt, date(900));

    ReviewFeedback comment{QUuid::createUuid(),
                           song.id,
                           v1.id,
                           QStringLiteral("Cy"),
                           FeedbackAnchor::general(QStringLiteral("Song")),
                           QStringLiteral("Lovely"),
                           std::nullopt,
                           date(50)};
    repository.saveFeedback(comment).waitForFinished();
    comment.versionID = v2.id;
    comment.resolvedAt = date(60);
    comment.createdAt = date(51);
    repository.saveFeedback(comment).waitForFinished();
    // Same reading as for the review link: the comment's row keeps v1 and its first creation time,
    // and resolved_at alone moves.
    EXPECT_EQ(
        rows("SELECT (version_id = (SELECT id FROM versions WHERE created_at = 10.0)) || ' ' || resolved_at || ' ' "
             "|| created_at FROM feedback"),
        QStringList{QStringLiteral("1 60.0 50.0")});
    EXPECT_EQ(repository.feedback(song.id).result(), QList<ReviewFeedback>{comment});

    ConflictDraft draft{QUuid::createUuid(), song.id, 1, song.document, song.document, {}, date(70)};
    repository.saveConflict(draft).waitForFinished();
    draft.songID = other.id;
    draft.createdAt = date(71);
    repository.saveConflict(draft).waitForFinished();
    // Conflict drafts differ from the records above: created_at and the song both follow the later
    // save, so the draft changes over to the other song's list.
    EXPECT_EQ(rows("SELECT created_at FROM conflicts"), QStringList{QStringLiteral("71.0")});
    EXPECT_EQ(repository.conflicts(other.id).result(), QList<ConflictDraft>{draft});
    EXPECT_TRUE(repository.conflicts(song.id).result().isEmpty());
}

TEST_F(SongAttachments, FeedbackStoredForAnotherSongIsRefused)
{
    const SongRecord other = CatalogueTest::song(QStringLiteral("Other"), {}, {}, 50);
    repository.saveSong(other, false).waitForFinished();
    const SongVersion v1 = version(10);
    SongVersion otherVersion = version(11);
    // With a version of its own song, the moved comment below is consistent in itself. What is
    // left to refuse is that its id is already stored under the first song.
    otherVersion.songID = other.id;
    repository.saveVersion(v1, false).waitForFinished();
    repository.saveVersion(otherVersion, false).waitForFinished();

    const ReviewFeedback comment{QUuid::createUuid(),
                                 song.id,
                                 v1.id,
                                 QStringLiteral("Cy"),
                                 FeedbackAnchor::general(QStringLiteral("Song")),
                                 QStringLiteral("Lovely"),
                                 std::nullopt,
                                 date(50)};
    repository.saveFeedback(comment).waitForFinished();
    ReviewFeedback moved = comment;
    moved.songID = other.id;
    moved.versionID = otherVersion.id;
    moved.body = QStringLiteral("Overwritten");
    // A failed save throws when its future is waited for. FAIL leaves the test at once, so the two
    // list checks at the end are reached only after a refusal.
    try {
        repository.saveFeedback(moved).waitForFinished();
        FAIL() << "a comment of another song was overwritten";
    } catch (const CatalogueRecordError& error) {
        EXPECT_EQ(error.kind(), CatalogueRecordError::Kind::feedbackOfAnotherSong);
        EXPECT_FALSE(error.message().isEmpty());
    }
    EXPECT_EQ(repository.feedback(song.id).result(), QList<ReviewFeedback>{comment});
    EXPECT_TRUE(repository.feedback(other.id).result().isEmpty());
}

TEST_F(SongAttachments, ActiveProposalSupersedesTheOthersAtOneTime)
{
    SplitProposal first = proposal(10);
    SplitProposal second = proposal(20, hashB);
    SplitProposal retired = proposal(5);
    // Retired at 7, before the active proposal is saved, to show that superseding does not
    // overwrite a time already set.
    retired.supersededAt = date(7);
    repository.saveSplitProposal(first, false).waitForFinished();
    repository.saveSplitProposal(retired, false).waitForFinished();
    repository.saveSplitProposal(second, true).waitForFinished();

    EXPECT_EQ(rows("SELECT id = (SELECT id FROM split_proposals WHERE created_at = 20.0) FROM split_proposals WHERE "
                   "superseded_at IS NULL"),
              QStringList{QStringLiteral("1")});
    const QList<SplitProposal> listed = repository.splitProposals(song.id).result();
    ASSERT_EQ(listed.size(), 3);
    // Newest first: index 0 is the proposal of 20, index 1 that of 10, now stamped with the clock,
    // and index 2 that of 5 with its own time.
    EXPECT_EQ(listed[1].id, first.id);
    EXPECT_EQ(listed[1].supersededAt, now);
    EXPECT_EQ(listed[2].supersededAt, date(7));
    // The column must agree with the payload checked above; one decimal gives 2000000.0, the way
    // SQLite prints a real number as text.
    EXPECT_EQ(rows("SELECT superseded_at FROM split_proposals WHERE created_at = 10.0"),
              QStringList{QString::number(Json::secondsSince1970(now), 'f', 1)});

    // The active proposal saved again with a decision keeps its place and queues the decision.
    second.approvals.append(SplitApproval{QUuid::createUuid(), second.id, song.ownerID, ApprovalDecision::approved,
                                          std::nullopt, hashB, date(30)});
    repository.saveSplitProposal(second, true).waitForFinished();
    EXPECT_EQ(repository.splitProposals(song.id).result().value(0), second);
    // The first queued save of this id wrote the publish item, the second one, with an approval
    // added, the decide item. The other two proposals were saved with the flag off.
    EXPECT_EQ(rows("SELECT operation FROM outbox ORDER BY rowid"),
              (QStringList{"publishSplitProposal", "decideSplitProposal"}));

    // A superseded proposal saved again leaves the active one alone.
    first.supersededAt = date(8);
    repository.saveSplitProposal(first, false).waitForFinished();
    EXPECT_EQ(rows("SELECT count(*) FROM split_proposals WHERE superseded_at IS NULL"), QStringList{"1"});
}

TEST_F(SongAttachments, VersionAndContributorSavesSaveTheSongAgain)
{
    const QDateTime later = date(3'000'000);
    // A clock that differs from the fixture's makes it possible to tell that the song's updatedAt
    // came from the version saves.
    LocalStudioRepositoryTestAccess::setNow(repository, later);
    SongVersion first = version(10, QStringLiteral("Bridge demo"));
    repository.saveVersion(first, true).waitForFinished();
    SongVersion again = first;
    again.name = QStringLiteral("Changed");
    repository.saveVersion(again, true).waitForFinished();

    // The second save leaves the stored version as it was but still queues an item, which is why
    // createVersion appears twice. The song's updatedAt moves with these saves, its revision does
    // not.
    EXPECT_EQ(repository.versions(song.id).result(), QList<SongVersion>{first});
    EXPECT_EQ(rows("SELECT operation FROM outbox"), (QStringList{"createVersion", "createVersion"}));
    const SongRecord stored = *repository.song(song.id).result();
    EXPECT_EQ(stored.updatedAt, later);
    EXPECT_EQ(stored.revision, song.revision);

    // Saved out of alphabetical order, so the sorted list below cannot come from the order of
    // saving.
    for (const char* name : {"carl", "Adam", "bea"}) {
        repository
            .saveContributor(
                Contributor{QUuid::createUuid(), song.id, std::nullopt, QString::fromLatin1(name), {}, {}, {}, {}, {}},
                false)
            .waitForFinished();
    }
    QStringList names;
    for (const Contributor& contributor : repository.contributors(song.id).result())
        names.append(contributor.displayName);
    EXPECT_EQ(names, (QStringList{"Adam", "bea", "carl"}));
    // The search row is brought up to date by attachment saves even when nothing is queued. It
    // lists the credits in the same order and keeps the version's first name, not "Changed".
    EXPECT_EQ(rows("SELECT contributors || ' | ' || versions FROM songs_fts"),
              QStringList{QStringLiteral("Adam bea carl | Bridge demo")});
}

TEST_F(SongAttachments, FailedSavesQueueNothingAndDeletesQueueAnyway)
{
    const QUuid unknownSong = QUuid::createUuid();
    // Both saves ask to be queued and both are refused, one for its song and one for its hash. The
    // empty outbox shows that a refused save takes its queue item with it.
    EXPECT_THROW(repository.saveTake(take(unknownSong, 1), true).waitForFinished(), DatabaseError);
    EXPECT_THROW(repository.saveSplitProposal(proposal(1, QStringLiteral("short")), true).waitForFinished(),
                 DatabaseError);
    EXPECT_TRUE(rows("SELECT id FROM outbox").isEmpty());

    // Deleting a take without a row is no error and is queued all the same; the item's payload is
    // the encoded take that the caller passed in.
    const SongTake neverStored = take(song.id, 2);
    repository.deleteTake(neverStored, true).waitForFinished();
    EXPECT_EQ(rows("SELECT aggregate_id FROM outbox"), QStringList{Text::uuidText(neverStored.id)});
    EXPECT_EQ(rows("SELECT operation FROM outbox"), QStringList{"deleteTake"});
    EXPECT_EQ(rows("SELECT payload FROM outbox"),
              QStringList{QString::fromUtf8(CataloguePayload::encode(neverStored))});
}

TEST_F(SongAttachments, DeletingTheSongRemovesItsAttachmentsButKeepsItsOutboxItems)
{
    const SongVersion v1 = version(10);
    repository.saveVersion(v1, true).waitForFinished();
    repository.saveTake(take(song.id, 1), true).waitForFinished();
    repository
        .saveFeedback(ReviewFeedback{QUuid::createUuid(), song.id, v1.id, QStringLiteral("Cy"),
                                     FeedbackAnchor::general(QStringLiteral("Song")), QStringLiteral("Hi"),
                                     std::nullopt, date(3)})
        .waitForFinished();
    repository.deleteSong(song.id).waitForFinished();

    EXPECT_EQ(rows("SELECT (SELECT count(*) FROM takes) + (SELECT count(*) FROM versions) + (SELECT count(*) FROM "
                   "feedback)"),
              QStringList{"0"});
    // Two items for the two saves that asked for queueing. Feedback is saved without such a flag,
    // and deleting the song here adds no item of its own.
    EXPECT_EQ(rows("SELECT operation FROM outbox ORDER BY rowid"), (QStringList{"createVersion", "uploadTake"}));
}

/*
 * Checks how a song workspace imports reviewers' comments, resolves them, and creates and revokes
 * review links, first without a cloud account and then against a fake cloud service. ReviewedSong
 * fills the catalogue, and a package when asked, before it opens the model; its helpers write
 * feedback files and read the stored records back, so that the model's lists can be compared with
 * what was kept. The cloud tests build on a bare fixture and make the service refuse through the
 * `failure` field of the fake. The operations are coroutines, and QCoro::waitFor runs each to its
 * end before the state is checked.
 */
#include "Domain/Coding/JsonCoding.h"
#include "Domain/Review/ReviewFeedbackExchange.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/WorkspaceCloudFakes.h"
#include "Models/WorkspaceTestSupport.h"
#include "Sync/StudioSyncEngine.h"

#include "common/InMemoryStudioRemoteAPI.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace zoduze {
namespace {

using testing::CloudAccountRequests;
using testing::FakeCloudServices;
using testing::SessionKind;
using testing::WorkspaceFixture;

// Both messages are compared word for word with the model's error, so a change of wording there
// has to be made here too. This one is expected for an oversized file, and a missing file must not
// get it.
const QString invalidFile = QStringLiteral("This is not a readable Zazadu Vodoro review-feedback file.");
// Expected also when the identifier occurs once in the file but belongs to a stored comment with
// other content.
const QString repeatedIdentifier = QStringLiteral("This feedback file repeats a comment identifier.");

// Fixed moments keep dates and sort order the same on each run: at(1700000800, 123) is
// 1700000800123 ms after the epoch, in UTC.
QDateTime at(qint64 seconds, int milliseconds = 0)
{
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + milliseconds, Qt::UTC);
}

// A song with one named version under review, kept in a registered package or only in the catalogue, and
// opened with a sync engine and the local session; with one link to that version, when asked.
struct ReviewedSong {
    // Declared before the model, so it is destroyed after it: the model works on the fixture's
    // repository and stores until its own end.
    WorkspaceFixture fixture;
    SongVersion version;
    // Set only for a packaged song; package() uses it to tell the two kinds apart.
    std::optional<QString> path;
    std::unique_ptr<SongWorkspaceModel> model;

    explicit ReviewedSong(bool packaged, bool withLink = false)
    {
        const SongRecord song = fixture.song();
        // The version carries the song's own document and revision 1, and every comment and link
        // made here refers to its id.
        version = SongVersion{
            QUuid::createUuid(), fixture.songID, QStringLiteral("Demo"), std::nullopt, 1, song.document, {},
            song.ownerID,        at(1700000050)};
        fixture.store(song);
        fixture.repository->saveVersion(version, false).waitForFinished();
        // The package holds the song and the version only. The link below goes to the catalogue
        // alone.
        if (packaged) path = fixture.registerPackage(ZoduzeProjectV1::make(1, std::nullopt, song, {version}));
        if (withLink) {
            // The link starts without a revocation date, so that a test can see revoking set one.
            const ReviewLink link{QUuid::createUuid(), fixture.songID,
                                  version.id,          QUrl(QStringLiteral("https://review.example.com/r/1")),
                                  at(1900000000),      true,
                                  std::nullopt,        at(1700000500)};
            fixture.repository->saveReviewLink(link).waitForFinished();
        }
        // Opened last, so that the song, version, package and link are already there when the
        // model loads. The engine is attached so that the checks for a scheduled sync mean
        // something: without an engine none would be scheduled anyway.
        model = fixture.open(std::make_shared<StudioSyncEngine>(
            fixture.repository, std::make_shared<testing::InMemoryStudioRemoteAPI>(), fixture.audioStore->rootPath()));
    }

    // The default id is evaluated anew on each call, so two comments differ unless the caller
    // passes an id. Comments start unresolved.
    ReviewFeedback comment(const QString& body, const QDateTime& createdAt, QUuid id = QUuid::createUuid()) const
    {
        return ReviewFeedback{id,
                              fixture.songID,
                              version.id,
                              QStringLiteral("Reviewer"),
                              FeedbackAnchor::general(QStringLiteral("Whole song")),
                              body,
                              std::nullopt,
                              createdAt};
    }

    // A feedback file as the review page writes it (dates as text with milliseconds), or with further digits
    // below the millisecond; `padding` spaces follow the JSON.
    QString feedbackFile(const QString& name, const QList<ReviewFeedback>& comments, bool subMillisecond = false,
                         qsizetype padding = 0) const
    {
        const ReviewFeedbackExchangeV1 exchange{zoduzeReviewFeedbackFormat,
                                                zoduzeReviewFeedbackFormatVersion,
                                                fixture.songID,
                                                version.id,
                                                at(1700000900),
                                                comments};
        QByteArray text = Json::encode(exchange, Json::DateCoding{Json::DateForm::Iso8601Fractional});
        // Lengthens each date at its closing quote: a time ending in .123Z becomes .1235721Z. Any
        // text that ends in a capital Z would be changed as well, so comment bodies used with this
        // option must not end in one.
        if (subMillisecond) text.replace("Z\"", "5721Z\"");
        // White space after the JSON value leaves it valid, so padding changes the size and
        // nothing else.
        text.append(padding, ' ');
        const QString filePath = fixture.folder.filePath(name);
        QFile file(filePath);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The file is closed when `file` goes out of scope, so the bytes are on
        // disk before the caller imports them.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        return filePath;
    }

    // Reads the package from disk on each call. For a song kept only in the catalogue the result
    // is empty, and the tests then skip their package checks.
    std::optional<ZoduzeProjectV1> package() const
    {
        if (!path) return std::nullopt;
        return fixture.projectStore->read(*path).result();
    }
    // Asks the repository, not the model, so a comparison of the two shows that a change was
    // really stored.
    QList<ReviewFeedback> storedFeedback() const { return fixture.repository->feedback(fixture.songID).result(); }
};

// Keeps the order of the comments, for checks where the order itself matters.
QList<QUuid> ids(const QList<ReviewFeedback>& comments)
{
    QList<QUuid> result;
    for (const ReviewFeedback& comment : comments) result.append(comment.id);
    return result;
}

// For comparing two lists that hold the same comments in different orders; the sort works on a
// copy.
QList<QUuid> sortedIDs(const QList<ReviewFeedback>& comments)
{
    QList<QUuid> result = ids(comments);
    std::sort(result.begin(), result.end());
    return result;
}

// Comments are ordered by date, newest first, and by ascending id within the same moment. The file
// lists high, lowest, low; the expected result is low, high, lowest, because the first two share
// second 800.123 and the third dates from second 700.999, which outweighs its having the smallest
// id.
TEST(SongWorkspaceReview, ImportAddsEachNewCommentOnceNewestFirst)
{
    const QUuid low = QUuid::fromString(QStringLiteral("1a000000-0000-4000-8000-000000000000"));
    // Begins with f1, so its first byte has the top bit set: compared as signed bytes it would
    // come before 1a, and the expected order would turn round.
    const QUuid high = QUuid::fromString(QStringLiteral("f1000000-0000-4000-8000-000000000000"));
    const QUuid lowest = QUuid::fromString(QStringLiteral("0a000000-0000-4000-8000-000000000000"));
    for (const bool packaged : {true, false}) {
        SCOPED_TRACE(packaged ? "packaged" : "catalogue only");
        ReviewedSong song(packaged);
        auto& model = *song.model;
        // Two comments of the same moment, the later id first in the file, and an older one with the lowest id
        // between them.
        const QString file = song.feedbackFile(QStringLiteral("feedback.json"),
                                               {song.comment(QStringLiteral("Lovely"), at(1700000800, 123), high),
                                                song.comment(QStringLiteral("Earlier"), at(1700000700, 999), lowest),
                                                song.comment(QStringLiteral("Louder"), at(1700000800, 123), low)},
                                               true);
        // Records the ids at each signal, so the order is checked as listeners first see it and
        // not only as it stands at the end.
        QList<QList<QUuid>> published;
        QObject::connect(&model, &SongWorkspaceModel::feedbackChanged, &model,
                         [&] { published.append(ids(model.feedback())); });

        // The result is the number of comments added; a refused file gives an empty optional
        // instead, which differs from 0.
        EXPECT_EQ(QCoro::waitFor(model.importReviewFeedback(file)), 3);
        ASSERT_EQ(model.errorMessage(), std::nullopt);
        ASSERT_FALSE(published.isEmpty());
        // The signal may come more than once, but the very first list must already be merged and
        // sorted.
        const QList<QUuid> merged = published.first();
        EXPECT_EQ(merged, (QList<QUuid>{low, high, lowest}));
        EXPECT_EQ(model.feedback(), song.storedFeedback());
        // The package keeps its records in an order of its own.
        if (const auto package = song.package()) {
            EXPECT_EQ(sortedIDs(package->feedback), sortedIDs(model.feedback()));
        }

        // The same file again, its dates read the same way: nothing new, nothing written.
        const int writes = song.fixture.packageWrites;
        const QList<ReviewFeedback> before = model.feedback();
        published.clear();
        // QDateTime holds whole milliseconds, so 123.5721 ms cannot be kept exactly. Both imports
        // must arrive at the same value, or the known ids would seem to carry other content and
        // the file would be refused instead of giving 0.
        EXPECT_EQ(QCoro::waitFor(model.importReviewFeedback(file)), 0);
        EXPECT_EQ(model.errorMessage(), std::nullopt);
        EXPECT_TRUE(published.isEmpty());
        EXPECT_EQ(model.feedback(), before);
        EXPECT_EQ(song.fixture.packageWrites, writes);
        // An engine is attached, so a sync pass asked for by either import would show here.
        EXPECT_FALSE(SongWorkspaceModelTestAccess::isSyncScheduled(model));
    }
}

// An import is all or nothing. The second file holds a new comment ahead of the conflicting one,
// and the new one must not be added either.
TEST(SongWorkspaceReview, AStoredCommentWithOtherContentRefusesTheWholeFile)
{
    ReviewedSong song(true);
    auto& model = *song.model;
    ReviewFeedback stored = song.comment(QStringLiteral("Lovely"), at(1700000800));
    ASSERT_EQ(QCoro::waitFor(model.importReviewFeedback(song.feedbackFile(QStringLiteral("first.json"), {stored}))), 1);
    const int writes = song.fixture.packageWrites;
    const QList<ReviewFeedback> before = model.feedback();

    // Only the body changes; the id and the date stay those of the stored comment, which makes
    // this a conflict and not a new comment.
    stored.body = QStringLiteral("Lovely, but slower");
    const QString second = song.feedbackFile(QStringLiteral("second.json"),
                                             {song.comment(QStringLiteral("New"), at(1700000850)), stored});
    // An empty result means refusal, where 0 would mean that the file was accepted and held
    // nothing new.
    EXPECT_EQ(QCoro::waitFor(model.importReviewFeedback(second)), std::nullopt);

    EXPECT_EQ(model.errorMessage(), repeatedIdentifier);
    EXPECT_EQ(model.feedback(), before);
    EXPECT_EQ(song.storedFeedback(), before);
    EXPECT_EQ(song.fixture.packageWrites, writes);
}

// Resolving toggles a comment and writes it through; a resolved comment is still the one its file carries.
// Revoking touches only the catalogue. None of it needs a package, a cloud account or a sync.
TEST(SongWorkspaceReview, ResolvingTogglesAndRevokingMarksTheLinkLocally)
{
    for (const bool packaged : {true, false}) {
        SCOPED_TRACE(packaged ? "packaged" : "catalogue only");
        ReviewedSong song(packaged, true);
        auto& model = *song.model;
        const QString file = song.feedbackFile(QStringLiteral("feedback.json"),
                                               {song.comment(QStringLiteral("Lovely"), at(1700000800))});
        ASSERT_EQ(QCoro::waitFor(model.importReviewFeedback(file)), 1);

        // Taken before the call as a lower bound, since the model stamps the comment with the
        // current time.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        QCoro::waitFor(model.resolve(model.feedback().first()));
        ASSERT_EQ(model.errorMessage(), std::nullopt);
        ASSERT_TRUE(model.feedback().first().resolvedAt);
        EXPECT_GE(*model.feedback().first().resolvedAt, before);
        EXPECT_EQ(song.storedFeedback(), model.feedback());
        if (const auto package = song.package()) {
            // Whole lists can be compared here without sorting, because there is only one comment.
            EXPECT_EQ(package->feedback, model.feedback());
        }

        // The file still carries the comment unresolved while the stored one has a date. The
        // result 0 shows that the resolution does not count as other content.
        EXPECT_EQ(QCoro::waitFor(model.importReviewFeedback(file)), 0);
        EXPECT_EQ(model.errorMessage(), std::nullopt);

        // This second call has to clear the date, which also proves that the import above left the
        // comment resolved: had it been reopened, the toggle would set a date again.
        QCoro::waitFor(model.resolve(model.feedback().first()));
        EXPECT_EQ(model.feedback().first().resolvedAt, std::nullopt);
        EXPECT_EQ(song.storedFeedback(), model.feedback());
        if (const auto package = song.package()) {
            EXPECT_EQ(package->feedback, model.feedback());
        }

        // Counted only now, because both resolutions write to the package while revoking must not.
        const int writes = song.fixture.packageWrites;
        ASSERT_EQ(model.reviewLinks().size(), 1);
        const QDateTime revoking = QDateTime::currentDateTimeUtc();
        QCoro::waitFor(model.revoke(model.reviewLinks().first()));
        EXPECT_EQ(model.errorMessage(), std::nullopt);
        // A revoked link stays in the list with its date set; it is not removed.
        ASSERT_EQ(model.reviewLinks().size(), 1);
        ASSERT_TRUE(model.reviewLinks().first().revokedAt);
        EXPECT_GE(*model.reviewLinks().first().revokedAt, revoking);
        EXPECT_EQ(song.fixture.repository->reviewLinks(song.fixture.songID).result(), model.reviewLinks());
        EXPECT_EQ(song.fixture.packageWrites, writes);
        EXPECT_FALSE(SongWorkspaceModelTestAccess::isSyncScheduled(model));
    }
}

// The file's size is checked before it is read: the valid file grown past the bound by trailing spaces is
// refused, and the same file without them imports.
TEST(SongWorkspaceReview, AFileTooLargeOrMissingIsRefused)
{
    ReviewedSong song(true);
    auto& model = *song.model;
    const QList<ReviewFeedback> comments{song.comment(QStringLiteral("Lovely"), at(1700000800))};
    // The padding alone equals the bound, so the file exceeds it by the length of its JSON,
    // whatever that length is.
    const QString grown = song.feedbackFile(QStringLiteral("grown.json"), comments, false,
                                            ReviewFeedbackExchangeLogic::maximumFileBytes);
    EXPECT_EQ(QCoro::waitFor(model.importReviewFeedback(grown)), std::nullopt);
    EXPECT_EQ(model.errorMessage(), invalidFile);
    EXPECT_TRUE(model.feedback().isEmpty());
    EXPECT_EQ(song.fixture.packageWrites, 0);

    // Clears the first refusal's message, so that the one checked below can only come from the
    // missing file.
    model.setErrorMessage(std::nullopt);
    EXPECT_EQ(QCoro::waitFor(model.importReviewFeedback(song.fixture.folder.filePath(QStringLiteral("gone.json")))),
              std::nullopt);
    ASSERT_TRUE(model.errorMessage());
    EXPECT_NE(model.errorMessage(), invalidFile);

    // Importing 1 comment also shows that the refused attempts stored nothing, since a comment
    // already known would give 0.
    EXPECT_EQ(QCoro::waitFor(model.importReviewFeedback(song.feedbackFile(QStringLiteral("plain.json"), comments))), 1);
}

// Without a cloud account a link is never asked for: the writer is invited to sign in, and that is all.
TEST(SongWorkspaceReview, CreatingALinkWithoutACloudAccountOnlyAsksForOne)
{
    // A configuration is supplied in both rounds, so the missing account is the only thing that
    // can stop the link.
    for (const SessionKind session : {SessionKind::none, SessionKind::local}) {
        SCOPED_TRACE(int(session));
        WorkspaceFixture fixture;
        fixture.store(fixture.song());
        const auto cloud = std::make_shared<FakeCloudServices>();
        const auto model = testing::openWorkspace(fixture, session, testing::fakeCloudConfiguration(), cloud);
        // Set up before the call, so that the request to sign in is counted.
        CloudAccountRequests requests(model.get());

        // The id belongs to no stored version; the answer about the account has to come before the
        // version matters.
        QCoro::waitFor(model->createLocalReviewLink(QUuid::createUuid(), 7, true));

        EXPECT_EQ(model->errorMessage(),
                  QStringLiteral("Sign in to create a private review link. Your local project "
                                 "remains available without an account."));
        EXPECT_EQ(requests.count, 1);
        EXPECT_EQ(cloud->servicesMade, 0);
        EXPECT_TRUE(model->reviewLinks().isEmpty());
        EXPECT_TRUE(fixture.repository->reviewLinks(fixture.songID).result().isEmpty());
    }
}

// Stores the fixture's song with one version, "Demo", and returns the version.
SongVersion storedDemoVersion(WorkspaceFixture& fixture)
{
    const SongRecord song = fixture.song();
    fixture.store(song);
    const SongVersion version{
        QUuid::createUuid(), fixture.songID, QStringLiteral("Demo"), std::nullopt, 1, song.document, {},
        song.ownerID,        at(1700000050)};
    fixture.repository->saveVersion(version, false).waitForFinished();
    return version;
}

// Stores an open comment on the whole song at `versionID` and returns it.
ReviewFeedback storedComment(WorkspaceFixture& fixture, QUuid versionID)
{
    const ReviewFeedback comment{QUuid::createUuid(),
                                 fixture.songID,
                                 versionID,
                                 QStringLiteral("Reviewer"),
                                 FeedbackAnchor::general(QStringLiteral("Whole song")),
                                 QStringLiteral("Lovely"),
                                 std::nullopt,
                                 at(1700000800)};
    // Writes to the repository directly, so a model that is already open is not told of the
    // comment.
    fixture.repository->saveFeedback(comment).waitForFinished();
    return comment;
}

// Follows a link and a resolution through the service, the model and the catalogue, with a refused
// revocation in between.
TEST(SongWorkspaceReview, OnTheCloudCourseLinksAndResolutionsReachTheService)
{
    WorkspaceFixture fixture;
    const SongVersion version = storedDemoVersion(fixture);
    const auto cloud = std::make_shared<FakeCloudServices>();
    const auto model = testing::openWorkspace(fixture, SessionKind::cloud, testing::fakeCloudConfiguration(), cloud);
    ASSERT_TRUE(model->isCloudAvailable());

    // The two times enclose the call, since the exact moment at which the model computes the
    // expiry is unknown. Seven days are 7 × 86,400 = 604,800 seconds, so the expiry must lie
    // between both times moved on by that much.
    const QDateTime asked = QDateTime::currentDateTimeUtc();
    QCoro::waitFor(model->createLocalReviewLink(version.id, 7, false));
    const QDateTime answered = QDateTime::currentDateTimeUtc();
    ASSERT_EQ(model->errorMessage(), std::nullopt);
    ASSERT_EQ(cloud->remote->reviewLinks.size(), 1);
    const ReviewLink created = cloud->remote->reviewLinks.first();
    EXPECT_EQ(created.songID, fixture.songID);
    EXPECT_EQ(created.versionID, version.id);
    EXPECT_FALSE(created.allowDownload);
    EXPECT_GE(created.expiresAt, asked.addSecs(604'800));
    EXPECT_LE(created.expiresAt, answered.addSecs(604'800));
    // The model and the catalogue must hold the link exactly as the service has it, not a second
    // one built locally.
    EXPECT_EQ(model->reviewLinks(), QList<ReviewLink>{created});
    EXPECT_EQ(fixture.repository->reviewLinks(fixture.songID).result(), model->reviewLinks());

    // A refusal of the service leaves the link as it was.
    cloud->failure = std::make_exception_ptr(StudioCloudError::malformedResponse());
    QCoro::waitFor(model->revoke(created));
    EXPECT_EQ(model->errorMessage(), StudioCloudError::malformedResponse().message());
    // Read from the catalogue: a link marked revoked there while the service still honours it
    // would mislead the writer.
    EXPECT_EQ(fixture.repository->reviewLinks(fixture.songID).result().first().revokedAt, std::nullopt);

    // The same link is revoked again once the service accepts, so a refusal must leave it open to
    // another try.
    cloud->failure = nullptr;
    model->setErrorMessage(std::nullopt);
    QCoro::waitFor(model->revoke(created));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(cloud->revokedLinks, QList<QUuid>{created.id});
    ASSERT_TRUE(model->reviewLinks().first().revokedAt);

    // Stored after the model was opened, so resolve() has to work from the comment it is given and
    // bring it into the model's list.
    const ReviewFeedback comment = storedComment(fixture, version.id);
    QCoro::waitFor(model->resolve(comment));
    ASSERT_EQ(cloud->resolutions.size(), 1);
    EXPECT_EQ(cloud->resolutions.first().id, comment.id);
    ASSERT_EQ(model->feedback().size(), 1);
    // The service and the model must hold the same date, so one time is taken and used for both.
    EXPECT_EQ(cloud->resolutions.first().resolvedAt, model->feedback().first().resolvedAt);
    // Needed beside the comparison above, which two empty dates would satisfy too.
    EXPECT_TRUE(cloud->resolutions.first().resolvedAt);
}

// The session already has an account, so asking for a sign-in would not help: the message names
// the configuration, no request is counted and no service is made.
TEST(SongWorkspaceReview, ACloudSessionWithoutAConfigurationIsToldSo)
{
    WorkspaceFixture fixture;
    fixture.store(fixture.song());
    const auto cloud = std::make_shared<FakeCloudServices>();
    const auto model = testing::openWorkspace(fixture, SessionKind::cloud, std::nullopt, cloud);
    CloudAccountRequests requests(model.get());

    QCoro::waitFor(model->createLocalReviewLink(QUuid::createUuid(), 7, true));

    EXPECT_EQ(model->errorMessage(),
              QStringLiteral("Zazadu Vodoro cloud services have not been configured for this build."));
    EXPECT_EQ(requests.count, 0);
    EXPECT_EQ(cloud->servicesMade, 0);
}

// Each operation says whether it was done, so that a view moves on only after a success.
TEST(SongWorkspaceReview, EachOperationSaysWhetherItWasDone)
{
    WorkspaceFixture fixture;
    const SongVersion version = storedDemoVersion(fixture);
    const ReviewFeedback comment = storedComment(fixture, version.id);
    const auto cloud = std::make_shared<FakeCloudServices>();
    const auto model = testing::openWorkspace(fixture, SessionKind::cloud, testing::fakeCloudConfiguration(), cloud);

    struct Row {
        const char* name;
        std::function<QCoro::Task<bool>()> run;
    };
    // The order matters: revoking takes the first link of the model, which the row before it
    // creates. The lambdas read the list when they run, not when the table is built.
    const Row rows[] = {
        {"creating a link", [&] { return model->createLocalReviewLink(version.id, 7, false); }},
        {"revoking it", [&] { return model->revoke(model->reviewLinks().first()); }},
        {"resolving a comment", [&] { return model->resolve(comment); }},
    };
    // The accepted round must come first. Its link stays in the list after being revoked, so the
    // refused round still has one to pass to revoke(); the other way round the list would be empty
    // there.
    for (const bool refused : {false, true}) {
        cloud->failure = refused ? std::make_exception_ptr(StudioCloudError::malformedResponse()) : nullptr;
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (refused ? ", refused" : ""));
            // Cleared for each row, so that the message checked below belongs to this operation
            // alone.
            model->setErrorMessage(std::nullopt);
            EXPECT_EQ(QCoro::waitFor(row.run()), !refused);
            EXPECT_EQ(model->errorMessage().has_value(), refused);
        }
    }

    // Without a cloud account nothing is created, and no error is thrown to say so.
    const auto local = testing::openWorkspace(fixture, SessionKind::local, testing::fakeCloudConfiguration(), cloud);
    EXPECT_FALSE(QCoro::waitFor(local->createLocalReviewLink(version.id, 7, false)));
}

}  // namespace
}  // namespace zoduze

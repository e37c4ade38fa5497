/*
 * Checks what becomes of recordings that a crash left behind when the app model tries to rescue
 * them. A test loads a model from the fixture, puts audio and a journal into the incoming folder
 * and refreshes the model's list. It then saves the recording as a new idea or recovers it into
 * the idea or song that its context names. Results are read from the model's error message, the
 * incoming folder and the stored package. Success must clear the recording from folder and list,
 * while failure must leave audio and journal in place for another try.
 */
#include "AppModelIdeaTestSupport.h"
#include "Models/AppModel/StudioAppModel.h"

#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "common/StudioTestFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

using testing::StudioTestFixture;

// Compared word for word with the model's error message, so a change to the wording in the model
// has to be made here too.
const QString invalidNameSentence = QStringLiteral("This interrupted recording has an invalid file name.");
// Expected only when the workspace that failed to load gives no error message of its own.
const QString songUnavailableSentence = QStringLiteral(
    "The original Song is unavailable. Save this recording as a new Idea instead.");

// A recording left in "Incoming" with its journal, as a crash leaves one, listed by the model.
PendingRecording leftRecording(StudioAppModel& model, std::optional<RecordingContext> context,
                               const QString& name = QStringLiteral("Voice Sketch 2026-01-02 10.00.00.m4a"))
{
    // The audio goes to disk first, then the journal beside it, and the refresh comes last: the
    // model must see both files when it rebuilds its list, or the checks on that list would fail.
    const QString path = testing::writeSketch(TestAccess::audioStore(model)->incomingPath() + u'/' + name, 520);
    // The fixed time falls in November 2023 while the default file name says January 2026, so a
    // test that compares creation times can tell the journal's time from one taken out of the
    // name.
    const PendingRecording record{Text::newUuid(), context, QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC),
                                  name};
    PendingRecording::write(record, path);
    model.refreshRecoveryCandidates();
    return record;
}

// Builds the path from the record alone, so it still works after the file has been consumed.
QString incomingFile(StudioAppModel& model, const PendingRecording& record)
{
    return record.audioPath(TestAccess::audioStore(model)->incomingPath());
}

bool isListed(StudioAppModel& model, const PendingRecording& record)
{
    // Matches on the audio file name, not on the id. Two recordings left in one test therefore
    // need different names, as in the test with "Voice Sketch 1.m4a" and "Voice Sketch 2.m4a".
    for (const PendingRecording& listed : model.pendingRecordings()) {
        if (listed.audioFileName == record.audioFileName) return true;
    }
    return false;
}

// Gone from disk and from the published list: the one way a recording leaves "Incoming".
void expectConsumed(StudioAppModel& model, const PendingRecording& record)
{
    EXPECT_FALSE(QFileInfo::exists(incomingFile(model, record)));
    EXPECT_FALSE(QFileInfo::exists(record.sidecarPathIn(TestAccess::audioStore(model)->incomingPath())));
    EXPECT_FALSE(isListed(model, record));
}

// The counterpart for a failed attempt: audio, journal and list entry must all survive, since
// losing any one of them would stop the user from trying again.
void expectKept(StudioAppModel& model, const PendingRecording& record)
{
    EXPECT_TRUE(QFileInfo::exists(incomingFile(model, record)));
    EXPECT_TRUE(QFileInfo::exists(record.sidecarPathIn(TestAccess::audioStore(model)->incomingPath())));
    EXPECT_TRUE(isListed(model, record));
}

TEST(AppModelRecovery, WithoutAContextOnlySavingAsANewIdeaWorks)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const PendingRecording record = leftRecording(model, std::nullopt);
    ASSERT_TRUE(isListed(model, record));

    // With no context there is no destination to recover into. The call returns false without
    // setting an error message, and the recording stays.
    EXPECT_FALSE(model.pendingRecordingSourceIsAvailable(record));
    EXPECT_FALSE(StudioTestFixture::run(model.recoverPendingRecording(record)));
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    expectKept(model, record);

    ASSERT_TRUE(StudioTestFixture::run(model.savePendingRecordingAsIdea(record)))
        << model.errorMessage().value_or(QString()).toStdString();

    expectConsumed(model, record);
    // Stops the test here if the list is empty, because the next line indexes its first entry.
    ASSERT_EQ(model.ideas().size(), 1);
    const IdeaRecordV1 idea = TestAccess::ideaStore(model)->read(model.ideas()[0].id).result();
    // Neither title nor text is made up for the new idea, so the display title checked below has
    // to come from the audio.
    EXPECT_EQ(idea.title, std::nullopt);
    EXPECT_TRUE(idea.text.isEmpty());
    // The idea takes the time of the recording, not the time of the rescue.
    EXPECT_EQ(idea.createdAt, record.createdAt);
    EXPECT_EQ(idea.source, IdeaSource::quickCapture);
    ASSERT_EQ(idea.audioAssets.size(), 1);
    EXPECT_EQ(idea.audioAssets[0].source, IdeaAudioSource::recording);
    // The package keeps the file under a safe name, and the list shows that.
    EXPECT_TRUE(idea.displayTitle().startsWith(QStringLiteral("Voice Sketch 2026-01-02")))
        << idea.displayTitle().toStdString();
    EXPECT_TRUE(QFileInfo::exists(TestAccess::ideaStore(model)->audioPath(idea.audioAssets[0], idea.id)));
}

TEST(AppModelRecovery, RecoveringIntoAnIdeaAppendsAfterItsSketches)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const QString hum = testing::writeSketch(fixture.home.filePath(QStringLiteral("hum.wav")));
    // The idea starts with one sketch, so that the test can tell appending from replacing or
    // inserting in front.
    const IdeaRecordV1 stored = testing::storeIdea(model, testing::textIdea(QStringLiteral("Low tide")), {hum});
    StudioTestFixture::run(model.refreshLibrary());
    const PendingRecording record = leftRecording(model, RecordingContext::idea(stored.id));

    EXPECT_TRUE(model.pendingRecordingSourceIsAvailable(record));
    ASSERT_TRUE(StudioTestFixture::run(model.recoverPendingRecording(record)))
        << model.errorMessage().value_or(QString()).toStdString();

    expectConsumed(model, record);
    const IdeaRecordV1 idea = TestAccess::ideaStore(model)->read(stored.id).result();
    // One sketch from before plus the recovered one. The first must equal the stored asset in
    // full, which proves that recovery left it untouched and in its place.
    ASSERT_EQ(idea.audioAssets.size(), 2);
    EXPECT_EQ(idea.audioAssets[0], stored.audioAssets[0]);
    // Hashes the file inside the package, so the digest in the record must agree with the bytes
    // that were really stored.
    EXPECT_EQ(idea.audioAssets[1].sha256,
              AudioFileStore::sha256(TestAccess::ideaStore(model)->audioPath(idea.audioAssets[1], idea.id)));
    EXPECT_EQ(idea.audioAssets[1].source, IdeaAudioSource::recording);
}

TEST(AppModelRecovery, AGoneDestinationFailsAndKeepsTheRecording)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    // An idea that was deleted: the package store's own sentence.
    const IdeaRecordV1 deleted = testing::storeIdea(model, testing::textIdea(QStringLiteral("Low tide")), {});
    StudioTestFixture::run(model.deleteIdea(deleted));
    const PendingRecording forIdea = leftRecording(model, RecordingContext::idea(deleted.id),
                                                   QStringLiteral("Voice Sketch 1.m4a"));
    EXPECT_FALSE(model.pendingRecordingSourceIsAvailable(forIdea));
    EXPECT_FALSE(StudioTestFixture::run(model.recoverPendingRecording(forIdea)));
    EXPECT_TRUE(model.errorMessage());
    expectKept(model, forIdea);

    // A song whose package moved away: the workspace cannot load it.
    model.setErrorMessage(std::nullopt);
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    // The path is looked up before the move, while the package is still where the repository
    // expects it.
    const QString package = *TestAccess::repository(model)->projectPath(song.id).result();
    ASSERT_TRUE(QDir().rename(package, fixture.home.filePath(QStringLiteral("Moved.vtr"))));
    const PendingRecording forSong = leftRecording(model, RecordingContext::song(song.id),
                                                   QStringLiteral("Voice Sketch 2.m4a"));
    // Availability does not depend on the package being on disk: the song still counts as
    // available after the move, and the failure only shows once recovery tries to load it.
    EXPECT_TRUE(model.pendingRecordingSourceIsAvailable(forSong));
    EXPECT_FALSE(StudioTestFixture::run(model.recoverPendingRecording(forSong)));
    // The recovery's workspace went with it; a new one finds the same reason.
    const auto workspace = model.makeWorkspaceModel(song.id);
    // Loading runs in the background, so the workspace's error message can only be compared once
    // loading has ended.
    ASSERT_TRUE(fixture.waitFor([&] { return !workspace->isLoading(); }));
    EXPECT_EQ(model.errorMessage(), workspace->errorMessage().value_or(songUnavailableSentence));
    EXPECT_TRUE(model.errorMessage());
    expectKept(model, forSong);
}

TEST(AppModelRecovery, ASongRecordingBecomesATakeOfTheSharedWorkspaceAndThePackage)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    // Opened before the recovery and held throughout, so the checks below see whether the take
    // reaches a workspace that is already in use.
    const auto workspace = fixture.workspaceModel(song.id);
    // The end of loading is not enough, since a failed load ends too; the song must also be there.
    ASSERT_TRUE(fixture.waitFor([&] { return !workspace->isLoading() && workspace->song(); }));
    const PendingRecording record = leftRecording(model, RecordingContext::song(song.id));
    // Taken now because a successful recovery removes the incoming file, leaving nothing to hash
    // afterwards.
    const QString recordedDigest = AudioFileStore::sha256(incomingFile(model, record));

    ASSERT_TRUE(StudioTestFixture::run(model.recoverPendingRecording(record)))
        << model.errorMessage().value_or(QString()).toStdString();

    expectConsumed(model, record);
    ASSERT_EQ(workspace->takes().size(), 1);
    EXPECT_EQ(workspace->takes()[0].sha256, recordedDigest);
    EXPECT_EQ(workspace->takes()[0].source, TakeSource::recording);
    // Reads the project back from its package, which shows that the take was saved and does not
    // exist only in the open workspace.
    const ZoduzeProjectV1 project =
        TestAccess::projectStore(model)->read(*TestAccess::repository(model)->projectPath(song.id).result()).result();
    ASSERT_EQ(project.takes.size(), 1);
    EXPECT_EQ(project.takes[0].sha256, recordedDigest);
}

TEST(AppModelRecovery, AJournalNamingAnotherPlaceIsNeverFollowed)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    // A journal on disk that names "../x" stands in for the file it sits beside.
    const QString name = QStringLiteral("Voice Sketch 2026-01-02 10.00.00.m4a");
    const QString beside = testing::writeSketch(TestAccess::audioStore(model)->incomingPath() + u'/' + name, 520);
    // Written straight to the sidecar path of the real audio file, so that the journal's place and
    // the name inside it disagree. The listed entry must carry the name of the neighbouring file,
    // not "../x".
    testing::writeFile(
        PendingRecording::sidecarPath(beside),
        PendingRecording{Text::newUuid(), std::nullopt, QDateTime::currentDateTimeUtc(), QStringLiteral("../x")}
            .encoded());
    model.refreshRecoveryCandidates();
    ASSERT_EQ(model.pendingRecordings().size(), 1);
    EXPECT_EQ(model.pendingRecordings()[0].audioFileName, name);

    // A record made by hand is refused before anything is read or deleted.
    const QString outside = testing::writeSketch(TestAccess::audioStore(model)->rootPath() + QStringLiteral("/x"), 520);
    // Covers a path through the parent folder, the two special directory names, an empty name and
    // a path into a subfolder. None of them is a plain file name.
    for (const QString& bad :
         {QStringLiteral("../x"), QStringLiteral(".."), QStringLiteral("."), QString(), QStringLiteral("sub/x")}) {
        SCOPED_TRACE(bad.toStdString());
        const PendingRecording forged{Text::newUuid(), std::nullopt, QDateTime::currentDateTimeUtc(), bad};
        // Cleared before both calls, so that a sentence left over from the previous one cannot
        // make the comparison pass.
        model.setErrorMessage(std::nullopt);
        EXPECT_FALSE(StudioTestFixture::run(model.savePendingRecordingAsIdea(forged)));
        EXPECT_EQ(model.errorMessage(), invalidNameSentence);
        model.setErrorMessage(std::nullopt);
        EXPECT_FALSE(StudioTestFixture::run(model.recoverPendingRecording(forged)));
        EXPECT_EQ(model.errorMessage(), invalidNameSentence);
    }
    // After ten refused calls, two for each of the five names, the file outside the incoming
    // folder and the real recording both still exist, and no idea was created.
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo::exists(beside));
    EXPECT_TRUE(model.ideas().isEmpty());
}

}  // namespace
}  // namespace zoduze

/*
 * Follows an idea's files from capture through saveIdea into its package and its catalogue row.
 * Recordings and imports first wait in the "Incoming" folder; saveIdea receives a map from asset
 * id to waiting file, takes assets without an entry from the current package, writes the package,
 * then the row, and only then clears the waiting files. Tests break this chain at different
 * points, by a refused row, a failing write or a missing package, and compare disk, catalogue and
 * error message. The capture tests at the end drive the recorder itself.
 */
#include "AppModelIdeaTestSupport.h"
#include "Models/AppModel/StudioAppModel.h"

#include "Models/AppModel/StudioAppEnvironment.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "common/StudioTestFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace zoduze {
namespace {

using testing::StudioTestFixture;

QString incomingPath(StudioAppModel& model)
{
    return TestAccess::audioStore(model)->incomingPath();
}

// A recording left in "Incoming" with its journal, as the recorder leaves one it was asked to stop.
QString stagedRecording(StudioAppModel& model, const QUuid& ideaID, double frequency)
{
    // The frequency goes into both the name and the tone, so recordings made with different values
    // differ in name and in content.
    const QString path = testing::writeSketch(
        incomingPath(model) + QStringLiteral("/Voice Sketch %1.m4a").arg(frequency), frequency);
    // The journal ties the file to its idea and names it without its folder.
    PendingRecording::write(
        {Text::newUuid(), RecordingContext::idea(ideaID), testing::nowInMilliseconds(), QFileInfo(path).fileName()},
        path);
    return path;
}

TEST(AppModelIdeaCommit, ReSavingWithAnEmptyMapCopiesEveryFileFromTheCurrentPackage)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const QString sketch = testing::writeSketch(fixture.home.filePath(QStringLiteral("hum.wav")));
    const QString lyric = testing::writeFile(fixture.home.filePath(QStringLiteral("lyric.txt")), "harbour lights");
    IdeaRecordV1 stored = testing::storeIdea(model, testing::textIdea(QStringLiteral("first")), {sketch}, {lyric});

    stored.text = QStringLiteral("second");
    // Only the text changed, so the map names no file. Both the sketch and the lyric have to come
    // out of the package that this very save replaces.
    const auto written = StudioTestFixture::run(model.saveIdea(stored, {}));

    ASSERT_TRUE(written) << model.errorMessage().value_or(QString()).toStdString();
    const IdeaRecordV1 read = TestAccess::ideaStore(model)->read(stored.id).result();
    // The record returned by the save must equal what a fresh read finds, so callers can go on
    // with it without loading again.
    EXPECT_EQ(read, *written);
    EXPECT_EQ(read.text, u"second");
    ASSERT_EQ(read.audioAssets.size(), 1);
    EXPECT_EQ(read.audioAssets[0].sha256, stored.audioAssets[0].sha256);
    ASSERT_TRUE(read.sourceAssets && read.sourceAssets->size() == 1);
    // Compares bytes and not just the record, as a record can list a file whose contents were lost
    // in the copy.
    EXPECT_EQ(testing::contents(TestAccess::ideaStore(model)->sourcePath(read.sourceAssets->at(0), read.id)),
              "harbour lights");
    EXPECT_EQ(testing::indexedIdea(model, stored.id), *written);
    EXPECT_EQ(model.errorMessage(), std::nullopt);
}

TEST(AppModelIdeaCommit, AnAssetWithAStagedFileIsNeverLookedUpInThePackage)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const QString original = testing::writeSketch(fixture.home.filePath(QStringLiteral("hum.wav")));
    const IdeaRecordV1 stored = testing::storeIdea(model, testing::textIdea(QStringLiteral("hum")), {original});
    // The package lost the sketch; a fresh copy of the same bytes waits in "Incoming" for the same asset.
    ASSERT_TRUE(QFile::remove(TestAccess::ideaStore(model)->audioPath(stored.audioAssets[0], stored.id)));
    const QString staged = incomingPath(model) + QStringLiteral("/") + Text::uuidText(Text::newUuid())
        + QStringLiteral("-hum.wav");
    // QFile::copy does not create missing folders, so "Incoming" has to exist first.
    QDir().mkpath(incomingPath(model));
    ASSERT_TRUE(QFile::copy(original, staged));

    // The asset keeps its id and the map supplies the file. With the package's own copy deleted
    // above, a lookup there would fail the save.
    const auto written = StudioTestFixture::run(model.saveIdea(stored, {{stored.audioAssets[0].id, staged}}));

    ASSERT_TRUE(written) << model.errorMessage().value_or(QString()).toStdString();
    EXPECT_TRUE(QFile::exists(TestAccess::ideaStore(model)->audioPath(written->audioAssets[0], stored.id)));
    // Once committed, the waiting copy is removed; the package holds the file now.
    EXPECT_FALSE(QFile::exists(staged));
}

TEST(AppModelIdeaCommit, StagedFilesAndJournalsGoOnlyOnceTheIdeaIsIndexed)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    IdeaRecordV1 idea = testing::textIdea(QStringLiteral("two sketches"));
    // The idea is not stored yet. Its id alone is enough to tie the recording's journal to it.
    const QString recording = stagedRecording(model, idea.id, 440);
    const QString journal = PendingRecording::sidecarPath(recording);
    // Staging returns a pair, the inspected asset and the path of its waiting file, which later
    // fill the idea's list and the map.
    const auto imported = StudioTestFixture::run(
        model.stageImportedIdeaAudio(testing::writeSketch(fixture.home.filePath(QStringLiteral("hum.wav")), 550)));
    ASSERT_TRUE(imported);
    // Someone else's file in the same folder is not the commit's to delete.
    const QString unrelated = testing::writeSketch(incomingPath(model) + QStringLiteral("/Voice Sketch other.m4a"),
                                                   660);
    // value() throws when the inspection gave nothing, which ends the test before a half-filled
    // idea is saved.
    idea.audioAssets = {
        StudioTestFixture::run(model.inspectRecordedIdeaAudio(recording)).value(),
        imported->first,
    };
    const QHash<QUuid, QString> staged{{idea.audioAssets[0].id, recording}, {idea.audioAssets[1].id, imported->second}};

    // The package is written, but until the catalogue has the idea every staged file and journal stays.
    testing::refuseIdeaRowsBeyond(model, 0);
    EXPECT_FALSE(StudioTestFixture::run(model.saveIdea(idea, staged)));
    EXPECT_TRUE(model.errorMessage());
    // Clearing the files at this point would leave nothing in "Incoming" to retry with, and the
    // same idea and map are saved again below.
    for (const QString& path : {recording, journal, imported->second})
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();

    testing::acceptIdeaRowsAgain(model);
    // Without this the message of the refused attempt could still be there when the check below
    // expects none.
    model.setErrorMessage(std::nullopt);
    ASSERT_TRUE(StudioTestFixture::run(model.saveIdea(idea, staged)));

    // The import had no journal: its failed attempt is not reported.
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    for (const QString& path : {recording, journal, imported->second})
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFile::exists(unrelated));
    // The unrelated file has no journal, yet it is offered as recoverable: the list does not
    // depend on journals alone.
    EXPECT_EQ(model.recoverableRecordings(), QStringList{unrelated});
}

TEST(AppModelIdeaCommit, FailedCommitsLeaveThePackageTheRowAndTheStagedFiles)
{
    StudioTestFixture fixture;
    // The hook reads this flag by reference at each checkpoint, so the setup save goes through and
    // the rows of the table can switch the fault on afterwards.
    bool failWrites = false;
    // Set before loadedAppModel(), so that the model starts with the hook in its environment.
    fixture.adjustEnvironment = [&](StudioAppModel::Environment& environment) {
        environment.ideaWriteCheckpoint = [&](ZoduzeIdeaWriteCheckpoint point) {
            // Stops the write after the new package is staged and validated, with the old one
            // still expected in place. The text thrown here is the message the second row waits
            // for.
            if (failWrites && point == ZoduzeIdeaWriteCheckpoint::stagedAndValidated)
                throw std::runtime_error("The disk is full.");
        };
    };
    StudioAppModel& model = fixture.loadedAppModel();
    const IdeaRecordV1 stored = testing::storeIdea(model, testing::textIdea(QStringLiteral("before")), {});
    const auto staged = StudioTestFixture::run(
        model.stageImportedIdeaAudio(testing::writeSketch(fixture.home.filePath(QStringLiteral("hum.wav")))));
    ASSERT_TRUE(staged);

    struct Row {
        const char* name;
        QString text;
        bool withSketch;
        bool failWrite;
        QString message;
    };
    const Row rows[] = {
        // No text, audio or chords: refused before anything is written, though the map names a file.
        {"empty", QString(), false, false, QStringLiteral("Add text, audio, or chords before saving this Idea.")},
        {"package write fails", QStringLiteral("after"), true, true, QStringLiteral("The disk is full.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        failWrites = row.failWrite;
        model.setErrorMessage(std::nullopt);
        IdeaRecordV1 changed = stored;
        changed.text = row.text;
        // The stored idea has no sketches, so the first row, with its empty text, leaves nothing
        // worth saving. The second row adds the staged sketch and fails only in the write.
        if (row.withSketch) changed.audioAssets = {staged->first};

        // Both rows pass the map entry, though in the first the idea does not list that asset. The
        // file must outlive both failures, because the rows share it.
        EXPECT_FALSE(StudioTestFixture::run(model.saveIdea(changed, {{staged->first.id, staged->second}})));

        EXPECT_EQ(model.errorMessage(), row.message);
        EXPECT_EQ(TestAccess::ideaStore(model)->read(stored.id).result(), stored);
        EXPECT_EQ(testing::indexedIdea(model, stored.id), stored);
        EXPECT_TRUE(QFile::exists(staged->second));
    }
}

TEST(AppModelIdeaCommit, StagingAnImportThatIsNotAudioFailsCleanly)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const QString notAudio = testing::writeFile(fixture.home.filePath(QStringLiteral("notes.wav")), "not audio at all");

    // Two ways to fail: a file that exists but holds plain text under an audio name, and a path
    // with no file at all.
    for (const QString& path : {notAudio, fixture.home.filePath(QStringLiteral("missing.wav"))}) {
        SCOPED_TRACE(path.toStdString());
        model.setErrorMessage(std::nullopt);
        EXPECT_FALSE(StudioTestFixture::run(model.stageImportedIdeaAudio(path)));
        EXPECT_TRUE(model.errorMessage() && !model.errorMessage()->isEmpty());
        // Hidden entries count too, so a partial copy under a dotted name would be found.
        EXPECT_TRUE(QDir(incomingPath(model)).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
    // The user's own file is left where it was; only what staging made may be cleaned up.
    EXPECT_TRUE(QFile::exists(notAudio));
}

TEST(AppModelIdeaCommit, LoadingReindexesThePackageAndAMissingOneKeepsTheRow)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const IdeaRecordV1 stored = testing::storeIdea(model, testing::textIdea(QStringLiteral("kept")), {});
    IdeaRecordV1 behind = stored;
    behind.text = QStringLiteral("an older row");
    // Goes straight to the repository and leaves the package untouched, so the row now differs
    // from the disk. The wait makes sure that the old text is in place before the idea is loaded.
    TestAccess::repository(model)->saveIdea(behind).waitForFinished();

    // The package wins over the row: loading returns its text and writes it back to the catalogue.
    EXPECT_EQ(StudioTestFixture::run(model.loadIdea(stored.id)), stored);
    EXPECT_EQ(testing::indexedIdea(model, stored.id), stored);

    ASSERT_TRUE(QDir(TestAccess::ideaStore(model)->packagePath(stored.id)).removeRecursively());
    QString expected;
    // The store's own words are captured by asking it directly, so the test compares messages
    // without fixing their wording.
    try {
        TestAccess::ideaStore(model)->read(stored.id).waitForFinished();
    } catch (const StudioError& error) {
        expected = error.message();
    }
    // Fails here if the read did not throw; otherwise an empty text would be compared below.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(StudioTestFixture::run(model.loadIdea(stored.id)), std::nullopt);
    EXPECT_EQ(model.errorMessage(), expected);
    // A package that cannot be read does not cost the idea its place in the catalogue.
    EXPECT_EQ(testing::indexedIdea(model, stored.id), stored);
}

// A capture sheet stops the recording of its own idea only: another idea's goes on, and a second stop finds none.
TEST(AppModelIdeaCapture, OnlyTheIdeaBeingRecordedStopsItsRecording)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    // No idea with this id is stored; a recording can start before its idea is first saved.
    const QUuid recorded = Text::newUuid();
    ASSERT_TRUE(model.startIdeaRecording(recorded));

    EXPECT_EQ(model.stopIdeaRecording(Text::newUuid()), std::nullopt);
    EXPECT_TRUE(model.isRecording());
    EXPECT_EQ(model.recordingContextID(), recorded);

    const std::optional<QString> path = model.stopIdeaRecording(recorded);
    ASSERT_TRUE(path);
    EXPECT_TRUE(QFile::exists(*path));
    // The left side is the folder of the file, the right side the path of "Incoming" itself, both
    // made absolute so that they compare as text.
    EXPECT_EQ(QFileInfo(*path).absolutePath(), QFileInfo(incomingPath(model)).absoluteFilePath());
    EXPECT_FALSE(model.isRecording());
    EXPECT_EQ(model.stopIdeaRecording(recorded), std::nullopt);
}

// The road of one captured idea: a voice sketch recorded for the idea and an imported file, committed
// together, leave the idea on disk and in the library and nothing in "Incoming".
TEST(AppModelIdeaCapture, ARecordedAndAnImportedSketchReachTheIdeaAndLeaveNothingBehind)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    IdeaRecordV1 idea = testing::textIdea(QStringLiteral("a line for the bridge"), QStringLiteral("Bridge"));

    TestAccess::recorder(model).start(incomingPath(model), RecordingContext::idea(idea.id));
    ASSERT_TRUE(TestAccess::recorder(model).isRecording());
    // Half a second of a tone, in blocks of 10 ms as a device hands them over.
    const int rate = fixture.microphone.format.sampleRate;
    const testing::SampleFunction tone = testing::sine(440, rate);
    // A hundredth of a second of single-channel samples. At 48000 Hz, for example, a block holds
    // 480 frames and the loop below sends 50 of them, 24000 frames in all.
    std::vector<float> block(size_t(rate / 100));
    for (int64_t frame = 0; frame < rate / 2; frame += int64_t(block.size())) {
        // The tone is asked for the absolute frame, so the wave runs on across block borders
        // instead of starting again in each.
        for (size_t i = 0; i < block.size(); ++i) block[i] = tone(frame + int64_t(i), 0);
        fixture.microphone.events.samples(block.data(), int64_t(block.size()));
    }
    const std::optional<QString> recording = TestAccess::recorder(model).stop();
    ASSERT_TRUE(recording);
    ASSERT_TRUE(QFile::exists(PendingRecording::sidecarPath(*recording)));

    const auto recorded = StudioTestFixture::run(model.inspectRecordedIdeaAudio(*recording));
    const auto imported = StudioTestFixture::run(
        model.stageImportedIdeaAudio(testing::writeSketch(fixture.home.filePath(QStringLiteral("piano.wav")), 330)));
    ASSERT_TRUE(recorded && imported) << model.errorMessage().value_or(QString()).toStdString();
    EXPECT_EQ(recorded->source, IdeaAudioSource::recording);
    EXPECT_EQ(imported->first.source, IdeaAudioSource::imported);
    // The order matters: the checks after the save compare the hashes by index, the recording
    // first.
    idea.audioAssets = {*recorded, imported->first};

    const auto written = StudioTestFixture::run(
        model.saveIdea(idea, {{recorded->id, *recording}, {imported->first.id, imported->second}}));

    ASSERT_TRUE(written) << model.errorMessage().value_or(QString()).toStdString();
    const IdeaRecordV1 read = TestAccess::ideaStore(model)->read(idea.id).result();
    ASSERT_EQ(read.audioAssets.size(), 2);
    EXPECT_EQ(read.audioAssets[0].sha256, recorded->sha256);
    EXPECT_EQ(read.audioAssets[1].sha256, imported->first.sha256);
    for (const IdeaAudioAsset& asset : read.audioAssets)
        EXPECT_TRUE(QFile::exists(TestAccess::ideaStore(model)->audioPath(asset, idea.id)));
    EXPECT_EQ(testing::indexedIdea(model, idea.id), read);
    ASSERT_EQ(model.ideas().size(), 1);
    EXPECT_EQ(model.ideas()[0].id, idea.id);
    // The folder, the recoverable recordings and the pending journals are checked separately,
    // since a leftover could show in one and not in the others.
    EXPECT_TRUE(QDir(incomingPath(model)).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_TRUE(model.recoverableRecordings().isEmpty());
    EXPECT_TRUE(model.pendingRecordings().isEmpty());
    EXPECT_EQ(model.errorMessage(), std::nullopt);
}

}  // namespace
}  // namespace zoduze

/*
 * Attaches stored ideas to songs through the app model and checks both ends of the link. An idea's
 * text or chords become a section of the song, its sketches become takes, and song and idea each
 * record the other. Results are read back from the song package, the repository, the audio store
 * and the idea store instead of being taken from the call's return value. A refused or failed
 * attach must leave the song and the idea as they were.
 */
#include "AppModelIdeaTestSupport.h"
#include "Models/AppModel/StudioAppModel.h"

#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "common/StudioTestFixture.h"

#include <QDir>
#include <QFile>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

using testing::StudioTestFixture;

// Gives each token an id of its own, so the same symbol can appear twice in a sequence; the last
// field stays empty.
IdeaChordToken chord(const QString& symbol)
{
    return IdeaChordToken{Text::newUuid(), symbol, std::nullopt};
}

// Reads the package from disk through the path the repository knows, so it sees what was really
// saved. The song must have a project file, since the path is dereferenced unchecked.
ZoduzeProjectV1 packageOf(StudioAppModel& model, const QUuid& songID)
{
    return TestAccess::projectStore(model)->read(*TestAccess::repository(model)->projectPath(songID).result()).result();
}

// The song's sections that came from an idea.
QList<SongSection> importedSections(const SongRecord& song)
{
    QList<SongSection> result;
    for (const SongSection& section : song.document.sections()) {
        // Sections are recognised by their label alone, so a change to this prefix in the model
        // would make them look missing here.
        if (section.label.startsWith(QStringLiteral("Imported Idea — "))) result.append(section);
    }
    return result;
}

// Takes the words of each line without their chords; the chords are compared separately.
QStringList lyricLines(const SongSection& section)
{
    QStringList result;
    for (const SongLine& line : section.lines) result.append(line.plainText());
    return result;
}

// Text that is not blank decides the section, and the idea's chord sequence is then ignored. Blank
// text falls back to the chords, and with neither there is no section, though the idea is still
// attached.
TEST(AppModelAttachIdea, TheSectionComesFromTheTextElseTheChordsElseThereIsNone)
{
    struct Case {
        const char* name;
        QString text;
        QList<QString> chords;
        int sketches;
        QStringList lines;  // empty: no section
        // The chords expected in the section, in reading order. In the first case the list is
        // empty although the idea has a C, because its text wins.
        QList<QString> lineChords;
    };
    const QList<Case> cases{
        {"text wins over chords, CR LF is one break",
         QStringLiteral("Harbour lights\r\nCarry me\r\n\r\nHome"),
         {QStringLiteral("C")},
         0,
         {QStringLiteral("Harbour lights"), QStringLiteral("Carry me"), QString(), QStringLiteral("Home")},
         {}},
        {"inline chords of the text become segment chords",
         QStringLiteral("[Am]Low tide"),
         {},
         0,
         {QStringLiteral("Low tide")},
         {QStringLiteral("Am")}},
        {"only chords give one line carrying them",
         QStringLiteral(" \n\t"),
         {QStringLiteral("C"), QStringLiteral("G")},
         0,
         {QStringLiteral("  ")},
         {QStringLiteral("C"), QStringLiteral("G")}},
        {"blank text, no chords, sketches: no section", QStringLiteral("  \r\n "), {}, 1, {}, {}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case gets a library of its own, so the block counts and references of one cannot
        // affect the next.
        StudioTestFixture fixture;
        StudioAppModel& model = fixture.loadedAppModel();
        const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
        IdeaRecordV1 idea = testing::textIdea(testCase.text, QStringLiteral("Tide"));
        for (const QString& symbol : testCase.chords) idea.chordSequence.append(chord(symbol));
        const IdeaRecordV1 stored = testing::storeIdea(model, idea,
                                                       testing::writeSketches(fixture.home.path(), testCase.sketches));

        ASSERT_TRUE(StudioTestFixture::run(model.attachIdea(stored, SongListingRow::of(song))))
            << model.errorMessage().value_or(QString()).toStdString();

        const SongRecord attached = packageOf(model, song.id).song;
        // The song grows by exactly one block, or by none, so existing blocks are neither replaced
        // nor split.
        EXPECT_EQ(attached.document.blocks.size(), song.document.blocks.size() + (testCase.lines.isEmpty() ? 0 : 1));
        const QList<SongSection> sections = importedSections(attached);
        ASSERT_TRUE(attached.attachedIdeas && attached.attachedIdeas->size() == 1);
        // includedText says whether a section was made, not whether the idea had words: it is also
        // true for the case with chords alone.
        EXPECT_EQ(attached.attachedIdeas->at(0).includedText, !testCase.lines.isEmpty());
        if (testCase.lines.isEmpty()) {
            EXPECT_TRUE(sections.isEmpty());
            // The checks that follow look into the section, which this case does not have.
            continue;
        }
        ASSERT_EQ(sections.size(), 1);
        // The new section goes at the end of the song and carries the idea's title.
        EXPECT_EQ(attached.document.blocks.last().section()->label, QStringLiteral("Imported Idea — Tide"));
        EXPECT_EQ(sections[0].sectionType, SongSectionType::custom);
        // Joined with bars, an empty line shows up as two bars in a row: "Harbour lights|Carry
        // me||Home". Trimming both sides reduces the blank line that carries only chords to an
        // empty string, so its number of spaces does not matter.
        EXPECT_EQ(lyricLines(sections[0]).join(u'|').trimmed(), testCase.lines.join(u'|').trimmed());
        QList<QString> chords;
        for (const SongLine& line : sections[0].lines) {
            for (const SongSegment& segment : line.segments) {
                // Segments without a chord are skipped, so plain text yields an empty list.
                if (segment.chord) chords.append(*segment.chord);
            }
        }
        EXPECT_EQ(chords, testCase.lineChords);
    }
}

// Attaches one idea to two songs, and to the first of them twice. Each song must end up with one
// section, one reference and two takes, and the idea must name both songs.
TEST(AppModelAttachIdea, SketchesBecomeTakesAndBothSidesRecordTheLinkOncePerSong)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    SongRecord first = testing::StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    // The tag has to be set before the package is written, so this song is built by hand instead
    // of with addSong.
    first.tags = {QStringLiteral("demo")};
    fixture.writeSongPackage(first);
    const SongRecord second = fixture.addSong(QStringLiteral("Lighthouse"));
    IdeaRecordV1 idea = testing::textIdea(QStringLiteral("Low tide"), QStringLiteral("Tide"));
    // "demo" is already on the first song, so the merge has to give "demo", "draft" and not repeat
    // it.
    idea.tags = {QStringLiteral("demo"), QStringLiteral("draft")};
    // A fixed time in the past, so that a reference stamped with the time of attaching would not
    // match.
    idea.createdAt = QDateTime::fromMSecsSinceEpoch(1600000000000, Qt::UTC);
    const IdeaRecordV1 stored = testing::storeIdea(model, idea, testing::writeSketches(fixture.home.path(), 2));

    ASSERT_TRUE(StudioTestFixture::run(model.attachIdea(stored, SongListingRow::of(first))));
    // Taken before the repeat, as the state that the second attach must leave unchanged.
    const ZoduzeProjectV1 once = packageOf(model, first.id);
    // The record passed here is still the one from before the first attach. The repeat therefore
    // has to be noticed without help from the caller's copy.
    ASSERT_TRUE(StudioTestFixture::run(model.attachIdea(stored, SongListingRow::of(first))));
    ASSERT_TRUE(StudioTestFixture::run(model.attachIdea(stored, SongListingRow::of(second))));

    EXPECT_EQ(model.errorMessage(), std::nullopt);
    // A second attach to the same song changes nothing.
    EXPECT_EQ(packageOf(model, first.id), once);
    EXPECT_EQ(once.song.tags, (QStringList{QStringLiteral("demo"), QStringLiteral("draft")}));
    for (const SongRecord& song : {first, second}) {
        const ZoduzeProjectV1 project = packageOf(model, song.id);
        ASSERT_EQ(project.takes.size(), 2);
        ASSERT_TRUE(project.song.attachedIdeas && project.song.attachedIdeas->size() == 1);
        const SongIdeaReference& reference = project.song.attachedIdeas->at(0);
        EXPECT_EQ(reference.ideaID, stored.id);
        EXPECT_EQ(reference.ideaCreatedAt, stored.createdAt);
        // The reference lists the sketches in the idea's own order, unlike the takes in the
        // package.
        EXPECT_EQ(reference.includedAudioAssetIDs, (QList<QUuid>{stored.audioAssets[0].id, stored.audioAssets[1].id}));
        EXPECT_EQ(importedSections(project.song).size(), 1);
        // Takes are recorded in the repository as well as in the package, and each one there must
        // lead to an audio file that exists.
        const QList<SongTake> catalogued = TestAccess::repository(model)->takes(song.id).result();
        ASSERT_EQ(catalogued.size(), 2);
        for (const SongTake& take : catalogued)
            EXPECT_TRUE(QFileInfo::exists(TestAccess::audioStore(model)->localPath(take).result()));
        // The package keeps its takes in an order of its own; each is matched to its sketch by content.
        QHash<QString, IdeaAudioAsset> sketches;
        for (const IdeaAudioAsset& sketch : stored.audioAssets) sketches.insert(sketch.sha256, sketch);
        for (const SongTake& take : project.takes) {
            ASSERT_TRUE(sketches.contains(take.sha256));
            // take() removes the entry from the map, so a second take with the same content would
            // fail the check above instead of matching the same sketch twice.
            const IdeaAudioAsset sketch = sketches.take(take.sha256);
            EXPECT_EQ(take.label, QStringLiteral("Tide"));
            EXPECT_EQ(take.source, TakeSource::imported);
            EXPECT_EQ(take.createdAt, sketch.createdAt);
            EXPECT_EQ(take.sampleRate, sketch.sampleRate);
            EXPECT_EQ(take.channelCount, sketch.channelCount);
        }
    }
    const IdeaRecordV1 linked = TestAccess::ideaStore(model)->read(stored.id).result();
    ASSERT_TRUE(linked.attachedSongIDs);
    // Compared as sets, because the order in which the idea lists its songs does not matter here.
    EXPECT_EQ(QSet<QUuid>(linked.attachedSongIDs->begin(), linked.attachedSongIDs->end()),
              (QSet<QUuid>{first.id, second.id}));
}

// A song that is saved in the repository but has no project package cannot take an idea. The
// message then shows the title where a path would stand.
TEST(AppModelAttachIdea, ALegacyDraftIsRefusedWithItsTitleAsThePath)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const SongRecord draft = StudioTestFixture::makeSong(QStringLiteral(" Old Draft "));
    // The attach must find the draft already saved, so the test waits for the write to finish.
    TestAccess::repository(model)->saveSong(draft, false).waitForFinished();
    const IdeaRecordV1 stored = testing::storeIdea(model, testing::textIdea(QStringLiteral("Low tide")), {});

    EXPECT_FALSE(StudioTestFixture::run(model.attachIdea(stored, SongListingRow::of(draft))));

    // The title keeps its outer spaces, which explains the double space before "Old" and the space
    // before the full stop.
    EXPECT_EQ(model.errorMessage(),
              QStringLiteral("The project file is unavailable at  Old Draft . Reopen or locate the .vtr project from "
                             "the library. Older .zoduze projects remain supported."));
    // The idea must not have gained a link to a song that refused it.
    EXPECT_EQ(TestAccess::ideaStore(model)->read(stored.id).result(), stored);
}

// Takes are imported one after another, so a failure at a later sketch leaves earlier ones to be
// taken back. Package, repository, audio folder and idea are each checked for leftovers.
TEST(AppModelAttachIdea, ASketchThatFailsToImportRemovesTheTakesImportedBeforeItAndWritesNothing)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    const ZoduzeProjectV1 before = packageOf(model, song.id);
    // Index 1 spoils the second sketch, so the first can be imported before the failure and there
    // is something to undo.
    const IdeaRecordV1 stored = testing::spoilSketch(model,
                                                     testing::storeIdea(model,
                                                                        testing::textIdea(QStringLiteral("Low tide")),
                                                                        testing::writeSketches(fixture.home.path(), 2)),
                                                     1, fixture.home.filePath(QStringLiteral("spoiled.wav")));

    EXPECT_FALSE(StudioTestFixture::run(model.attachIdea(stored, SongListingRow::of(song))));

    EXPECT_TRUE(model.errorMessage());
    EXPECT_EQ(packageOf(model, song.id), before);
    EXPECT_TRUE(TestAccess::repository(model)->takes(song.id).result().isEmpty());
    // The first sketch's copy is gone from the song's folder of the audio store again.
    const QDir songFolder(TestAccess::audioStore(model)->rootPath() + u'/' + Text::uuidText(song.id));
    // QDir also returns an empty list for a folder that does not exist, so it makes no difference
    // whether the empty folder itself stays.
    EXPECT_TRUE(songFolder.entryList(QDir::Files).isEmpty());
    EXPECT_EQ(TestAccess::ideaStore(model)->read(stored.id).result(), stored);
}

// Attaching to a song that is open in a window must not lose what was typed there. The pending
// edit and the new section have to end up together in the package, the window and the repository.
TEST(AppModelAttachIdea, AnOpenSongKeepsItsUnsavedEditAndShowsTheSection)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const SongRecord listed = fixture.addSong(QStringLiteral("Harbour"));
    const auto workspace = fixture.workspaceModel(listed.id);
    // The song is loaded in the background, and its document is dereferenced right after this.
    ASSERT_TRUE(fixture.waitFor([&] { return !workspace->isLoading() && workspace->song(); }));
    ZoduzeSongDocumentV1 edited = workspace->song()->document;
    edited.blocks[0].section()->lines[0].segments[0].lyric = QStringLiteral("Unsaved line");
    workspace->updateDocument(edited);
    // Makes sure the edit is still pending when the attach begins; had it been saved already, the
    // test would not cover the conflict.
    ASSERT_EQ(workspace->saveState().kind, LocalSaveState::Kind::unsaved);
    const IdeaRecordV1 stored = testing::storeIdea(
        model, testing::textIdea(QStringLiteral("Low tide"), QStringLiteral("Tide")),
        testing::writeSketches(fixture.home.path(), 1));

    ASSERT_TRUE(StudioTestFixture::run(model.attachIdea(stored, SongListingRow::of(listed))));
    // Long enough for any save the window still had pending.
    QTest::qWait(300);

    const ZoduzeProjectV1 project = packageOf(model, listed.id);
    // The first block on disk carries "Unsaved line", so the edit was saved along with the section
    // and not overwritten by the older stored song.
    EXPECT_EQ(project.song.document.blocks[0], edited.blocks[0]);
    EXPECT_EQ(importedSections(project.song).size(), 1);
    EXPECT_EQ(project.takes.size(), 1);
    ASSERT_TRUE(workspace->song());
    // The window must show the very document that is on disk, or its next save could drop the
    // imported section.
    EXPECT_EQ(workspace->song()->document, project.song.document);
    EXPECT_EQ(workspace->takes().size(), 1);
    EXPECT_EQ(*TestAccess::repository(model)->song(listed.id).result(), project.song);
}

}  // namespace
}  // namespace zoduze

/*
 * Runs the library's operations on whole ideas: duplicating, archiving, attaching, importing,
 * deleting and revealing. The idea's package on disk is what counts; the catalogue rows and the
 * model's list follow it, and the tests make the two disagree, by writing through the package
 * store directly or by removing folders, to see which one an operation works from. A second
 * package store in a temporary folder stands for another machine or the sender of an idea.
 * Failures are expected to leave an error message and no new package.
 */
#include "AppModelIdeaTestSupport.h"
#include "Models/AppModel/StudioAppModel.h"

#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "common/StudioTestFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

using testing::StudioTestFixture;

TEST(AppModelIdeaLibrary, DuplicatesAreFreshIdeasWithCopiedFiles)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    IdeaRecordV1 idea = testing::textIdea(QStringLiteral("bridge"), QStringLiteral("Harbour"));
    const QDateTime then = idea.createdAt.addDays(-3);
    idea.chordSequence = {{Text::newUuid(), QStringLiteral("Am"), 2.0}};
    idea.tags = {QStringLiteral("sea")};
    // From here to attachedSongIDs the fields belong to the original's own history. They are
    // filled so that the copy can be seen to drop them, while text, tags and chords are kept.
    idea.archivedAt = then;
    idea.convertedSongID = Text::newUuid();
    idea.convertedAt = then;
    idea.attachedSongIDs = QList{Text::newUuid()};
    const IdeaRecordV1 original = testing::storeIdea(
        model, idea, {testing::writeSketch(fixture.home.filePath(QStringLiteral("hum.wav")))},
        {testing::writeFile(fixture.home.filePath(QStringLiteral("lyric.txt")), "harbour lights")});

    const auto copy = StudioTestFixture::run(model.duplicateIdea(original));

    ASSERT_TRUE(copy) << model.errorMessage().value_or(QString()).toStdString();
    EXPECT_NE(copy->id, original.id);
    EXPECT_EQ(copy->title, u"Harbour Copy");
    EXPECT_EQ(copy->modifiedAt, copy->createdAt);
    // The comparison is strict, so the second of slack lets both times fall on the same instant.
    EXPECT_GT(copy->createdAt, original.modifiedAt.addSecs(-1));
    EXPECT_FALSE(copy->archivedAt || copy->convertedSongID || copy->convertedAt || copy->attachedSongIDs);
    EXPECT_EQ(copy->text, original.text);
    EXPECT_EQ(copy->tags, original.tags);
    ASSERT_EQ(copy->chordSequence.size(), 1);
    // Chords and files get ids of their own in the copy; symbol, beats and contents stay equal.
    EXPECT_NE(copy->chordSequence[0].id, original.chordSequence[0].id);
    EXPECT_EQ(copy->chordSequence[0].symbol, u"Am");
    EXPECT_EQ(copy->chordSequence[0].beats, 2.0);
    ASSERT_EQ(copy->audioAssets.size(), 1);
    ASSERT_TRUE(copy->sourceAssets && copy->sourceAssets->size() == 1);
    EXPECT_NE(copy->audioAssets[0].id, original.audioAssets[0].id);
    EXPECT_NE(copy->sourceAssets->at(0).id, original.sourceAssets->at(0).id);
    // Each path is built from the asset and the idea it belongs to, so this compares two separate
    // files and not one file with itself.
    EXPECT_EQ(testing::contents(TestAccess::ideaStore(model)->audioPath(copy->audioAssets[0], copy->id)),
              testing::contents(TestAccess::ideaStore(model)->audioPath(original.audioAssets[0], original.id)));
    EXPECT_EQ(testing::contents(TestAccess::ideaStore(model)->sourcePath(copy->sourceAssets->at(0), copy->id)),
              "harbour lights");
    EXPECT_EQ(TestAccess::ideaStore(model)->read(copy->id).result(), *copy);
    EXPECT_EQ(testing::indexedIdea(model, copy->id), *copy);
    // The original stays as it was.
    EXPECT_EQ(TestAccess::ideaStore(model)->read(original.id).result(), original);

    // The suffix is simply added again; a title that already ends in "Copy" gets no special
    // treatment.
    const auto second = StudioTestFixture::run(model.duplicateIdea(*copy));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->title, u"Harbour Copy Copy");
}

TEST(AppModelIdeaLibrary, DuplicatingAnIdeaThatLostAFileWritesNothing)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const IdeaRecordV1 original = testing::storeIdea(
        model, testing::textIdea(QStringLiteral("hum")),
        {testing::writeSketch(fixture.home.filePath(QStringLiteral("a.wav")), 440),
         testing::writeSketch(fixture.home.filePath(QStringLiteral("b.wav")), 550)});
    // The first sketch is still there, so a duplicate that copied files one by one could get
    // halfway before it notices the loss.
    ASSERT_TRUE(QFile::remove(TestAccess::ideaStore(model)->audioPath(original.audioAssets[1], original.id)));

    EXPECT_EQ(StudioTestFixture::run(model.duplicateIdea(original)), std::nullopt);

    ASSERT_TRUE(model.errorMessage());
    // Only the start of the message is compared.
    EXPECT_TRUE(model.errorMessage()->startsWith(u"The original audio for Idea asset"))
        << model.errorMessage()->toStdString();
    // One package and one row, both the original's: no half-made copy stays on disk or in the
    // catalogue.
    EXPECT_EQ(testing::ideaPackages(model).size(), 1);
    EXPECT_EQ(testing::indexedIdeas(model).size(), 1);
}

// Another machine's copy of an idea's package lands in its place after this machine captured it; archiving the idea,
// or attaching it to a song, writes the package again: neither side's words are dropped, after a restart either.
TEST(AppModelIdeaLibrary, ArchivingOrAttachingOverACopyThatLandedKeepsBothSidesWords)
{
    // Both operations rewrite the package, so each is run against the same situation with a
    // fixture of its own.
    for (const bool attaches : {false, true}) {
        SCOPED_TRACE(attaches ? "attach" : "archive");
        StudioTestFixture fixture;
        StudioAppModel& model = fixture.loadedAppModel();
        const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
        const std::optional<IdeaRecordV1> captured = StudioTestFixture::run(
            model.saveIdea(testing::textIdea(QStringLiteral("local words")), {}));
        ASSERT_TRUE(captured);

        // The other machine's copy of the package, with its own words, is put in its place by a folder sync.
        IdeaRecordV1 theirs = *captured;
        theirs.text = QStringLiteral("their words");
        QTemporaryDir elsewhere;
        ZoduzeIdeaPackageStore otherMachine(elsewhere.path());
        otherMachine.write(theirs, {}).waitForFinished();
        const QString place = TestAccess::ideaStore(model)->packagePath(captured->id);
        // The local package has to go first, since a rename does not replace a folder that has
        // content. The rename also needs the temporary folder and the home on one file system.
        ASSERT_TRUE(QDir(place).removeRecursively());
        ASSERT_TRUE(QDir().rename(otherMachine.packagePath(theirs.id), place));

        // The caller still holds the local words while the disk holds the other machine's. Writing
        // either one over the other would lose a side.
        if (attaches) {
            ASSERT_TRUE(StudioTestFixture::run(model.attachIdea(*captured, SongListingRow::of(song))));
        } else {
            ASSERT_TRUE(StudioTestFixture::run(model.archiveIdea(*captured)));
        }
        // The model is replaced here, so the code below asks the fixture for the current one
        // instead of using the reference taken above.
        fixture.restartAppModel();

        QStringList texts;
        for (const IdeaRecordV1& idea : TestAccess::ideaStore(fixture.appModel())->allIdeas().result().ideas)
            texts.append(idea.text);
        // Sorted because the order in which the store lists the two ideas is not under test.
        texts.sort();
        EXPECT_EQ(texts, QStringList({"local words", "their words"}));
    }
}

TEST(AppModelIdeaLibrary, ArchivingTogglesOnThePackagesOwnRecord)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const IdeaRecordV1 stale = testing::storeIdea(
        model, testing::textIdea(QStringLiteral("hum")),
        {testing::writeSketch(fixture.home.filePath(QStringLiteral("a.wav")), 440)});
    // A later commit wrote the package with a second sketch, but its index write failed: the caller's record
    // and the catalogue row are behind the package.
    IdeaRecordV1 newer = TestAccess::ideaStore(model)->read(stale.id).result();
    const QString second = testing::writeSketch(fixture.home.filePath(QStringLiteral("b.wav")), 550);
    newer.audioAssets.append(
        TestAccess::audioStore(model)->inspectIdeaAudio(second, IdeaAudioSource::recording, newer.createdAt).result());
    // Written through the store and not the model, so the catalogue does not hear of it. The first
    // sketch is read from the very package being replaced, the second from the file made above.
    newer = TestAccess::ideaStore(model)
                ->write(
                    newer,
                    {{newer.audioAssets[0].id, TestAccess::ideaStore(model)->audioPath(newer.audioAssets[0], newer.id)},
                     {newer.audioAssets[1].id, second}})
                .result();

    QDateTime previous = newer.modifiedAt;
    // The same stale record is passed both times, and its archivedAt is empty. A toggle that went
    // by it would archive twice; only one that reads the package archives on the first pass and
    // restores on the second.
    for (const bool archived : {true, false}) {
        SCOPED_TRACE(archived);
        // Times are kept in milliseconds and the check below is strict, so two writes within one
        // millisecond would look like no change.
        QThread::msleep(2);
        StudioTestFixture::run(model.archiveIdea(stale));

        const IdeaRecordV1 read = TestAccess::ideaStore(model)->read(stale.id).result();
        EXPECT_EQ(read.archivedAt.has_value(), archived);
        EXPECT_GT(read.modifiedAt, previous);
        previous = read.modifiedAt;
        // The stale record knows one sketch. Finding two shows that the package's list was kept
        // and not overwritten by the caller's.
        EXPECT_EQ(read.audioAssets.size(), 2);
        for (const IdeaAudioAsset& asset : read.audioAssets)
            EXPECT_TRUE(QFile::exists(TestAccess::ideaStore(model)->audioPath(asset, stale.id)));
        // The row is brought level with the package, second sketch included, though archiving was
        // all that was asked.
        EXPECT_EQ(testing::indexedIdea(model, stale.id), read);
    }
    EXPECT_EQ(model.errorMessage(), std::nullopt);

    // Without a readable package nothing is written; the package store says why.
    ASSERT_TRUE(QDir(TestAccess::ideaStore(model)->packagePath(stale.id)).removeRecursively());
    StudioTestFixture::run(model.archiveIdea(stale));
    EXPECT_TRUE(model.errorMessage());
    // Archiving from the caller's record would have brought the deleted folder back.
    EXPECT_FALSE(QFileInfo::exists(TestAccess::ideaStore(model)->packagePath(stale.id)));
}

TEST(AppModelIdeaLibrary, PortableImportGivesImportedThenPresentThenADistinctCopy)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    QTemporaryDir elsewhere;
    // Lies outside the model's own folder, so the model meets this package only through the
    // import.
    ZoduzeIdeaPackageStore outside(elsewhere.path());
    IdeaRecordV1 idea = testing::textIdea(QStringLiteral("from a friend"), QStringLiteral("Gift"));
    const QString sketch = testing::writeSketch(fixture.home.filePath(QStringLiteral("gift.wav")));
    idea.audioAssets = {
        TestAccess::audioStore(model)->inspectIdeaAudio(sketch, IdeaAudioSource::imported, idea.createdAt).result()};
    idea = outside.write(idea, {{idea.audioAssets[0].id, sketch}}).result();
    const QString package = outside.packagePath(idea.id);

    // Nothing here has this id yet, so the idea comes in unchanged and keeps it.
    const auto first = StudioTestFixture::run(model.importPortableIdea(package));
    ASSERT_TRUE(first) << model.errorMessage().value_or(QString()).toStdString();
    EXPECT_EQ(first->kind, ZoduzeIdeaImportResult::Kind::imported);
    EXPECT_EQ(first->idea, idea);

    // The same id with the same content adds nothing, and the result says so instead of failing.
    const auto again = StudioTestFixture::run(model.importPortableIdea(package));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->kind, ZoduzeIdeaImportResult::Kind::alreadyPresent);
    EXPECT_EQ(testing::indexedIdeas(model).size(), 1);

    IdeaRecordV1 changed = idea;
    changed.text = QStringLiteral("from a friend, reworked");
    // Replaces the outside package under the same id with new text, taking the audio from the
    // package itself.
    outside.write(changed, {{idea.audioAssets[0].id, outside.audioPath(idea.audioAssets[0], idea.id)}})
        .waitForFinished();
    // The id is taken by different content. The import gets a new id and remembers the old one as
    // its source, so neither text replaces the other.
    const auto copy = StudioTestFixture::run(model.importPortableIdea(package));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->kind, ZoduzeIdeaImportResult::Kind::importedAsDistinctCopy);
    EXPECT_EQ(copy->sourceIdeaID, idea.id);
    EXPECT_NE(copy->idea.id, idea.id);
    EXPECT_EQ(copy->idea.text, changed.text);
    ASSERT_TRUE(copy->idea.importProvenance);
    EXPECT_EQ(copy->idea.importProvenance->sourceIdeaID, idea.id);

    // The idea imported first is untouched on disk and in the catalogue.
    EXPECT_EQ(TestAccess::ideaStore(model)->read(idea.id).result(), idea);
    EXPECT_EQ(testing::indexedIdea(model, idea.id), idea);
    EXPECT_EQ(testing::indexedIdea(model, copy->idea.id), copy->idea);
    EXPECT_EQ(model.ideas().size(), 2);
    EXPECT_EQ(model.errorMessage(), std::nullopt);

    // A damaged package is refused and nothing is written.
    QFile damaged(package + QStringLiteral("/idea.json"));
    ASSERT_TRUE(damaged.open(QIODevice::Append));
    damaged.write(" ");
    damaged.close();
    EXPECT_EQ(StudioTestFixture::run(model.importPortableIdea(package)), std::nullopt);
    EXPECT_TRUE(model.errorMessage());
    // Still the first import and its distinct copy, nothing from the damaged package.
    EXPECT_EQ(testing::ideaPackages(model).size(), 2);
}

TEST(AppModelIdeaLibrary, DeletingRemovesThePackageForGoodAndTheRowEvenWhenTheFolderIsGone)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const IdeaRecordV1 kept = testing::storeIdea(
        model, testing::textIdea(QStringLiteral("kept")),
        {testing::writeSketch(fixture.home.filePath(QStringLiteral("a.wav")))});
    const IdeaRecordV1 deleted = testing::storeIdea(model, testing::textIdea(QStringLiteral("deleted")), {});
    const IdeaRecordV1 goneByHand = testing::storeIdea(model, testing::textIdea(QStringLiteral("gone")), {});
    // Its row stays behind without a folder, as when a user removes the package outside the app.
    ASSERT_TRUE(QDir(TestAccess::ideaStore(model)->packagePath(goneByHand.id)).removeRecursively());

    // For the second idea there is nothing left on disk to delete. That counts as success, or its
    // row could not be removed from the library.
    for (const IdeaRecordV1& idea : {deleted, goneByHand}) StudioTestFixture::run(model.deleteIdea(idea));

    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_EQ(testing::ideaPackages(model),
              QStringList{QFileInfo(TestAccess::ideaStore(model)->packagePath(kept.id)).fileName()});
    // The idea that was kept shows that only the named ones are removed.
    EXPECT_EQ(testing::indexedIdeas(model), QList{kept});
    ASSERT_EQ(model.ideas().size(), 1);
    EXPECT_EQ(model.ideas()[0].id, kept.id);
    // Not moved to the trash either: no copy of the package is left anywhere in the home.
    const QString deletedName = QFileInfo(TestAccess::ideaStore(model)->packagePath(deleted.id)).fileName();
    // Hidden entries are included, so a trash kept in a dotted folder is searched too. The last
    // part of each path is compared, which finds the package under its name at any depth.
    QDirIterator everything(fixture.home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
    while (everything.hasNext()) EXPECT_NE(everything.next().section(u'/', -1), deletedName);
}

TEST(AppModelIdeaLibrary, RevealingShowsTheIdeaPackage)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const IdeaRecordV1 idea = testing::storeIdea(model, testing::textIdea(QStringLiteral("shown")), {});

    model.revealIdea(idea);

    // The fixture's file manager keeps a list of the paths it was asked to show. Comparing the
    // whole list also rules out a second request.
    EXPECT_EQ(fixture.fileManager->revealed, QStringList{TestAccess::ideaStore(model)->packagePath(idea.id)});
}

}  // namespace
}  // namespace zoduze

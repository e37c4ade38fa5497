/*
 * Converts stored ideas into song projects through convertIdeaToSong and reads the outcome back
 * from the places it should reach. A test stores an idea, with sketch files where it needs them,
 * picks sketches by asset id and names a package path below the fixture's home. After a success
 * the project package, the repository and the idea's own package are compared with each other;
 * after a failure the same places are searched for leftovers. The record returned by storeIdea is
 * the one to select from, since its assets are those the model has stored.
 */
#include "AppModelIdeaTestSupport.h"
#include "Domain/Song/SongTitle.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "common/StudioTestFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

using testing::StudioTestFixture;

// Creates the Projects folder on the way, and mkpath succeeds when it already exists, so a test
// may call this again with the same name just to find its package. The package itself is not
// created.
QString packagePath(StudioTestFixture& fixture, const QString& name)
{
    QDir().mkpath(fixture.home.filePath(QStringLiteral("Projects")));
    return fixture.home.filePath(QStringLiteral("Projects/") + name);
}

// Every file under the audio store's song folders, "Incoming" left out.
QStringList storedTakeFiles(StudioAppModel& model)
{
    QStringList files;
    // Files alone are listed, so an empty song folder left behind does not count as a stored take.
    QDirIterator it(TestAccess::audioStore(model)->rootPath(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (!file.contains(QStringLiteral("/Incoming/"))) files.append(file);
    }
    return files;
}

// The indexes are positions in audioAssets and must be in range. A set has no order, so {2, 0}
// picks the same sketches as {0, 2}.
QSet<QUuid> idsOf(const IdeaRecordV1& idea, std::initializer_list<int> indexes)
{
    QSet<QUuid> ids;
    for (int index : indexes) ids.insert(idea.audioAssets[index].id);
    return ids;
}

TEST(AppModelConvertIdea, TheChosenSketchesBecomeTakesOfANewRegisteredSongAndTheIdeaPointsAtIt)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    IdeaRecordV1 idea = testing::textIdea(QStringLiteral("Low tide"), QStringLiteral("Tide"));
    // September 2020, well apart from the moment at which the test converts the idea.
    idea.createdAt = QDateTime::fromMSecsSinceEpoch(1600000000000, Qt::UTC);
    const IdeaRecordV1 stored = testing::storeIdea(model, idea, testing::writeSketches(fixture.home.path(), 3));
    const QString path = packagePath(fixture, QStringLiteral("Tide.vtr"));

    // Without a title in the options the song takes the idea's own, "Tide". Of the three sketches
    // the middle one is left out, so a conversion that ignored the selection would give three
    // takes.
    const auto songID = StudioTestFixture::run(
        model.convertIdeaToSong(stored, {std::nullopt, idsOf(stored, {2, 0})}, path));

    ASSERT_TRUE(songID) << model.errorMessage().value_or(QString()).toStdString();
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    const ZoduzeProjectV1 project = TestAccess::projectStore(model)->read(path).result();
    EXPECT_EQ(project.song.id, *songID);
    EXPECT_EQ(project.song.title, QStringLiteral("Tide"));
    EXPECT_EQ(project.song.ownerID, model.session()->userID);
    ASSERT_EQ(project.takes.size(), 2);
    // The package keeps its takes in an order of its own; each is matched to its sketch by content.
    QHash<QString, IdeaAudioAsset> chosen{{stored.audioAssets[0].sha256, stored.audioAssets[0]},
                                          {stored.audioAssets[2].sha256, stored.audioAssets[2]}};
    for (const SongTake& take : project.takes) {
        ASSERT_TRUE(chosen.contains(take.sha256));
        // take() removes the sketch it returns. Two takes with the same content would therefore
        // fail the contains check on the second pass, and with the size of 2 this proves that each
        // chosen sketch is there once.
        const IdeaAudioAsset sketch = chosen.take(take.sha256);
        EXPECT_EQ(take.label, QStringLiteral("Tide"));
        EXPECT_EQ(take.source, TakeSource::imported);
        EXPECT_EQ(take.createdAt, sketch.createdAt);
    }
    EXPECT_EQ(TestAccess::repository(model)->takes(*songID).result().size(), 2);
    EXPECT_EQ(TestAccess::repository(model)->projectPath(*songID).result(), path);
    const IdeaRecordV1 linked = TestAccess::ideaStore(model)->read(stored.id).result();
    EXPECT_EQ(linked.convertedSongID, songID);
    // Guards the dereference of convertedAt below; of the provenance only its presence is checked.
    ASSERT_TRUE(linked.convertedAt && project.song.provenance);
    // One instant serves for both: the song's creation and the idea's conversion.
    EXPECT_EQ(TestAccess::repository(model)->song(*songID).result()->createdAt, *linked.convertedAt);
    EXPECT_TRUE(model.projectFileSongIDs().contains(*songID));
}

TEST(AppModelConvertIdea, AnUntitledIdeaWithoutChosenSketchesGivesAnUntitledSongWithoutTakes)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const IdeaRecordV1 stored = testing::storeIdea(model, testing::textIdea(QStringLiteral("Low tide")),
                                                   testing::writeSketches(fixture.home.path(), 1));

    const auto untitled = StudioTestFixture::run(
        model.convertIdeaToSong(stored, {}, packagePath(fixture, QStringLiteral("A.vtr"))));
    // The same record is passed again although the idea on disk has been linked to the first song
    // since; an earlier conversion does not block another.
    const auto titled = StudioTestFixture::run(model.convertIdeaToSong(
        stored, {QStringLiteral("Harbour"), idsOf(stored, {0})}, packagePath(fixture, QStringLiteral("B.vtr"))));

    ASSERT_TRUE(untitled && titled);
    const ZoduzeProjectV1 first =
        TestAccess::projectStore(model)->read(packagePath(fixture, QStringLiteral("A.vtr"))).result();
    EXPECT_EQ(first.song.title, QStringLiteral("Untitled Song"));
    EXPECT_TRUE(first.takes.isEmpty());
    const ZoduzeProjectV1 second =
        TestAccess::projectStore(model)->read(packagePath(fixture, QStringLiteral("B.vtr"))).result();
    EXPECT_EQ(second.song.title, QStringLiteral("Harbour"));
    ASSERT_EQ(second.takes.size(), 1);
    // The take's label follows the idea's title and not the song's: the song is called "Harbour",
    // but the idea has no title, so the fallback label is used.
    EXPECT_EQ(second.takes[0].label, QStringLiteral("Original idea"));
    // Converted twice: two songs, and the idea points at the later one.
    EXPECT_NE(*untitled, *titled);
    EXPECT_EQ(TestAccess::ideaStore(model)->read(stored.id).result().convertedSongID, titled);
}

TEST(AppModelConvertIdea, AStaleIdeaIsConvertedAsItStandsOnDiskWithItsTitleFitted)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const IdeaRecordV1 stale = testing::storeIdea(model, testing::textIdea(QStringLiteral("Old words")), {});
    IdeaRecordV1 edited = stale;
    // Has to be longer than SongTitle::maximumLength, or the cut is not exercised.
    edited.title = QString(200, u'a');
    edited.text = QStringLiteral("New words");
    ASSERT_TRUE(StudioTestFixture::run(model.saveIdea(edited, {})));
    const QString path = packagePath(fixture, QStringLiteral("Long.vtr"));

    // The caller passes the record from before the edit. The new title and text can reach the song
    // only if the conversion reads the idea's package again.
    const auto songID = StudioTestFixture::run(model.convertIdeaToSong(stale, {}, path));

    ASSERT_TRUE(songID) << model.errorMessage().value_or(QString()).toStdString();
    const SongRecord song = TestAccess::projectStore(model)->read(path).result().song;
    EXPECT_EQ(song.title, QString(SongTitle::maximumLength, u'a'));
    EXPECT_EQ(song.document.sections().at(0).lines.at(0).plainText(), QStringLiteral("New words"));
    // The repository row carries the shortened title too, so package and library agree.
    EXPECT_EQ(TestAccess::repository(model)->song(*songID).result()->title, song.title);
}

TEST(AppModelConvertIdea, AFailureRemovesTheImportedSketchesAndLeavesTheIdeaAlone)
{
    // Each value spoils one input of the conversion: the selection, a sketch's file or the
    // destination.
    enum class Fault { unknownSelection, spoiledSketch, refusedLocation };
    struct Case {
        const char* name;
        Fault fault;
        QString message;  // empty: any
    };
    const QList<Case> cases{
        {"a selection the idea no longer has", Fault::unknownSelection,
         QStringLiteral("The Idea conversion selected an audio attachment that is no longer available.")},
        {"a sketch that fails to import", Fault::spoiledSketch, {}},
        {"a location the package store refuses", Fault::refusedLocation, {}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh fixture for each case, so that leftovers of one cannot hide or cause a failure
        // in the next.
        StudioTestFixture fixture;
        StudioAppModel& model = fixture.loadedAppModel();
        // Not const, because the spoiled case replaces it with the record that spoilSketch
        // returns, and the last check compares the disk with that one.
        IdeaRecordV1 stored = testing::storeIdea(model, testing::textIdea(QStringLiteral("Low tide")),
                                                 testing::writeSketches(fixture.home.path(), 2));
        IdeaConversionOptions options{std::nullopt, idsOf(stored, {0, 1})};
        QString path = packagePath(fixture, QStringLiteral("Tide.vtr"));
        // The two real ids stay selected, so dropping the unknown one and converting the rest
        // would be noticed.
        if (testCase.fault == Fault::unknownSelection) options.includedAudioAssetIDs.insert(Text::newUuid());
        // The sketch at index 0 stays good and can still be imported, which is what gives the
        // clean-up something to remove.
        if (testCase.fault == Fault::spoiledSketch) {
            stored = testing::spoilSketch(model, stored, 1, fixture.home.filePath(QStringLiteral("spoiled.wav")));
        }
        // The path itself is replaced, so the check for a leftover package below looks at the
        // refused location.
        if (testCase.fault == Fault::refusedLocation) path = packagePath(fixture, QStringLiteral("Tide.txt"));

        EXPECT_FALSE(StudioTestFixture::run(model.convertIdeaToSong(stored, options, path)));

        ASSERT_TRUE(model.errorMessage());
        if (!testCase.message.isEmpty()) {
            EXPECT_EQ(model.errorMessage(), testCase.message);
        }
        EXPECT_TRUE(storedTakeFiles(model).isEmpty()) << storedTakeFiles(model).join(u' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_TRUE(TestAccess::repository(model)->projectLocations().result().isEmpty());
        // The whole record is compared, so a link to a song that was not finished would show here.
        EXPECT_EQ(TestAccess::ideaStore(model)->read(stored.id).result(), stored);
    }
}

}  // namespace
}  // namespace zoduze

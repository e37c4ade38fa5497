/*
 * Runs the app model's project operations against real package folders, a catalogue and an audio
 * store: opening, locating, saving, archiving, deleting, pinning, duplicating and removing. A song
 * is either in the catalogue alone, a legacy draft, or also registered with the path of a package,
 * and the helpers build one state or the other before an operation runs. Afterwards the tests
 * compare what the model reports with the catalogue's rows and the files on disk, because an
 * operation has to keep these in step. Refusals and failures surface through errorMessage(), and
 * the tests also check what they left unchanged. Some tests keep a workspace open while the model
 * acts on its song.
 */
#include "Models/AppModel/StudioAppModel.h"

#include "Domain/Coding/Text.h"
#include "Foundation/Files.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/WorkspaceTestSupport.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageError.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "common/AudioFixtures.h"
#include "common/StudioTestFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>

namespace zoduze {
namespace {

using testing::documentWithLyric;
using testing::firstLyric;
using testing::StudioTestFixture;

// Shared wording for a registered project whose package cannot be reached; the test compares the
// whole sentence.
const QString unavailableSentence = QStringLiteral(
    "The project file has moved or is unavailable. Use Open Project to locate it again.");

// A take whose original lies in the model's audio store, as a recording leaves it.
SongTake storedTake(StudioAppModel& model, const SongRecord& song, const QString& label, const QByteArray& bytes)
{
    SongTake take;
    take.id = Text::newUuid();
    take.songID = song.id;
    take.createdBy = song.ownerID;
    take.label = label;
    take.fileName = label + QStringLiteral(".wav");
    // The take id in the path keeps two takes of one song apart even when they share a label.
    take.relativeLocalPath = Text::uuidText(song.id) + u'/' + Text::uuidText(take.id) + u'-' + take.fileName;
    take.mimeType = QStringLiteral("audio/wav");
    // Size and digest are computed from the same bytes that are placed on disk below, so record
    // and file agree. A test that wants a missing original removes the file afterwards and leaves
    // the record as it is.
    take.byteCount = bytes.size();
    take.sha256 = testing::digest(bytes);
    take.createdAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    StudioTestFixture::placeFile(TestAccess::audioStore(model)->rootPath() + u'/' + take.relativeLocalPath, bytes);
    return take;
}

// A song that only the catalogue holds, with its takes.
void storeLegacyDraft(StudioAppModel& model, const SongRecord& song, const QList<SongTake>& takes = {})
{
    // No location is registered, and that is what makes the song a legacy draft. Each save is
    // waited for, and the song goes in before the takes that refer to it.
    TestAccess::repository(model)->saveSong(song, false).waitForFinished();
    for (const SongTake& take : takes) TestAccess::repository(model)->saveTake(take, false).waitForFinished();
}

// A package at `path` that the catalogue knows nothing of, its originals taken from the audio store.
void writePackage(StudioAppModel& model, const SongRecord& song, const QList<SongTake>& takes, const QString& path)
{
    // The audio store's root is the folder the takes' relative paths are resolved against, so
    // their files have to be there before this call. Versions are left empty, and writing does not
    // register the package with the catalogue.
    TestAccess::projectStore(model)
        ->write(ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, song.id, song, {}, takes),
                TestAccess::audioStore(model)->rootPath(), path)
        .waitForFinished();
}

// Searches all registered locations and gives nullopt for a song without one. Several tests
// dereference the result directly, which holds only where their setup or the operation before has
// registered the song.
std::optional<LocalProjectLocation> locationOf(StudioAppModel& model, QUuid songID)
{
    for (const LocalProjectLocation& location : TestAccess::repository(model)->projectLocations().result()) {
        if (location.songID == songID) return location;
    }
    return std::nullopt;
}

// The originals of the catalogue's takes of a song, read from the audio store.
QList<QByteArray> storedOriginals(StudioAppModel& model, QUuid songID)
{
    // Keeps the order in which the catalogue returns the takes. Comparing the result with a list
    // of one therefore checks the number of takes as well as the bytes.
    QList<QByteArray> originals;
    for (const SongTake& take : TestAccess::repository(model)->takes(songID).result())
        originals.append(testing::contents(TestAccess::audioStore(model)->rootPath() + u'/' + take.relativeLocalPath));
    return originals;
}

// Looks at the rows the model has loaded, not at the catalogue, so a song saved directly to the
// repository is not found until the library has been refreshed.
bool isListed(const StudioAppModel& model, QUuid songID)
{
    return std::any_of(model.songs().begin(), model.songs().end(),
                       [&](const SongListingRow& song) { return song.id == songID; });
}

// ---- Opening, locating and saving ----

TEST(AppModelOpenProjects, ACatalogueOnlySongOpensFromTheCatalogueUntouched)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const SongRecord draft = StudioTestFixture::makeSong(QStringLiteral("Draft"));
    storeLegacyDraft(model, draft);

    // The id comes back as for a successful opening although there is no package to read: the
    // catalogue's row is enough for a draft.
    EXPECT_EQ(StudioTestFixture::run(model.openIndexedProject(draft.id)), draft.id);

    // Nothing was opened: no refresh listed the song, and its row is as it was.
    EXPECT_FALSE(isListed(model, draft.id));
    EXPECT_EQ(TestAccess::repository(model)->song(draft.id).result(), draft);
    EXPECT_EQ(model.errorMessage(), std::nullopt);
}

TEST(AppModelOpenProjects, AMissingPackageKeepsTheSongAsUnavailable)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    const QString package = fixture.writeSongPackage(song);
    // Only the folder goes; the registered location stays. That row is what distinguishes an
    // unavailable project from a legacy draft, which would have opened.
    ASSERT_TRUE(QDir(package).removeRecursively());

    EXPECT_EQ(StudioTestFixture::run(model.openIndexedProject(song.id)), std::nullopt);

    EXPECT_EQ(model.errorMessage(), unavailableSentence);
    // A failed opening must drop neither the song nor its location, since locating the package
    // later needs both.
    EXPECT_EQ(TestAccess::repository(model)->song(song.id).result(), song);
    ASSERT_TRUE(locationOf(model, song.id));
    // The set of unavailable songs is checked after a refresh, which looks at the registered
    // packages again.
    StudioTestFixture::run(model.refreshLibrary());
    EXPECT_TRUE(model.unavailableProjectSongIDs().contains(song.id));
}

TEST(AppModelOpenProjects, OpeningAPackageTwiceCachesItOnceAndRefreshesItsLastSeenTime)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    QTemporaryDir elsewhere;
    SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Shared"));
    // Written into the package as editor so that the check for owner below shows a change made
    // while the package is taken in.
    song.currentRole = SongRole::editor;
    const SongTake take = storedTake(model, song, QStringLiteral("Vocal"), "vocal take");
    const QString package = elsewhere.filePath(QStringLiteral("Shared.vtr"));
    writePackage(model, song, {take}, package);
    // The package alone carries the original from now on.
    QFile::remove(TestAccess::audioStore(model)->rootPath() + u'/' + take.relativeLocalPath);

    // The trailing slash must not end up in the catalogue: packagePath is compared below with the
    // path without it. Otherwise one package could be known under two spellings.
    EXPECT_EQ(StudioTestFixture::run(model.openProject(package + u'/')), song.id);
    const std::optional<LocalProjectLocation> first = locationOf(model, song.id);
    ASSERT_TRUE(first);
    // Separates the two openings in time, because lastSeenAt has to be strictly later the second
    // time.
    QTest::qWait(5);
    EXPECT_EQ(StudioTestFixture::run(model.openIndexedProject(song.id)), song.id);

    EXPECT_EQ(model.errorMessage(), std::nullopt);
    const std::optional<SongRecord> cached = TestAccess::repository(model)->song(song.id).result();
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->currentRole, SongRole::owner);
    // The comparison is with the record that went into the package, so the time must have been set
    // by opening.
    EXPECT_GT(cached->lastOpenedAt, song.lastOpenedAt);
    // One original with the right bytes covers two things: the file removed above was restored
    // from the package, and the second opening did not add the take again.
    EXPECT_EQ(storedOriginals(model, song.id), QList<QByteArray>{"vocal take"});
    const std::optional<LocalProjectLocation> second = locationOf(model, song.id);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->packagePath, package);
    EXPECT_GT(second->lastSeenAt, first->lastSeenAt);
    EXPECT_TRUE(isListed(model, song.id));
    EXPECT_TRUE(model.projectFileSongIDs().contains(song.id));
}

TEST(AppModelOpenProjects, ALibrarySongWhosePackageIsAsTakenInOpensWithoutReadingThePackageAgain)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    song.currentRole = SongRole::editor;
    const QString package = fixture.writeSongPackage(song);
    // Written long enough ago that the stamp the first opening remembers is its files' stat data alone.
    QTest::qWait(150);
    // The first opening takes the package in whole and remembers its stamp.
    ASSERT_EQ(StudioTestFixture::run(model.openIndexedProject(song.id)), song.id);
    // Without a remembered stamp the next opening would have to read the package in full, and the
    // byte count below would prove nothing.
    ASSERT_TRUE(locationOf(model, song.id)->packageStamp);
    const SongRecord first = *TestAccess::repository(model)->song(song.id).result();

    // This is a running count of bytes hashed, so equal values before and after the call mean that
    // nothing was hashed in between.
    const qint64 hashedBefore = sha256BytesRead();
    EXPECT_EQ(StudioTestFixture::run(model.openIndexedProject(song.id)), song.id);
    EXPECT_EQ(sha256BytesRead(), hashedBefore) << "nothing of the package is read again";
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    const std::optional<SongRecord> opened = TestAccess::repository(model)->song(song.id).result();
    ASSERT_TRUE(opened);
    EXPECT_GT(opened->lastOpenedAt, first.lastOpenedAt);
    // Starts from the record as first opened and takes over only the new lastOpenedAt, so one
    // comparison shows that no other field has changed.
    SongRecord expected = first;
    expected.lastOpenedAt = opened->lastOpenedAt;
    EXPECT_EQ(*opened, expected);
    EXPECT_EQ(opened->currentRole, SongRole::owner);
    EXPECT_TRUE(isListed(model, song.id));

    // Its record's title changed in place, behind the checksum record's back and with the manifest and the
    // record as they were, is a package changed all the same: read again, and refused, the catalogue's song kept.
    QFile record(package + QStringLiteral("/song.json"));
    ASSERT_TRUE(record.open(QIODevice::ReadWrite));
    QByteArray bytes = record.readAll();
    // The search includes the quotes, so adding one to the position skips the opening quote:
    // "Harbour" becomes "Xarbour". The length stays the same, which means that the file's size
    // gives no hint of the change.
    const qsizetype title = bytes.indexOf("\"Harbour\"");
    ASSERT_GE(title, 0);
    bytes[title + 1] = 'X';
    // readAll() left the position at the end, so writing without going back to the start would
    // append a second copy instead of replacing the bytes.
    ASSERT_TRUE(record.seek(0));
    ASSERT_EQ(record.write(bytes), bytes.size());
    record.close();

    EXPECT_EQ(StudioTestFixture::run(model.openIndexedProject(song.id)), std::nullopt);
    ASSERT_TRUE(model.errorMessage().has_value());
    EXPECT_TRUE(model.errorMessage()->contains(QStringLiteral("checksum does not match song.json")))
        << model.errorMessage()->toStdString();
    // The altered title must not reach the catalogue: the refusal has to come before anything from
    // the package is stored.
    EXPECT_EQ(TestAccess::repository(model)->song(song.id).result()->title, QStringLiteral("Harbour"));
}

// The catalogue may hold a song the package does not, at another revision (a sync pass brought it): such a
// song is carried onto the package when it opens, as the catalogue's text always was, though the package
// itself is as the catalogue last took it in.
TEST(AppModelOpenProjects, ACatalogueSongAtAnotherRevisionIsCarriedOntoItsUnchangedPackage)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    const QString package = fixture.writeSongPackage(song);
    ASSERT_EQ(StudioTestFixture::run(model.openIndexedProject(song.id)), song.id);
    // Taken from the catalogue after the first opening, not from `song`, so that what the opening
    // itself changed is kept and only the edits below differ.
    SongRecord arrived = *TestAccess::repository(model)->song(song.id).result();
    arrived.document = testing::documentWithLyric(arrived, QStringLiteral("Sung on the other machine"));
    // Moves the catalogue's song away from the revision at which the package was taken in. That
    // difference is what has to trigger the carry, since the package's files have not changed.
    arrived.revision += 3;
    arrived.updatedAt = QDateTime::currentDateTimeUtc();
    TestAccess::repository(model)->saveSong(arrived, false).waitForFinished();

    EXPECT_EQ(StudioTestFixture::run(model.openIndexedProject(song.id)), song.id);

    EXPECT_EQ(model.errorMessage(), std::nullopt);
    const ZoduzeProjectV1 written = TestAccess::projectStore(model)->read(package).result();
    EXPECT_EQ(testing::firstLyric(written.song), QStringLiteral("Sung on the other machine"));
    // Strictly greater: carrying the text over is a write of its own and gets a further revision,
    // it does not reuse the one that arrived.
    EXPECT_GT(written.song.revision, arrived.revision);
    EXPECT_EQ(testing::firstLyric(*TestAccess::repository(model)->song(song.id).result()),
              QStringLiteral("Sung on the other machine"));
}

TEST(AppModelOpenProjects, LocatingRefusesAnotherSongsPackageAndRelinksItsOwnKeepingThePin)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    const QString package = fixture.writeSongPackage(song);
    // Pinned while the old path is still registered, so the last checks can show that relinking
    // updates the path without resetting the flag.
    TestAccess::repository(model)->setProjectPinned(song.id, true).waitForFinished();
    const QString other = fixture.writeSongPackage(StudioTestFixture::makeSong(QStringLiteral("Other")));
    const QString moved = fixture.home.filePath(QStringLiteral("Moved/Harbour.vtr"));
    QDir().mkpath(QFileInfo(moved).path());
    ASSERT_TRUE(QDir().rename(package, moved));
    // Read after pinning and moving, so the equality after the refused attempt covers path, pin
    // and times together.
    const LocalProjectLocation before = *locationOf(model, song.id);

    // The chosen package is readable and complete but belongs to another song. The id decides, and
    // a mismatch must leave both the location and the song's row as they were.
    EXPECT_FALSE(StudioTestFixture::run(model.locateProject(song.id, other)));
    EXPECT_EQ(model.errorMessage(), QStringLiteral("The selected project does not match the missing Song."));
    EXPECT_EQ(locationOf(model, song.id), before);
    EXPECT_EQ(TestAccess::repository(model)->song(song.id).result(), song);

    // Cleared so that the check for no error speaks for the second attempt alone.
    model.setErrorMessage(std::nullopt);
    EXPECT_TRUE(StudioTestFixture::run(model.locateProject(song.id, moved)));
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    const std::optional<LocalProjectLocation> after = locationOf(model, song.id);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->packagePath, moved);
    EXPECT_TRUE(after->isPinned);
    // The song must not still count as unavailable once its location points at a package that
    // exists.
    EXPECT_FALSE(model.unavailableProjectSongIDs().contains(song.id));
}

TEST(AppModelOpenProjects, RevealShowsARegisteredPackageAndRefusesALegacyDraft)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const SongRecord draft = StudioTestFixture::makeSong(QStringLiteral("Draft"));
    storeLegacyDraft(model, draft);
    const SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    const QString package = fixture.writeSongPackage(song);

    // A draft has no registered path to show, so the call is refused and must not reach the file
    // manager.
    EXPECT_FALSE(StudioTestFixture::run(model.revealInFinder(draft.id)));
    EXPECT_EQ(model.errorMessage(), QStringLiteral("This legacy draft does not have a project file yet."));
    EXPECT_TRUE(fixture.fileManager->revealed.isEmpty());

    // Whether the package is still there is the file manager's concern.
    QDir(package).removeRecursively();
    EXPECT_TRUE(StudioTestFixture::run(model.revealInFinder(song.id)));
    // The list holds exactly one entry, the path as registered, so the refused draft has added
    // nothing.
    EXPECT_EQ(fixture.fileManager->revealed, QStringList{package});
}

TEST(AppModelOpenProjects, SavingALegacyDraftPutsItsOriginalsIntoItsFirstPackage)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const SongRecord draft = StudioTestFixture::makeSong(QStringLiteral("Draft"));
    // The original lies in the audio store only, which makes the save responsible for copying it
    // into the new package.
    const SongTake take = storedTake(model, draft, QStringLiteral("Guitar"), "guitar take");
    storeLegacyDraft(model, draft, {take});
    const QString package = fixture.home.filePath(QStringLiteral("Draft.vtr"));

    EXPECT_EQ(StudioTestFixture::run(model.saveLegacyProject(draft.id, package)), draft.id);

    EXPECT_EQ(model.errorMessage(), std::nullopt);
    const ZoduzeProjectV1 written = TestAccess::projectStore(model)->read(package).result();
    // Equality with the draft covers its revision and times as well: the first save to a package
    // is not an edit of the song.
    EXPECT_EQ(written.song, draft);
    ASSERT_EQ(written.takes.size(), 1);
    // The path is taken from the take as the package records it and resolved against the package
    // folder, so this checks that the record leads to the copied file.
    EXPECT_EQ(testing::contents(package + u'/' + written.takes.front().relativeLocalPath), "guitar take");
    EXPECT_EQ(locationOf(model, draft.id)->packagePath, package);
    EXPECT_TRUE(model.projectFileSongIDs().contains(draft.id));
    // The catalogue's rows are where the package came from; they stay as they were.
    EXPECT_EQ(TestAccess::repository(model)->takes(draft.id).result(), QList{take});
}

// ---- Library operations ----

TEST(AppModelLibraryOperations, ArchivingTogglesBetweenArchivedAndWritingAndKeepsTheRevision)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    // Starts from neither of the two results. The first call turns complete into archived and the
    // second turns archived into writing, so the status from before archiving is not brought back.
    song.status = SongStatus::complete;
    song.revision = 4;
    const QString package = fixture.writeSongPackage(song);

    // The library's copy stays `complete`: each toggle starts from what the catalogue holds.
    for (const SongStatus expected : {SongStatus::archived, SongStatus::writing}) {
        SCOPED_TRACE(static_cast<int>(expected));
        StudioTestFixture::run(model.archive(song.id));

        EXPECT_EQ(model.errorMessage(), std::nullopt);
        const SongRecord stored = *TestAccess::repository(model)->song(song.id).result();
        EXPECT_EQ(stored.status, expected);
        EXPECT_EQ(stored.revision, 4);
        // updatedAt moves on although the revision stays at 4, so a changed status can be noticed
        // by its time but not by its revision.
        EXPECT_GT(stored.updatedAt, song.updatedAt);
        // Catalogue and package must hold the same record after each toggle. If only one were
        // written, the next opening would find two versions of the song.
        EXPECT_EQ(TestAccess::projectStore(model)->read(package).result().song, stored);
    }
}

TEST(AppModelLibraryOperations, DeletingASongTrashesOnlyAPackageThatIsThere)
{
    struct Row {
        const char* name;
        bool registered;
        bool packageExists;
    };
    // The rows cover no registration, a registration whose folder is gone, and a registration with
    // its folder. Only the last has something to move to the trash, yet the song must be gone from
    // the catalogue in all three.
    for (const Row row :
         {Row{"legacy draft", false, false}, Row{"package gone", true, false}, Row{"package present", true, true}}) {
        SCOPED_TRACE(row.name);
        // A fixture for each row gives it a trash of its own, so the check for the trashed folder
        // tells about this row alone.
        StudioTestFixture fixture;
        StudioAppModel& model = fixture.loadedAppModel();
        QTemporaryDir elsewhere;
        const SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
        const SongTake take = storedTake(model, song, QStringLiteral("Vocal"), "vocal take");
        const QString package = elsewhere.filePath(QStringLiteral("Harbour.vtr"));
        storeLegacyDraft(model, song, {take});
        if (row.registered) {
            writePackage(model, song, {take}, package);
            TestAccess::repository(model)->registerProjectLocation(song.id, package, std::nullopt).waitForFinished();
            // Removed only after the location was registered, so the catalogue points at a path
            // where nothing is left.
            if (!row.packageExists) QDir(package).removeRecursively();
        }

        StudioTestFixture::run(model.deleteProject(song.id));

        EXPECT_EQ(model.errorMessage(), std::nullopt);
        EXPECT_EQ(TestAccess::repository(model)->song(song.id).result(), std::nullopt);
        EXPECT_TRUE(TestAccess::repository(model)->takes(song.id).result().isEmpty());
        // The location has to go along with the song; a leftover row would name a song that no
        // longer exists.
        EXPECT_EQ(locationOf(model, song.id), std::nullopt);
        EXPECT_FALSE(QFileInfo::exists(package));
        // Originals in the audio store are kept.
        EXPECT_EQ(testing::contents(TestAccess::audioStore(model)->rootPath() + u'/' + take.relativeLocalPath),
                  "vocal take");
        const QString trashed = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Trash/files/Harbour.vtr");
        // Makes sure the trash being looked at lies inside the fixture's home and is not that of
        // the user who runs the tests.
        EXPECT_TRUE(trashed.startsWith(fixture.home.path() + u'/'));
        // One comparison serves all rows: a folder in the trash is expected exactly when there was
        // a package to move.
        EXPECT_EQ(QFileInfo(trashed).isDir(), row.packageExists);
        if (row.packageExists) {
            // The trashed package can still be read in full, so moving it has kept its contents
            // intact.
            EXPECT_EQ(TestAccess::projectStore(model)->read(trashed).result().song, song);
        }
    }
}

TEST(AppModelLibraryOperations, APackageTheTrashRefusesStaysWithItsSong)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    const QString package = fixture.writeSongPackage(song);
    // A file where the home trash belongs: no trash can be made there.
    const QString share = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // The path has to be occupied before the deletion is tried, because the trash folder would
    // otherwise be created on demand and the move would succeed.
    StudioTestFixture::placeFile(share + QStringLiteral("/Trash"), "not a folder");

    StudioTestFixture::run(model.deleteProject(song.id));

    EXPECT_EQ(model.errorMessage(),
              QStringLiteral("“%1” couldn’t be moved to the Trash.").arg(QFileInfo(package).fileName()));
    // The trash is tried before the catalogue is touched: when it refuses, the package, the song
    // and the location must all still be there, so that the song can be used or deleted again.
    EXPECT_EQ(TestAccess::projectStore(model)->read(package).result().song, song);
    EXPECT_EQ(TestAccess::repository(model)->song(song.id).result(), song);
    EXPECT_EQ(locationOf(model, song.id)->packagePath, package);
    // Guards against a move to a relative path. If the trash folder came out as an empty string,
    // the target would be files/ plus the package's name under the working directory, and the
    // package would turn up there.
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("files/") + QFileInfo(package).fileName())));
}

TEST(AppModelLibraryOperations, PinningChangesOnlyTheFlagWhichOutlivesReRegistration)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    const QString package = fixture.writeSongPackage(song);
    const SongRecord draft = StudioTestFixture::makeSong(QStringLiteral("Draft"));
    storeLegacyDraft(model, draft);
    // Holds the location as it was before pinning. Only isPinned is changed in it below, so the
    // comparison would also catch a changed path or time.
    LocalProjectLocation expected = *locationOf(model, song.id);

    EXPECT_TRUE(StudioTestFixture::run(model.setPinned(song.id, true)));
    expected.isPinned = true;
    EXPECT_EQ(locationOf(model, song.id), expected);
    EXPECT_EQ(model.pinnedSongIDs(), QSet<QUuid>{song.id});
    EXPECT_EQ(TestAccess::repository(model)->song(song.id).result(), song);

    // Opening the package by its path registers the location again, which must not write the
    // default flag over the pin.
    EXPECT_EQ(StudioTestFixture::run(model.openProject(package)), song.id);
    EXPECT_TRUE(locationOf(model, song.id)->isPinned);

    // The flag lives in the location row, and a draft has none. The call must refuse and not
    // create a row just to hold the pin.
    EXPECT_FALSE(StudioTestFixture::run(model.setPinned(draft.id, true)));
    EXPECT_EQ(model.errorMessage(), QStringLiteral("Save this legacy draft as a .vtr project before pinning it."));
    EXPECT_EQ(locationOf(model, draft.id), std::nullopt);
    // The refused draft must not appear in the model's set either, and the song pinned before has
    // to remain in it.
    EXPECT_EQ(model.pinnedSongIDs(), QSet<QUuid>{song.id});

    // Cleared because the refusal above has left its sentence behind.
    model.setErrorMessage(std::nullopt);
    StudioTestFixture::run(model.setPinned(song.id, false));
    EXPECT_FALSE(locationOf(model, song.id)->isPinned);
    EXPECT_TRUE(model.pinnedSongIDs().isEmpty());
}

TEST(AppModelLibraryOperations, DuplicatingMakesARegisteredCopyFromThePackageOrTheCatalogue)
{
    struct Row {
        const char* name;
        bool registered;
    };
    for (const Row row : {Row{"legacy draft", false}, Row{"registered package", true}}) {
        SCOPED_TRACE(row.name);
        StudioTestFixture fixture;
        StudioAppModel& model = fixture.loadedAppModel();
        SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
        const SongTake take = storedTake(model, song, QStringLiteral("Vocal"), "vocal take");
        storeLegacyDraft(model, song, {take});
        if (row.registered) {
            // The package is ahead of the catalogue, and alone holds the original: the copy comes from it.
            SongRecord saved = song;
            // The title shows which source was used: a copy made from the package is called
            // "Harbour Lights Copy", one made from the catalogue would be "Harbour Copy".
            saved.title = QStringLiteral("Harbour Lights");
            fixture.writeSongPackage(saved, {take});
            // Puts the older title back into the catalogue after the package has been written, so
            // that the two really differ.
            TestAccess::repository(model)->saveSong(song, false).waitForFinished();
            // With the stored original gone, the copy's audio can only come from the package.
            QFile::remove(TestAccess::audioStore(model)->rootPath() + u'/' + take.relativeLocalPath);
            // From here on `song` stands for the record the copy is expected to be made from, so
            // the checks below serve both rows.
            song = saved;
        }
        const QString destination = fixture.home.filePath(QStringLiteral("Copy.vtr"));

        const std::optional<QUuid> copyID = StudioTestFixture::run(model.duplicateProject(song.id, destination));

        ASSERT_TRUE(copyID);
        EXPECT_EQ(model.errorMessage(), std::nullopt);
        EXPECT_NE(*copyID, song.id);
        const std::optional<SongRecord> copy = TestAccess::repository(model)->song(*copyID).result();
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->title, song.title + QStringLiteral(" Copy"));
        // The copy belongs to the user of the current session, whoever owned the song it was made
        // from.
        EXPECT_EQ(copy->ownerID, model.session()->userID);
        // The new package and the new catalogue row must agree completely, including the new id
        // and title.
        EXPECT_EQ(TestAccess::projectStore(model)->read(destination).result().song, *copy);
        EXPECT_EQ(locationOf(model, *copyID)->packagePath, destination);
        EXPECT_TRUE(model.projectFileSongIDs().contains(*copyID));
        // Duplicating registers the copy only. A draft used as the source stays a draft, and a
        // registered song stays registered.
        EXPECT_EQ(model.projectFileSongIDs().contains(song.id), row.registered);
        EXPECT_TRUE(isListed(model, *copyID));
        // The copy's take has its own id and its own original in the audio store.
        const QList<SongTake> copiedTakes = TestAccess::repository(model)->takes(*copyID).result();
        ASSERT_EQ(copiedTakes.size(), 1);
        EXPECT_NE(copiedTakes.front().id, take.id);
        EXPECT_EQ(storedOriginals(model, *copyID), QList<QByteArray>{"vocal take"});
        // The source keeps its single take; the copy's take must be added under the new song and
        // not moved or attached to the old one.
        EXPECT_EQ(TestAccess::repository(model)->takes(song.id).result().size(), 1);
    }
}

// Saving a legacy draft and duplicating one both write a package from the audio store's originals.
TEST(AppModelLibraryOperations, AnOriginalMissingFromTheAudioStoreFailsThePackageWriteAndRegistersNothing)
{
    struct Row {
        const char* name;
        // Wraps both operations in one signature so the rows can share a body. The lambdas just
        // return the task the model creates and capture nothing, so no state of theirs has to live
        // until it finishes.
        std::function<QCoro::Task<std::optional<QUuid>>(StudioAppModel&, const SongRecord&, const QString&)> call;
    };
    const Row rows[] = {
        {"save",
         [](StudioAppModel& model, const SongRecord& song, const QString& to) {
             return model.saveLegacyProject(song.id, to);
         }},
        {"duplicate",
         [](StudioAppModel& model, const SongRecord& song, const QString& to) {
             return model.duplicateProject(song.id, to);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StudioTestFixture fixture;
        StudioAppModel& model = fixture.loadedAppModel();
        const SongRecord draft = StudioTestFixture::makeSong(QStringLiteral("Draft"));
        // One take is intact and the other has lost its file, so the failure comes from a single
        // original while the rest of the draft could be written.
        const SongTake kept = storedTake(model, draft, QStringLiteral("Kept"), "kept");
        const SongTake lost = storedTake(model, draft, QStringLiteral("Lost"), "lost");
        storeLegacyDraft(model, draft, {kept, lost});
        // Only the file is removed. The catalogue's row still names it, so the gap shows when the
        // package is being put together.
        QFile::remove(TestAccess::audioStore(model)->rootPath() + u'/' + lost.relativeLocalPath);
        const QString destination = fixture.home.filePath(QStringLiteral("Package.vtr"));

        EXPECT_EQ(StudioTestFixture::run(row.call(model, draft, destination)), std::nullopt);

        // The sentence names the relative path of the missing file, so it has to be that of the
        // lost take and not of the one that was kept.
        EXPECT_EQ(model.errorMessage(), ZoduzeProjectPackageError::missingSourceFile(lost.relativeLocalPath).message());
        EXPECT_FALSE(QFileInfo::exists(destination));
        // Comparing the whole list shows more than looking up the draft: a copy stored before the
        // write failed would appear as a second song.
        EXPECT_EQ(TestAccess::repository(model)->listSongs(SongLibraryQuery{}).result(), QList{draft});
        EXPECT_TRUE(TestAccess::repository(model)->projectLocations().result().isEmpty());
    }
}

// The library lists rows only: an operation that writes a song's whole record reads it by id first, and a
// song deleted since the listing is neither written to a package nor brought back into the catalogue.
TEST(AppModelLibraryOperations, ASongDeletedSinceItWasListedIsNotWrittenAgain)
{
    using Call = QCoro::Task<std::optional<QUuid>> (StudioAppModel::*)(QUuid, QString);
    // Member pointers are enough here because both operations take the song id and the destination
    // by value and return the same kind of task.
    const std::pair<const char*, Call> rows[] = {{"save", &StudioAppModel::saveLegacyProject},
                                                 {"duplicate", &StudioAppModel::duplicateProject}};
    for (const auto& [name, call] : rows) {
        SCOPED_TRACE(name);
        StudioTestFixture fixture;
        StudioAppModel& model = fixture.loadedAppModel();
        const SongRecord draft = StudioTestFixture::makeSong(QStringLiteral("Draft"));
        storeLegacyDraft(model, draft);
        // The refresh brings the song into the model's list. Without it the operation could fail
        // simply because the model did not know the song.
        StudioTestFixture::run(model.refreshLibrary());
        ASSERT_TRUE(isListed(model, draft.id));
        // Deleted directly in the repository, so the model is not told and its list still shows
        // the row.
        TestAccess::repository(model)->deleteSong(draft.id).waitForFinished();
        const QString destination = fixture.home.filePath(QStringLiteral("Package.vtr"));

        EXPECT_EQ(StudioTestFixture::run((model.*call)(draft.id, destination)), std::nullopt);

        EXPECT_EQ(model.errorMessage(), QStringLiteral("This song is no longer in the library."));
        EXPECT_FALSE(QFileInfo::exists(destination));
        // Writing the listed song again would bring it back, so the row has to be absent after the
        // refused call as well.
        EXPECT_EQ(TestAccess::repository(model)->song(draft.id).result(), std::nullopt);
    }
}

TEST(AppModelLibraryOperations, RemovingAnUnavailableSongForgetsEveryRowAndTouchesNoFile)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    LocalStudioRepository& catalogue = *TestAccess::repository(model);
    const SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    const SongTake take = storedTake(model, song, QStringLiteral("Vocal"), "vocal take");
    const QString package = fixture.writeSongPackage(song, {take});
    SongVersion version;
    version.id = Text::newUuid();
    version.songID = song.id;
    version.name = QStringLiteral("Demo");
    version.document = song.document;
    version.createdBy = song.ownerID;
    version.createdAt = song.createdAt;
    // The version here and the contributor and feedback below give each of these tables a row, so
    // that finding it empty afterwards means something. The feedback refers to this version, which
    // is therefore saved first.
    catalogue.saveVersion(version, false).waitForFinished();
    Contributor contributor;
    contributor.id = Text::newUuid();
    contributor.songID = song.id;
    contributor.displayName = QStringLiteral("Ada");
    catalogue.saveContributor(contributor, false).waitForFinished();
    ReviewFeedback feedback;
    feedback.id = Text::newUuid();
    feedback.songID = song.id;
    feedback.versionID = version.id;
    feedback.authorName = QStringLiteral("Grace");
    feedback.anchor = FeedbackAnchor::general(QStringLiteral("Whole song"));
    feedback.body = QStringLiteral("Lift the chorus.");
    feedback.createdAt = song.createdAt;
    catalogue.saveFeedback(feedback).waitForFinished();
    const QString moved = fixture.home.filePath(QStringLiteral("Elsewhere.vtr"));
    // Moved rather than deleted: the registered path no longer leads anywhere, while the package
    // survives elsewhere and can be checked afterwards.
    ASSERT_TRUE(QDir().rename(package, moved));

    StudioTestFixture::run(model.removeUnavailableProjectFromLibrary(song.id));

    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_EQ(catalogue.song(song.id).result(), std::nullopt);
    EXPECT_TRUE(catalogue.versions(song.id).result().isEmpty());
    EXPECT_TRUE(catalogue.takes(song.id).result().isEmpty());
    EXPECT_TRUE(catalogue.contributors(song.id).result().isEmpty());
    EXPECT_TRUE(catalogue.feedback(song.id).result().isEmpty());
    EXPECT_EQ(locationOf(model, song.id), std::nullopt);
    EXPECT_FALSE(isListed(model, song.id));
    // Forgetting a song concerns the catalogue only. The moved package and the original in the
    // audio store both have to survive, so the project can still be opened from its new place.
    EXPECT_TRUE(QFileInfo(moved).isDir());
    EXPECT_TRUE(QFileInfo::exists(TestAccess::audioStore(model)->rootPath() + u'/' + take.relativeLocalPath));
}

// ---- Archiving a song that is open ----

TEST(AppModelArchiveOpenSong, KeepsTheWindowsSavedAndUnsavedEditsAndShowsItTheNewStatus)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const SongRecord listed = fixture.addSong(QStringLiteral("Harbour"));
    // Read before the edits, so that the check at the end looks into the package that was
    // registered when the song was added.
    const QString package = *TestAccess::repository(model)->projectPath(listed.id).result();
    const auto workspace = fixture.workspaceModel(listed.id);
    ASSERT_TRUE(fixture.waitFor([&] { return !workspace->isLoading() && workspace->song(); }));

    // The two edits test different things: this title is saved before archiving, while the lyric
    // below exists only in the window. Archiving from an old copy would lose the first, and
    // archiving without saving the window would lose the second.
    workspace->updateSongTitle(QStringLiteral("Harbour Lights"));
    StudioTestFixture::run(workspace->saveImmediately());
    const ZoduzeSongDocumentV1 edited = documentWithLyric(workspace->song()->document, QStringLiteral("Unsaved line"));
    workspace->updateDocument(edited);
    // If the lyric had been saved already, the test would pass without showing that archiving
    // saves pending edits.
    ASSERT_EQ(workspace->saveState().kind, LocalSaveState::Kind::unsaved);

    StudioTestFixture::run(model.archive(listed.id));
    // Long enough for any save the window still had pending.
    QTest::qWait(300);

    EXPECT_EQ(model.errorMessage(), std::nullopt);
    const SongRecord stored = *TestAccess::repository(model)->song(listed.id).result();
    EXPECT_EQ(stored.title, QStringLiteral("Harbour Lights"));
    EXPECT_EQ(stored.document, edited);
    EXPECT_EQ(stored.status, SongStatus::archived);
    // Edits and status have to arrive in the package together, not in the catalogue alone.
    EXPECT_EQ(TestAccess::projectStore(model)->read(package).result().song, stored);
    // The open window must take over the archived record. If it kept its older copy, its next save
    // could put the former status back.
    EXPECT_EQ(workspace->song(), stored);
    // Nothing is left unsaved, and the window counts from the revision that the catalogue now
    // holds.
    EXPECT_EQ(workspace->saveState(), LocalSaveState::saved(stored.revision));
}

TEST(AppModelArchiveOpenSong, StopsWithTheWindowsSentenceWhenItsSaveFails)
{
    StudioTestFixture fixture;
    // Read on the package store's thread.
    std::atomic<bool> failWrites = false;
    // The checkpoint throws only while the flag is set, so the same model can first add and load
    // the song normally. The flag is turned on once the window is ready, and from then on its
    // package writes fail.
    fixture.adjustEnvironment = [&](StudioAppModel::Environment& environment) {
        environment.projectWriteCheckpoint = [&](ZoduzeProjectWriteCheckpoint) {
            if (failWrites) throw ZoduzeProjectPackageError::coordinationFailed(QStringLiteral("The disk is full."));
        };
    };
    StudioAppModel& model = fixture.loadedAppModel();
    const SongRecord listed = fixture.addSong(QStringLiteral("Harbour"));
    const auto workspace = fixture.workspaceModel(listed.id);
    ASSERT_TRUE(fixture.waitFor([&] { return !workspace->isLoading() && workspace->song(); }));
    failWrites = true;
    // Gives the window something to save; archiving has to save this edit first and so runs into
    // the failing write.
    workspace->updateSongTitle(QStringLiteral("Harbour Lights"));

    StudioTestFixture::run(model.archive(listed.id));

    ASSERT_EQ(workspace->saveState().kind, LocalSaveState::Kind::failed);
    // The model passes on the sentence the window shows for its failed save, so the user reads one
    // reason and not two.
    EXPECT_EQ(model.errorMessage(), workspace->saveState().message);
    // Not archived; the catalogue keeps the window's title at the revision last written, for the next start.
    const SongRecord kept = *TestAccess::repository(model)->song(listed.id).result();
    EXPECT_EQ(kept.status, listed.status);
    EXPECT_EQ(kept.revision, listed.revision);
    EXPECT_EQ(kept.title, QStringLiteral("Harbour Lights"));
}

// Opening a song takes its package in with one read and one batch: the song is written before its versions
// and once after them, not once more per version, and its window then goes on from what the catalogue took
// in instead of reading and caching the package a second time.
TEST(AppModelOpenProjects, OpeningAPackageWithManyVersionsWritesItsSongTwiceAndItsWindowReadsNothingMore)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    QTemporaryDir elsewhere;
    const SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Many Versions"));
    // Twenty versions make the difference plain: one further song write for each of them would
    // give 22 where 2 are expected.
    const QList<SongVersion> versions = testing::namedVersions(song.id, song.document, song.ownerID, 20);
    const QString package = elsewhere.filePath(QStringLiteral("Many Versions.vtr"));
    TestAccess::projectStore(model)
        ->write(ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, song.id, song, versions), std::nullopt, package)
        .waitForFinished();
    // Long enough after the write that its stamp can be trusted.
    QTest::qWait(150);
    LocalStudioRepositoryTestAccess::onConnection(*TestAccess::repository(model), [](SQLite::Database& db) {
        // Temporary tables and triggers belong to one SQLite connection and leave the database's
        // schema alone. Inserts and updates are both counted, so a save that either inserts or
        // updates the row is seen each way.
        db.exec(
            "CREATE TEMP TABLE song_writes(n INTEGER);"
            "CREATE TEMP TRIGGER song_inserted AFTER INSERT ON songs BEGIN INSERT INTO song_writes VALUES (1); END;"
            "CREATE TEMP TRIGGER song_updated AFTER UPDATE ON songs BEGIN INSERT INTO song_writes VALUES (1); END;");
    });
    // Has to ask on the same connection as above, because a temporary table is not visible from
    // another one.
    const auto songWrites = [&] {
        long long count = 0;
        LocalStudioRepositoryTestAccess::onConnection(*TestAccess::repository(model), [&](SQLite::Database& db) {
            SQLite::Statement query(db, "SELECT count(*) FROM song_writes");
            if (query.executeStep()) count = query.getColumn(0).getInt64();
        });
        return count;
    };

    ASSERT_EQ(StudioTestFixture::run(model.openProject(package)), song.id);
    EXPECT_EQ(songWrites(), 2);
    EXPECT_EQ(TestAccess::repository(model)->versions(song.id).result().size(), versions.size());

    const auto workspace = model.makeWorkspaceModel(song.id);
    ASSERT_TRUE(workspace);
    ASSERT_TRUE(testing::waitUntil([&] { return !workspace->isLoading(); }));
    // A second, explicit load after the one the workspace starts by itself. The count below must
    // stay at 2 after both, so neither has cached the song again.
    StudioTestFixture::run(workspace->load());
    EXPECT_EQ(songWrites(), 2);
    EXPECT_EQ(workspace->errorMessage(), std::nullopt);
    ASSERT_TRUE(workspace->song().has_value());
    EXPECT_EQ(workspace->song()->title, song.title);
    EXPECT_EQ(workspace->versions().size(), versions.size());

    // The window's own save writes the package it read, at the next revision.
    workspace->updateSongTitle(QStringLiteral("Many Versions, edited"));
    StudioTestFixture::run(workspace->saveImmediately());
    // One above the revision in the original package: opening and loading have not raised it, so
    // the window's first save is the first step.
    EXPECT_EQ(workspace->saveState(), LocalSaveState::saved(song.revision + 1));
    EXPECT_EQ(TestAccess::projectStore(model)->read(package).result().song.title,
              QStringLiteral("Many Versions, edited"));

    // Opened again from the library after a version reached the package from elsewhere: the versions the
    // catalogue holds are taken as they are, the new one is taken in, and the window lists them all.
    ZoduzeProjectV1 grown = TestAccess::projectStore(model)->read(package).result();
    SongVersion arrived = testing::namedVersions(song.id, song.document, song.ownerID, 1).first();
    // Renamed so that it can be told from the twenty versions that the catalogue already holds.
    arrived.name = QStringLiteral("Arrived");
    grown.versions.append(arrived);
    // Written through a separate store object, not the model's, so the change reaches the package
    // from outside and has to be noticed on the next opening.
    ZoduzeProjectPackageStore().write(grown, std::nullopt, package).waitForFinished();
    ASSERT_EQ(StudioTestFixture::run(model.openIndexedProject(song.id)), song.id);
    // The window was open throughout and still has the earlier list, so it has to load again to
    // show the added version.
    StudioTestFixture::run(workspace->load());
    ASSERT_EQ(workspace->versions().size(), versions.size() + 1);
    // The size alone, 20 + 1 = 21, would not say which version was added. Counting full matches
    // shows that the new one is there once, with all its fields intact.
    EXPECT_EQ(std::count_if(workspace->versions().cbegin(), workspace->versions().cend(),
                            [&](const SongVersion& version) { return version == arrived; }),
              1);
    EXPECT_EQ(workspace->errorMessage(), std::nullopt);
}

}  // namespace
}  // namespace zoduze

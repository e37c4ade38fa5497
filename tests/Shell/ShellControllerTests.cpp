/*
 * Checks how the controller moves the studio between its library and an open song, without a
 * window. Each test calls a controller operation, then reads the outcome from the navigation's
 * route and open error, from the controller's state, or from the model's error message. The
 * fixture's model, the navigation and the controller are shared within a test, so a recording or
 * an error left by one step would colour the next and is cancelled or cleared in between. Work
 * that finishes later is awaited with waitFor or run to its end before the checks.
 */
#include "Domain/Coding/Text.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Navigation/AppNavigationModel.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "Shell/ShellController.h"
#include "common/MemoryNavigationStore.h"
#include "common/StudioTestFixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

// The shell's decisions with no window at all: a controller over the fixture's model and a navigation model.
class ShellControllerTest : public ::testing::Test {
protected:
    // Goes through the accessor the controller is constructed with, so recordings started here are
    // the ones the controller has to respect.
    StudioAppModel& model() { return fixture.loadedAppModel(); }

    // Leaves controller and navigation as an opened project would. An ASSERT that fails in here
    // returns from this helper alone: the calling test carries on without a workspace.
    void showSong(const SongRecord& song)
    {
        // The shared pointer is held through the wait so that the workspace stays alive while its
        // song loads; afterwards the controller is given it.
        std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
        ASSERT_TRUE(StudioTestFixture::waitFor([&] { return workspace->song().has_value(); }));
        controller.setWorkspaceModel(workspace);
        navigation.completeOpeningProject(song.id);
    }

    // Starts the recorder directly, past any refusal the controller might make. The context says
    // for whom the take is: the shown song, another song, or an idea. A recording has to be
    // cancelled or discarded before the next one starts.
    void startRecording(std::optional<RecordingContext> context)
    {
        TestAccess::recorder(model()).start(TestAccess::audioStore(model())->incomingPath(), context);
        ASSERT_TRUE(TestAccess::recorder(model()).isRecording());
    }

    // Declaration order matters: the controller is built from the two members above it and is
    // destroyed before them.
    StudioTestFixture fixture;
    AppNavigationModel navigation{std::make_shared<MemoryNavigationStore>()};
    ShellController controller{fixture.loadedAppModel(), navigation};
};

// Covers the three answers to a request to leave: already in the library, nothing happens; another
// song records, the request is refused with a sentence; the shown song itself records, the writer
// is asked to decide.
TEST_F(ShellControllerTest, TheReturnToTheLibraryFollowsWhatIsRecordingAndForWhom)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    const SongRecord other = fixture.addSong(QStringLiteral("Meadow"));
    // Counts state changes from here on, so the later check for exactly one also shows that the
    // first two requests and showing the song announced none.
    int announced = 0;
    QObject::connect(&controller, &ShellController::stateChanged, [&] { ++announced; });

    controller.requestReturnToLibrary();
    EXPECT_TRUE(navigation.route().isLibrary()) << "nothing to leave";

    showSong(song);
    // The take belongs to Meadow while Harbour is shown, so there is nothing here for the writer
    // to decide and the answer is an error instead of the decision.
    startRecording(RecordingContext::song(other.id));
    controller.requestReturnToLibrary();
    EXPECT_TRUE(navigation.route().isProject());
    EXPECT_EQ(navigation.openError(),
              u"Another song is recording in an additional window. Stop it before changing projects.");
    // Both resets are needed: the recorder must be free for the next take, and the last check of
    // the test expects no open error at all.
    TestAccess::recorder(model()).cancel();
    navigation.clearOpenError();

    startRecording(RecordingContext::song(song.id));
    controller.requestReturnToLibrary();
    EXPECT_TRUE(controller.state().showsRecordingDecision);
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(navigation.route().isProject());
    // Takes the question down again, so that discarding starts from an ordinary state.
    controller.change(&ShellState::showsRecordingDecision, false);

    // Discarding deletes the take at once and leaves once the song is saved.
    controller.discardAndReturn();
    // Checked without waiting, because the take has to be gone as soon as the call returns; the
    // route in the next line may follow later.
    EXPECT_FALSE(TestAccess::recorder(model()).isRecording());
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return navigation.route().isLibrary(); }));
    EXPECT_EQ(navigation.openError(), std::nullopt);
}

// Leaving Takes is refused while the shown song records, and allowed again once the take is
// cancelled.
TEST_F(ShellControllerTest, ARecordingSongStaysInTakes)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Lantern"));
    showSong(song);
    controller.selectProjectRoute(ProjectRoute::takes);
    // Choosing a route has to move two things together, the navigation's route and the workspace's
    // mode; the end of the test checks the same pair for credits.
    EXPECT_EQ(controller.workspaceModel()->mode(), WorkspaceMode::takes);
    startRecording(RecordingContext::song(song.id));

    controller.selectProjectRoute(ProjectRoute::write);
    EXPECT_EQ(navigation.activeProjectRoute(), ProjectRoute::takes);
    EXPECT_EQ(navigation.openError(), u"Stop or discard the active recording before leaving Takes.");
    TestAccess::recorder(model()).cancel();
    controller.selectProjectRoute(ProjectRoute::credits);
    EXPECT_EQ(navigation.activeProjectRoute(), ProjectRoute::credits);
    EXPECT_EQ(controller.workspaceModel()->mode(), WorkspaceMode::credits);
}

// Follows one controller through a cancelled new song, opening an existing song, Quick Capture
// with and without a recording, and finally a new song that is really created.
TEST_F(ShellControllerTest, ProjectActionsEnterTheSongOrRefuseWhileATakeRecords)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Copper Wire"));
    QStringList asked;
    // Captured by reference, so assigning to it later changes what the installed callback answers.
    // While it is empty the callback behaves like a cancelled save panel.
    std::optional<QString> chosen;
    controller.setChooseDestination([&](const QString& title) {
        asked.append(title);
        return chosen;
    });

    // No place chosen: nothing is created and nothing is said.
    controller.createSong();
    // Read straight after the call, so createSong has to ask for the place before it returns.
    EXPECT_EQ(asked, QStringList{QStringLiteral("Untitled Song")});
    EXPECT_FALSE(navigation.isOpeningProject());
    EXPECT_EQ(navigation.openError(), std::nullopt);

    StudioTestFixture::run(controller.openIndexedSong(song.id));
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return navigation.route().isProject(); }));
    EXPECT_EQ(navigation.route().songID, song.id);
    ASSERT_NE(controller.workspaceModel(), nullptr);
    EXPECT_EQ(controller.workspaceModel()->songID(), song.id);

    startRecording(RecordingContext::song(song.id));
    controller.openQuickCapture();
    // A refusal must leave no capture request behind, since the second call below is recognised by
    // one appearing.
    EXPECT_FALSE(controller.state().captureRequest.has_value());
    EXPECT_EQ(navigation.openError(), u"Stop or save the active recording before starting Quick Capture.");
    TestAccess::recorder(model()).cancel();
    navigation.clearOpenError();
    controller.openQuickCapture();
    ASSERT_TRUE(controller.state().captureRequest.has_value());
    // A request without an idea stands for starting a new one; an imported idea is carried in the
    // same field.
    EXPECT_FALSE(controller.state().captureRequest->idea.has_value());

    // A place chosen: the new song is entered.
    chosen = fixture.home.filePath(QStringLiteral("Fresh.vtr"));
    controller.createSong();
    // The route is already a project here, that of Copper Wire, so waiting for a project alone
    // would succeed at once. Requiring a different song ID makes the wait end with the new song.
    ASSERT_TRUE(StudioTestFixture::waitFor(
        [&] { return navigation.route().isProject() && navigation.route().songID != song.id; }));
    EXPECT_EQ(controller.workspaceModel()->songID(), navigation.route().songID);
}

// Covers an import from the chosen file to the entered song, with each way it can stop earlier: no
// file, no destination, a recording in progress, or a file that cannot be imported.
TEST_F(ShellControllerTest, ASongImportIsNamedAfterItsFileAndEntersTheSongOrSaysWhyNot)
{
    model();
    // The two dots and the differing title are deliberate. The proposed name drops just the last
    // suffix, giving "Set List.final", while the imported song takes its title from the file's
    // text, "Harbour Lights".
    const QString source = StudioTestFixture::placeFile(fixture.home.filePath(QStringLiteral("Set List.final.cho")),
                                                        "{title: Harbour Lights}\n[C]Down by the [G]water");
    QStringList asked;
    std::optional<QString> chosen;
    controller.setChooseDestination([&](const QString& title) {
        asked.append(title);
        return chosen;
    });

    // The importer failed or nothing was chosen; then no place is chosen: nothing happens.
    controller.handleSongImportResult(std::nullopt);
    controller.handleSongImportResult(QStringList{});
    EXPECT_TRUE(asked.isEmpty());
    controller.handleSongImportResult(QStringList{source});
    // Awaited, unlike the question createSong asks, because the file is read before the writer is
    // asked for a place.
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return !asked.isEmpty(); }));
    EXPECT_EQ(asked, QStringList{QStringLiteral("Set List.final")});
    EXPECT_FALSE(navigation.isOpeningProject());

    // While a take records nobody is even asked.
    startRecording(RecordingContext::idea(QUuid::createUuid()));
    controller.handleSongImportResult(QStringList{source});
    EXPECT_EQ(navigation.openError(), u"Stop or discard the active recording before creating another project.");
    TestAccess::recorder(model()).cancel();
    navigation.clearOpenError();
    // Still the one question from the import above; the attempt during the recording added none.
    EXPECT_EQ(asked.size(), 1);

    // A file that will not import is refused with its reason, naming it, before the writer is asked where to
    // save it: no save panel, no package, and the library stays.
    struct Refused {
        const char* name;
        QByteArray bytes;  // none: the file is not there
    };
    // In order: a missing file, text with binary bytes, a file one byte over 16 MiB (16777217
    // bytes), and a package that is plain text. The binary row passes its length, 19, because it
    // contains a zero byte at which a plain C string would end after 13 bytes.
    const Refused refusedFiles[] = {
        {"Gone.cho", {}},
        {"Binary.cho", QByteArray("{title: X}\n\xff\xfe\x00\x01\x89PNG", 19)},
        {"Huge.cho", QByteArray(16 * 1024 * 1024 + 1, 'a')},
        {"Broken.zoduzesong", QByteArray("not a package")},
    };
    // A destination is ready on purpose: if a refused file did reach the question, a package could
    // appear there and the check for its absence would fail.
    chosen = fixture.home.filePath(QStringLiteral("Refused.vtr"));
    for (const Refused& refused : refusedFiles) {
        SCOPED_TRACE(refused.name);
        const QString path = fixture.home.filePath(QString::fromUtf8(refused.name));
        // Tests for null and not for empty: the first row's default-constructed array is null, so
        // no file is placed for it.
        if (!refused.bytes.isNull()) StudioTestFixture::placeFile(path, refused.bytes);
        controller.handleSongImportResult(QStringList{path});
        ASSERT_TRUE(StudioTestFixture::waitFor([&] { return navigation.openError().has_value(); }));
        EXPECT_TRUE(navigation.openError()->contains(QString::fromUtf8(refused.name)))
            << navigation.openError()->toStdString();
        EXPECT_EQ(asked.size(), 1) << "asked where to save a file that is refused";
        EXPECT_FALSE(QFileInfo::exists(*chosen));
        EXPECT_TRUE(navigation.route().isLibrary());
        EXPECT_FALSE(navigation.isOpeningProject());
        // Without this the next row's wait would succeed at once on the sentence left by the
        // previous row.
        navigation.clearOpenError();
    }

    chosen = fixture.home.filePath(QStringLiteral("Harbour.vtr"));
    controller.handleSongImportResult(QStringList{source});
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return navigation.route().isProject(); }));
    ASSERT_NE(controller.workspaceModel(), nullptr);
    EXPECT_EQ(controller.workspaceModel()->songID(), navigation.route().songID);
    ASSERT_TRUE(controller.workspaceModel()->song());
    EXPECT_EQ(controller.workspaceModel()->song()->title, u"Harbour Lights");
    EXPECT_TRUE(QFileInfo::exists(*chosen));
}

// Goes from the name proposed for the package, through a failed write, to a conversion that
// succeeds during a recording.
TEST_F(ShellControllerTest, AnIdeaConversionProposesItsTitleAndEntersTheNewSong)
{
    const IdeaRecordV1 idea = fixture.addIdea(QStringLiteral("Night Drive"), QStringLiteral("Headlights on the rain"));
    QStringList asked;
    std::optional<QString> chosen;
    controller.setChooseDestination([&](const QString& title) {
        asked.append(title);
        return chosen;
    });

    // The title chosen in the sheet names the package, an empty one too; without one the idea's own does.
    struct Row {
        // Absent and empty are different answers: absent falls back to the idea's own title, while
        // an empty string is proposed as it is.
        std::optional<QString> title;
        QString proposed;
    };
    const Row rows[] = {{std::nullopt, QStringLiteral("Night Drive")},
                        {QString(), QString()},
                        {QStringLiteral("Night Drive (Full)"), QStringLiteral("Night Drive (Full)")}};
    for (const Row& row : rows) {
        asked.clear();
        // No destination is set yet, so each conversion ends after the question and nothing has
        // started opening when the loop is done.
        controller.beginIdeaConversion(idea, IdeaConversionOptions::make(idea, row.title));
        EXPECT_EQ(asked, QStringList{row.proposed});
    }
    EXPECT_FALSE(navigation.isOpeningProject());

    // A package that cannot be written: the model's sentence, and the idea stays an idea.
    const QString blocker = StudioTestFixture::placeFile(fixture.home.filePath(QStringLiteral("Blocker")), "a file");
    // The destination lies below a regular file, where no folder can be created, so writing the
    // package is bound to fail.
    chosen = blocker + QStringLiteral("/Night Drive.vtr");
    controller.beginIdeaConversion(idea, IdeaConversionOptions::make(idea, std::nullopt));
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return navigation.openError().has_value(); }));
    // The navigation shows the same sentence the model holds, which is why both are cleared before
    // the next attempt.
    EXPECT_EQ(navigation.openError(), model().errorMessage());
    EXPECT_TRUE(navigation.route().isLibrary());
    navigation.clearOpenError();
    model().setErrorMessage(std::nullopt);

    // Converting is not refused while a take records: the song is made, and entered.
    startRecording(RecordingContext::idea(QUuid::createUuid()));
    chosen = fixture.home.filePath(QStringLiteral("Night Drive.vtr"));
    controller.beginIdeaConversion(idea, IdeaConversionOptions::make(idea, QStringLiteral("Night Drive (Full)")));
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return navigation.route().isProject(); }))
        << navigation.openError().value_or(QString()).toStdString();
    TestAccess::recorder(model()).cancel();
    ASSERT_NE(controller.workspaceModel(), nullptr);
    ASSERT_TRUE(controller.workspaceModel()->song());
    EXPECT_EQ(controller.workspaceModel()->song()->title, u"Night Drive (Full)");
    // Loaded afresh because the local idea is a value from before the conversion and cannot show
    // the link to the song.
    const std::optional<IdeaRecordV1> converted = StudioTestFixture::run(model().loadIdea(idea.id));
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->convertedSongID, navigation.route().songID);
}

// First an idea package is imported and shown, then an unreadable one is refused, then an archive
// is staged and closed.
TEST_F(ShellControllerTest, AnImportedIdeaIsShownFromTheIdeasLibraryAndAnArchiveReviewStaysUntilClosed)
{
    model();
    // Fixed instant, 2023-11-14 22:13:20 UTC, so the idea does not depend on the clock.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    const IdeaRecordV1 idea = IdeaRecordV1::make(zoduzeIdeaSchemaVersion, Text::newUuid(), now, now,
                                                 QStringLiteral("Gift"), QStringLiteral("from a friend"), {}, {},
                                                 std::nullopt, {}, IdeaSource::imported);
    // A separate store in its own folder plays the sender. Its write is finished before the import
    // reads the package.
    ZoduzeIdeaPackageStore outside(fixture.home.filePath(QStringLiteral("Outside")));
    outside.write(idea, {}).waitForFinished();

    StudioTestFixture::run(controller.importIdeaPackage(outside.packagePath(idea.id)));
    EXPECT_EQ(navigation.activeLibraryRoute(), LibraryRoute::ideas());
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return controller.state().captureRequest.has_value(); }));
    ASSERT_TRUE(controller.state().captureRequest->idea);
    EXPECT_EQ(controller.state().captureRequest->idea->id, idea.id);

    // A package that does not read changes no route and leaves the model's sentence.
    controller.change(&ShellState::captureRequest, std::nullopt);
    // Moves away from the ideas list first; otherwise a wrongful switch to it by the failed import
    // could not be noticed.
    navigation.selectLibrary(LibraryRoute::recent());
    // Nothing was placed at this path, so reading the package has to fail.
    StudioTestFixture::run(controller.importIdeaPackage(fixture.home.filePath(QStringLiteral("Broken.zoduzeidea"))));
    EXPECT_TRUE(model().errorMessage().has_value());
    EXPECT_EQ(navigation.activeLibraryRoute(), LibraryRoute::recent());
    EXPECT_FALSE(controller.state().captureRequest.has_value());
    model().setErrorMessage(std::nullopt);

    // An archive staged for review stays while another staging is refused, and closing it drops its copies.
    const QString lyrics = StudioTestFixture::placeFile(fixture.home.filePath(QStringLiteral("lyrics.txt")),
                                                        "first verse");
    StudioTestFixture::run(controller.stageArchive({lyrics}));
    ASSERT_TRUE(controller.state().archiveIntakeSession.has_value())
        << model().errorMessage().value_or(QString()).toStdString();
    // Copied, because it is compared after the second staging and its folder path is still needed
    // once the controller's session is gone.
    const ArchiveIntakeSession open = *controller.state().archiveIntakeSession;
    StudioTestFixture::run(controller.stageArchive({lyrics}));
    EXPECT_TRUE(model().errorMessage().has_value());
    EXPECT_EQ(controller.state().archiveIntakeSession, open);
    controller.setArchiveIntakeSession(std::nullopt);
    // The folder may disappear a little after the session closes, hence the wait.
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return !QFileInfo::exists(open.stagingDirectoryPath); }));
}

}  // namespace
}  // namespace zoduze::testing

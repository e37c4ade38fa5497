/*
 * Drives the shell as a real window: commands are triggered through its registry, files are handed
 * over as a launch does, and sheets are looked up among the application's windows. Tests usually
 * prepare the fixture's model or files, call makeShell, optionally showSong, and then read flags,
 * route and workspace from the shell or the error from the model. The model and the scripted file
 * panel outlive each shell within a test, so what they hold carries over when a new shell is made.
 * Where nothing should happen, tests first wait for the model to become idle, so that late work
 * would be caught.
 */
#include "Audio/AudioFileStore.h"
#include "Domain/Coding/JsonCoding.h"
#include "Domain/Coding/Text.h"
#include "Domain/Review/ReviewFeedbackExchange.h"
#include "Foundation/UserDefaults.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Navigation/AppNavigationModel.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Shell/AppShellView.h"
#include "Shell/SingleInstance.h"
#include "Sync/StudioCloudConfiguration.h"
#include "Views/Common/CommandRegistry.h"
#include "Views/Common/StudioCommandTable.h"
#include "common/MemoryNavigationStore.h"
#include "common/ModelIdle.h"
#include "common/ScriptedFilePanel.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

// Compared exactly with the model's message, so a change of wording has to be made here as well.
const QString unreadableFeedback = QStringLiteral("This is not a readable Zazadu Vodoro review-feedback file.");
const QString wrongSong = QStringLiteral("This feedback belongs to a different song.");

// Holds one shell at a time over the fixture's model, with helpers that bring it into a starting
// state and write the files the tests open.
class ShellEventsTest : public ::testing::Test {
protected:
    // A shell over the fixture's model, shown and active like the primary window in front.
    AppShellView& makeShell(QStringList launchArguments = {QStringLiteral("ZazaduVodoro")})
    {
        // The new shell is built before the assignment destroys the previous one, so two exist for
        // a moment. Each gets a navigation store of its own and does not start from the route an
        // earlier shell left.
        shell = std::make_unique<AppShellView>(fixture.appModel(), std::make_shared<MemoryNavigationStore>());
        // Must come before the window is shown: the seed-song test expects the decision based on
        // these arguments to be made by the time this helper returns.
        shell->setLaunchArguments(std::move(launchArguments));
        shell->resize(1180, 760);
        shell->show();
        shell->activateWindow();
        // An EXPECT, since an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(shell.get()));
        return *shell;
    }

    // The shell showing `song`, as an opened project leaves it.
    void showSong(const SongRecord& song)
    {
        // A workspace lives only while something holds it: the one shown here may be new and still loading.
        const std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
        // Waits for loading to end before the shell gets the workspace, so that tests start from a
        // settled song.
        ASSERT_TRUE(StudioTestFixture::waitFor([&] { return !workspace->isLoading(); }));
        shell->setWorkspaceModel(workspace);
        shell->navigation().completeOpeningProject(song.id);
        ASSERT_TRUE(shell->navigation().route().isProject());
    }

    // Every file the launch names, handed to the shell as a launch does.
    void launchWith(const QStringList& paths)
    {
        // The first entry takes the program's place in the argument list. Relative names are
        // resolved against the fixture's home folder, so "notes.txt" means the file placed there,
        // while a web address stays an address.
        for (const QUrl& url :
             LaunchArguments::openedURLs(QStringList{QStringLiteral("ZazaduVodoro")} + paths, fixture.home.path()))
            shell->handleOpenedURL(url);
    }

    // Writes an exchange as a feedback file in the home folder and returns its path. The IDs are
    // taken as given, so a caller can name a song that does not exist.
    QString feedbackFile(const QString& name, QUuid songID, QUuid versionID, const QList<ReviewFeedback>& comments)
    {
        const ReviewFeedbackExchangeV1 exchange{zoduzeReviewFeedbackFormat,
                                                zoduzeReviewFeedbackFormatVersion,
                                                songID,
                                                versionID,
                                                QDateTime::fromMSecsSinceEpoch(1700000900000, Qt::UTC),
                                                comments};
        // The dates are written in ISO 8601 form with fractions of a second.
        return StudioTestFixture::placeFile(
            fixture.home.filePath(name), Json::encode(exchange, Json::DateCoding{Json::DateForm::Iso8601Fractional}));
    }

    // A song with one version, and a feedback file of one comment on it.
    struct ReviewedSong {
        SongRecord song;
        QString file;
    };
    // Saves the version to the repository before writing the file, so the comment refers to a
    // version the library knows. The fixed times keep a plausible order: version at 50 seconds
    // past the base time, comment at 800, export at 900.
    ReviewedSong reviewedSong(const QString& title, const QString& fileName)
    {
        const SongRecord song = fixture.addSong(title);
        const SongVersion version{QUuid::createUuid(),
                                  song.id,
                                  QStringLiteral("Demo"),
                                  std::nullopt,
                                  1,
                                  song.document,
                                  {},
                                  song.ownerID,
                                  QDateTime::fromMSecsSinceEpoch(1700000050000, Qt::UTC)};
        // Finished before returning, so an import started by the test finds the version.
        TestAccess::repository(fixture.loadedAppModel())->saveVersion(version, false).waitForFinished();
        // Carries the same song and version IDs as the surrounding exchange.
        const ReviewFeedback comment{QUuid::createUuid(),
                                     song.id,
                                     version.id,
                                     QStringLiteral("Reviewer"),
                                     FeedbackAnchor::general(QStringLiteral("Whole song")),
                                     QStringLiteral("Lovely chorus"),
                                     std::nullopt,
                                     QDateTime::fromMSecsSinceEpoch(1700000800000, Qt::UTC)};
        return {song, feedbackFile(fileName, song.id, version.id, {comment})};
    }

    // The shell is declared last and so destroyed first, while the model and the panel still
    // exist.
    StudioTestFixture fixture;
    ScriptedFilePanel panel;
    std::unique_ptr<AppShellView> shell;
};

// The visible sheet of that name, over whichever window; null when none shows.
QDialog* shownSheetNamed(QStringView name)
{
    // A dialog is a window of its own, so the search covers the application's windows and not the
    // shell's children. Hidden dialogs are passed over, which lets callers wait for a sheet to go
    // away as well as to appear.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog && dialog->isVisible() && dialog->objectName() == name) return dialog;
    }
    return nullptr;
}

// Runs the command as its menu item or its keys would.
void trigger(QWidget& window, const QString& id)
{
    // Also used on disabled commands, where the tests expect it to have no effect.
    CommandRegistry::of(window).action(id)->trigger();
}

// Operations called here are the shell's project actions: "New Song" asks for the new project's place,
// "Quick Capture" presents an empty idea, "Back to Library" leaves the song, a mode selects its route. A song's
// workspace that needs a cloud account asks the shell for the account sheet.
TEST_F(ShellEventsTest, EachCommandAndRequestSetsItsFlagOrCallsItsOperation)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    // A row has either a command ID or a request; when a request is set it runs in place of the
    // command.
    struct Row {
        QString command;
        std::function<void()> request;
        std::function<bool()> happened;
    };
    // Without a cloud account a review link is not made: the workspace asks for the account instead.
    const auto reviewLinkWithoutAccount = [this] {
        // Looks up the shell when it is called, not when it is defined, so it acts on the one made
        // for its own row.
        StudioTestFixture::run(shell->workspaceModel()->createLocalReviewLink(QUuid::createUuid(), 7, true));
    };
    const Row rows[] = {
        {CommandID::newSong, {}, [this] { return panel.saveRequests.size() == 1; }},
        {CommandID::quickCapture, {}, [this] { return shell->captureRequest() && !shell->captureRequest()->idea; }},
        {CommandID::openProject, {}, [this] { return shell->isOpeningProject(); }},
        {CommandID::importSong, {}, [this] { return shell->isImporting(); }},
        {CommandID::importCaptureIdea, {}, [this] { return shell->isImportingCaptureIdea(); }},
        {CommandID::importArchive, {}, [this] { return shell->isSelectingArchive(); }},
        {CommandID::backToLibrary, {}, [this] { return shell->navigation().route().isLibrary(); }},
        {CommandID::betaFeedback, {}, [this] { return shell->showsBetaFeedback(); }},
        {CommandID::mode(QStringLiteral("credits")),
         {},
         [this] { return shell->navigation().activeProjectRoute() == ProjectRoute::credits; }},
        {QString(), reviewLinkWithoutAccount, [this] { return shell->isSigningIn(); }},
    };
    // Each row gets a fresh shell, so a flag set by an earlier row cannot satisfy a later check.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.request ? "a review link without an account" : row.command.toStdString());
        makeShell();
        showSong(song);
        // The panel is shared by the rows, and the New Song row expects exactly one save request.
        panel.saveRequests.clear();
        if (row.request) {
            row.request();
        } else {
            EXPECT_TRUE(CommandRegistry::of(*shell).action(row.command)->isEnabled());
            trigger(*shell, row.command);
        }
        // Awaited for every row, because some effects appear after the trigger has returned.
        EXPECT_TRUE(StudioTestFixture::waitFor([&] { return row.happened(); }));
    }
}

// Configured for the cloud but signed out, the review page and the song's collaboration sheet offer to sign in;
// pressing either one's button brings up the shell's account sheet.
TEST_F(ShellEventsTest, SignInOnTheReviewPageOrTheCollaborationSheetOpensTheAccountSheet)
{
    // Set before the fixture is first asked for anything, so that the model is made from the
    // adjusted environment.
    fixture.adjustEnvironment = [](StudioAppModel::Environment& environment) {
        environment.cloudConfiguration = StudioCloudConfiguration{
            QUrl(QStringLiteral("https://backend.example.com")), QStringLiteral("publishable"),
            QUrl(QStringLiteral("zoduze-studio://auth/callback")), QUrl(QStringLiteral("https://review.example.com"))};
    };
    // Marks the profile onboarding as seen, so it does not come up ahead of the sheets this test
    // looks for.
    UserDefaults().setBoolean(StudioAppModel::profileOnboardingSeenKey, true);
    const SongRecord song = fixture.addSong(QStringLiteral("Lighthouse"));
    makeShell();
    showSong(song);
    // Presses the named button inside the given root, expects both the flag and the visible
    // account sheet, then closes the sheet again.
    const auto pressSignIn = [this](QWidget* root, const QString& name) {
        pressShownButtonByKeyboard(root, name);
        EXPECT_TRUE(StudioTestFixture::waitFor([this] { return shell->isSigningIn(); })) << name.toStdString();
        EXPECT_TRUE(StudioTestFixture::waitFor([] { return shownSheetNamed(u"authentication-sheet"); }))
            << name.toStdString();
        // Closing matters for the second use: with the flag still set or the sheet still shown,
        // the next press would seem to work without doing anything.
        shell->setSigningIn(false);
        ASSERT_TRUE(StudioTestFixture::waitFor([] { return !shownSheetNamed(u"authentication-sheet"); }));
    };

    trigger(*shell, CommandID::mode(QStringLiteral("review")));
    pressSignIn(shell.get(), QStringLiteral("review-banner-sign-in"));

    shell->setShowsCollaborators(true);
    // The sheet has to be visible first, because the lookup in the next line returns null for one
    // that is not shown.
    ASSERT_TRUE(StudioTestFixture::waitFor([] { return shownSheetNamed(u"collaboration-sheet"); }));
    pressSignIn(shownSheetNamed(u"collaboration-sheet"), QStringLiteral("collaboration-sign-in"));
}

// Commands that act on a song are disabled in the library and become enabled when a song is shown,
// within the same shell and registry.
TEST_F(ShellEventsTest, TheSongsCommandsWaitForASong)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Meadow"));
    makeShell();
    CommandRegistry& commands = CommandRegistry::of(*shell);
    const QStringList songCommands{CommandID::backToLibrary, CommandID::toggleFocus,
                                   CommandID::mode(QStringLiteral("takes"))};
    for (const QString& id : songCommands) EXPECT_FALSE(commands.action(id)->isEnabled()) << id.toStdString();
    // Triggered although disabled: the route has to stay in the library.
    trigger(*shell, CommandID::mode(QStringLiteral("takes")));
    EXPECT_TRUE(shell->navigation().route().isLibrary());

    showSong(song);
    for (const QString& id : songCommands) EXPECT_TRUE(commands.action(id)->isEnabled()) << id.toStdString();
    // Remembers the starting value so the test checks that the command toggles, without assuming
    // whether focus mode begins on or off.
    const bool focus = shell->workspaceModel()->isFocusMode();
    trigger(*shell, CommandID::toggleFocus);
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return shell->workspaceModel()->isFocusMode() != focus; }));
}

// With blocked storage the shell must ignore commands, account requests and opened files alike.
TEST_F(ShellEventsTest, BlockedStorageTakesNoCommandAndNoOpenedFile)
{
    // Puts a regular file where the application's folder belongs, so the folder cannot be created.
    // This has to precede the first use of the model, which then reports its storage as blocked.
    StudioTestFixture::placeFile(StudioTestFixture::applicationSupportPath(), "not a folder");
    // Placing a file inside makes "Song.vtr" a folder, as a project package is. The launch below
    // is given that folder, not the file in it.
    const QString package = StudioTestFixture::placeFile(fixture.home.filePath(QStringLiteral("Song.vtr/x")), "x");
    ASSERT_TRUE(fixture.appModel().storageIsBlocked());
    makeShell();

    // These commands need no song, so blocked storage is what disables them. Each is triggered
    // anyway to show that nothing comes of it.
    for (const QString& id :
         {CommandID::newSong, CommandID::quickCapture, CommandID::openProject, CommandID::importSong,
          CommandID::importCaptureIdea, CommandID::importArchive, CommandID::betaFeedback}) {
        EXPECT_FALSE(CommandRegistry::of(*shell).action(id)->isEnabled()) << id.toStdString();
        trigger(*shell, id);
    }
    // A workspace's request for a cloud account is not answered either.
    emit fixture.appModel().cloudAccountRequested();
    launchWith({QFileInfo(package).path()});
    // Gives work that was wrongly started the time to finish before the checks for its absence.
    ASSERT_TRUE(waitForIdle(fixture.appModel()));

    EXPECT_EQ(panel.panelCount(), 0);
    EXPECT_FALSE(shell->captureRequest());
    EXPECT_FALSE(shell->isOpeningProject() || shell->isImporting() || shell->isImportingCaptureIdea()
                 || shell->isSelectingArchive() || shell->isSigningIn() || shell->showsBetaFeedback());
    EXPECT_FALSE(shell->navigation().isOpeningProject());
    EXPECT_TRUE(shell->navigation().route().isLibrary());
}

// Writes a project package with each extension and opens it by launch, expecting the route to
// become that project's writing page.
TEST_F(ShellEventsTest, ProjectsOpenByTheirExtensionInAnyLetterCase)
{
    for (const char* name : {"Song.VTR", "Old.zoduze"}) {
        SCOPED_TRACE(name);
        // The title is the part before the first dot: "Song.VTR" gives "Song".
        const SongRecord song = StudioTestFixture::makeSong(QString::fromLatin1(name).section(u'.', 0, 0));
        const QString path = fixture.home.filePath(QString::fromLatin1(name));
        StudioAppModel& model = fixture.loadedAppModel();
        // The song reaches the disk as a package and the test does not add it to the library
        // itself. The write is finished before the launch names the file.
        TestAccess::projectStore(model)
            ->write(ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, song.id, song, {}, {}),
                    TestAccess::audioStore(model)->rootPath(), path)
            .waitForFinished();
        makeShell();
        launchWith({QString::fromLatin1(name)});
        // Compares the whole route including the new song's ID, so each round has to open its own
        // project.
        EXPECT_TRUE(StudioTestFixture::waitFor(
            [&] { return shell->navigation().route() == AppRoute::project(song.id, ProjectRoute::write); }));
    }
}

// Sorting depends on the address alone, so no fixture, window or existing file is needed.
TEST(OpenedURLs, AreSortedByExtensionInAnyLetterCaseAndOnlySignInRedirectsAmongOtherURLs)
{
    using Kind = AppShellView::OpenedURLKind;
    const auto file = [](const char* path) { return QUrl::fromLocalFile(QString::fromLatin1(path)); };
    // Edge cases among the rows: "/notes/vtr" has the letters but no extension and is ignored; a
    // web address ending in ".vtr" is ignored because it is not a local file; a custom scheme in
    // capitals still counts, as URL schemes do not depend on letter case.
    const std::pair<QUrl, Kind> rows[] = {
        {file("/songs/Song.VTR"), Kind::project},
        {file("/songs/Old.zoduze"), Kind::project},
        {file("/ideas/Idea.zoduzeidea"), Kind::idea},
        {file("/review/Notes.ZuveziDozirari"), Kind::reviewFeedback},
        {file("/songs/Song.cho"), Kind::songImport},
        {file("/songs/Song.ChoPro"), Kind::songImport},
        {file("/songs/Song.chordpro"), Kind::songImport},
        {file("/songs/Song.CRD"), Kind::songImport},
        {file("/songs/Song.pro"), Kind::songImport},
        {file("/songs/Song.zoduzesong"), Kind::songImport},
        {file("/notes/notes.txt"), Kind::ignored},
        {file("/notes/vtr"), Kind::ignored},
        {QUrl(QStringLiteral("zoduze-studio://auth/callback?code=1")), Kind::signInRedirect},
        {QUrl(QStringLiteral("ZODUZE-STUDIO://auth/callback")), Kind::signInRedirect},
        {QUrl(QStringLiteral("https://example.com/Song.vtr")), Kind::ignored},
        {QUrl(QStringLiteral("mailto:writer@example.com")), Kind::ignored},
    };
    for (const auto& [url, kind] : rows) {
        SCOPED_TRACE(url.toString().toStdString());
        EXPECT_EQ(AppShellView::openedURLKind(url), kind);
    }
}

// Opens an unsupported file and a web address in one launch; neither may cause an error, a panel,
// a capture or a change of route.
TEST_F(ShellEventsTest, AnOpenedPlainFileOrForeignURLChangesNothing)
{
    fixture.loadedAppModel();
    StudioTestFixture::placeFile(fixture.home.filePath(QStringLiteral("notes.txt")), "plain words");
    makeShell();
    launchWith({QStringLiteral("notes.txt"), QStringLiteral("https://example.com/callback")});
    // The checks below are for things that did not happen, so they are made once the model has
    // nothing left to do.
    ASSERT_TRUE(waitForIdle(fixture.appModel()));
    EXPECT_EQ(fixture.appModel().errorMessage(), std::nullopt);
    EXPECT_TRUE(shell->navigation().route().isLibrary());
    EXPECT_EQ(panel.panelCount(), 0);
    EXPECT_FALSE(shell->captureRequest());
}

// Follows a ChordPro file from launch to the saved song: the save panel is asked once, a package
// appears at the chosen place, and the song opens.
TEST_F(ShellEventsTest, AnOpenedChordProFileIsImportedAsANewSongWhereTheWriterChooses)
{
    fixture.loadedAppModel();
    // The lines between the start and end of verse directives become the first section, whose
    // first line is checked at the end.
    StudioTestFixture::placeFile(fixture.home.filePath(QStringLiteral("Harbour Lights.chopro")),
                                 "{title: Harbour Lights}\n{sov}\n[C]Lanterns on the water\n{eov}\n");
    const QString package = fixture.home.filePath(QStringLiteral("Harbour Lights.vtr"));
    // The answer is scripted before the launch, because the panel is asked while the import runs.
    panel.saveTo(package);
    makeShell();
    launchWith({QStringLiteral("Harbour Lights.chopro")});
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return shell->navigation().route().isProject(); }));
    ASSERT_EQ(panel.saveRequests.size(), 1);
    // Compares the beginning only, leaving room for an extension after the name.
    EXPECT_TRUE(panel.saveRequests.first().proposedName.startsWith(u"Harbour Lights"));
    EXPECT_TRUE(QFileInfo(package).isDir());
    // Read back from the repository and not from the workspace, which shows that the song was
    // stored. Taking the result blocks until the lookup is finished.
    const std::optional<SongRecord> song =
        TestAccess::repository(fixture.appModel())->song(shell->navigation().route().songID).result();
    ASSERT_TRUE(song);
    EXPECT_EQ(song->title, u"Harbour Lights");
    EXPECT_EQ(song->document.sections().first().lines.first().inlineChordText(), u"[C]Lanterns on the water");
}

// Opening the same package twice has to lead both times to the ideas list with that idea shown, so
// an idea already in the library is no failure.
TEST_F(ShellEventsTest, AnOpenedIdeaIsImportedThenShownInTheIdeasListEvenWhenAlreadyPresent)
{
    fixture.loadedAppModel();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    const IdeaRecordV1 idea = IdeaRecordV1::make(1, Text::newUuid(), now, now, QStringLiteral("Hook"),
                                                 QStringLiteral("A line"), {}, {}, std::nullopt, {},
                                                 IdeaSource::quickCapture);
    // A package as another computer's program exports it.
    ZoduzeIdeaPackageStore outside(fixture.home.filePath(QStringLiteral("Outside")));
    outside.write(idea, {}).waitForFinished();
    // Renaming gives the package an extension in mixed letter case and moves it to the home
    // folder, where the relative name in the launch finds it.
    ASSERT_TRUE(QDir().rename(outside.packagePath(idea.id), fixture.home.filePath(QStringLiteral("Idea.ZoduzeIdea"))));
    makeShell();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "imported" : "already present");
        // Clears the request and leaves the ideas list, so the second round cannot pass on what
        // the first one left.
        shell->setCaptureRequest(std::nullopt);
        shell->navigation().selectLibrary(LibraryRoute::recent());
        launchWith({QStringLiteral("Idea.ZoduzeIdea")});
        EXPECT_TRUE(StudioTestFixture::waitFor([&] { return shell->captureRequest().has_value(); }));
        EXPECT_EQ(shell->navigation().activeLibraryRoute(), LibraryRoute::ideas());
        ASSERT_TRUE(shell->captureRequest() && shell->captureRequest()->idea);
        EXPECT_EQ(shell->captureRequest()->idea->id, idea.id);
    }
}

// Each row starts with the Lantern song shown and imports one file: two that reach a song and
// three that end in a sentence.
TEST_F(ShellEventsTest, ReviewFeedbackGoesIntoItsSongOrFailsWithItsSentence)
{
    const ReviewedSong shown = reviewedSong(QStringLiteral("Lantern"), QStringLiteral("Notes.ZuveziDozirari"));
    const ReviewedSong other = reviewedSong(QStringLiteral("Tidewater"), QStringLiteral("Other.zuvezidozirari"));
    // Well-formed but with random IDs, so the refusal comes from the song being unknown and not
    // from the file's format.
    const QString unknown = feedbackFile(QStringLiteral("Unknown.zuvezidozirari"), QUuid::createUuid(),
                                         QUuid::createUuid(), {});
    const QString notJson = StudioTestFixture::placeFile(fixture.home.filePath(QStringLiteral("Broken.zuvezidozirari")),
                                                         "{not json");
    const QString oversized = fixture.home.filePath(QStringLiteral("Huge.zuvezidozirari"));
    {
        // Resizing makes a file one byte over the limit without writing contents. The surrounding
        // block closes it before the import reads it.
        QFile file(oversized);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(ReviewFeedbackExchangeLogic::maximumFileBytes + 1));
    }

    struct Row {
        const char* trace;
        QString file;
        // An absent message means the import has to leave no error; an absent song means it has to
        // fail.
        std::optional<QString> message;
        std::optional<QUuid> importedInto;
    };
    const Row rows[] = {
        {"the shown song", shown.file, std::nullopt, shown.song.id},
        {"another catalogued song", other.file, std::nullopt, other.song.id},
        {"a song the catalogue does not know", unknown, wrongSong, std::nullopt},
        {"not JSON", notJson, unreadableFeedback, std::nullopt},
        {"over the size limit", oversized, unreadableFeedback, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.trace);
        // The model is shared by the rows, so a sentence from the row before would otherwise be
        // taken for this one's.
        fixture.appModel().setErrorMessage(std::nullopt);
        makeShell();
        showSong(shown.song);
        // Kept to tell importing into the workspace in place from opening the song again, which
        // would give another object.
        const std::shared_ptr<SongWorkspaceModel> before = shell->workspaceModel();
        StudioTestFixture::run(shell->importOpenedReviewFeedback(QUrl::fromLocalFile(row.file)));
        EXPECT_EQ(fixture.appModel().errorMessage(), row.message);
        // The rows that fail end here; what follows applies to feedback that reached a song.
        if (!row.importedInto) continue;
        // An ASSERT because the remaining checks describe this song's workspace. For the Tidewater
        // row it also proves that the shell moved away from Lantern.
        ASSERT_EQ(shell->workspaceModel()->songID(), *row.importedInto);
        EXPECT_EQ(shell->workspaceModel()->mode(), WorkspaceMode::review);
        EXPECT_EQ(shell->navigation().route(), AppRoute::project(*row.importedInto, ProjectRoute::review));
        EXPECT_EQ(shell->workspaceModel()->feedback().size(), 1);
        // The shown song's feedback is imported where it is, without opening it again.
        if (row.importedInto == shown.song.id) {
            EXPECT_EQ(shell->workspaceModel(), before);
        }
    }
}

// Importing feedback would switch to the review page, which a recording song must not leave Takes
// for. The import is refused and the take goes on.
TEST_F(ShellEventsTest, ReviewFeedbackLeavesARecordingSongInTakes)
{
    const ReviewedSong recorded = reviewedSong(QStringLiteral("Lantern"), QStringLiteral("Notes.zuvezidozirari"));
    makeShell();
    showSong(recorded.song);
    // Chosen before recording starts, so Takes is the page the refused import has to leave in
    // place.
    shell->selectProjectRoute(ProjectRoute::takes);
    StudioAppModel& model = fixture.appModel();
    TestAccess::recorder(model).start(TestAccess::audioStore(model)->incomingPath(),
                                      RecordingContext::song(recorded.song.id));
    ASSERT_TRUE(TestAccess::recorder(model).isRecording());

    StudioTestFixture::run(shell->importOpenedReviewFeedback(QUrl::fromLocalFile(recorded.file)));

    EXPECT_EQ(shell->workspaceModel()->mode(), WorkspaceMode::takes);
    EXPECT_EQ(shell->navigation().route(), AppRoute::project(recorded.song.id, ProjectRoute::takes));
    EXPECT_EQ(shell->navigation().openError(), u"Stop or discard the active recording before leaving Takes.");
    EXPECT_TRUE(shell->workspaceModel()->feedback().isEmpty()) << "the feedback waits for the file to be opened again";
    EXPECT_TRUE(TestAccess::recorder(model).isRecording());
    TestAccess::recorder(model).cancel();
}

// With the launch argument, an empty library is refreshed one time and a library with a song opens
// it. Without the argument neither is attempted.
TEST_F(ShellEventsTest, TheSeedSongOpensOnceAndAnEmptyLibraryIsRefreshedOnce)
{
    const QStringList seeded{QStringLiteral("ZazaduVodoro"), QStringLiteral("--open-seed-song")};
    {
        SCOPED_TRACE("empty library");
        // Start-up refreshes the library too; only the refreshes after it count. The shell starts its own once
        // it is shown over the loaded model; a refresh's end is the model's return to idle, announced even for
        // an empty library, where no list changes.
        StudioAppModel& model = fixture.loadedAppModel();
        // Start-up has to be over before counting begins, or its own refresh would be counted.
        ASSERT_TRUE(waitForIdle(model));
        // Ends the connection when this block closes, so the callback cannot touch the counter
        // after it is gone.
        QObject context;
        int refreshes = 0;
        QObject::connect(&model, &StudioAppModel::idle, &context, [&] { ++refreshes; });
        makeShell(seeded);
        EXPECT_TRUE(StudioTestFixture::waitFor([&] { return refreshes == 1; }));
        EXPECT_TRUE(shell->didAutoOpenSeedSong());
        // Announces loading changes by hand, the kind of event that could set off the automatic
        // refresh a second time; the count must stay at one.
        emit model.isLoadingChanged();
        emit model.isLoadingChanged();
        ASSERT_TRUE(waitForIdle(model));
        EXPECT_EQ(refreshes, 1);
        EXPECT_TRUE(shell->navigation().route().isLibrary());
    }
    {
        SCOPED_TRACE("a song in the library");
        const SongRecord song = fixture.addSong(QStringLiteral("Seed"));
        // The comparison case: the same library without the argument must leave the flag unset.
        makeShell({QStringLiteral("ZazaduVodoro")});
        EXPECT_FALSE(shell->didAutoOpenSeedSong());
        makeShell(seeded);
        // The flag is set by the time the shell is shown, whereas opening the song takes longer
        // and is awaited.
        EXPECT_TRUE(shell->didAutoOpenSeedSong());
        EXPECT_TRUE(StudioTestFixture::waitFor([&] { return shell->navigation().route().isProject(); }));
        EXPECT_EQ(shell->navigation().route().songID, song.id);
    }
}

// Start-up lists the interrupted recordings while it loads; the local-profile onboarding goes first.
class RecordingRecoveryTest : public ShellEventsTest {
protected:
    // A model that finds one interrupted recording at start-up.
    StudioAppModel& modelWithARecording(bool onboardingDue, bool loaded)
    {
        // Stored as the opposite, since the setting records that the onboarding was seen. It and
        // the recording must be in place before the model is first asked for, because start-up
        // reads them.
        UserDefaults().setBoolean(StudioAppModel::profileOnboardingSeenKey, !onboardingDue);
        // Uses the default folder because there is no model yet whose audio store could be asked.
        addRecording(AudioFileStore::defaultRootPath(), 10);
        // Unloaded, the model may still be starting up when the shell is made over it.
        return loaded ? fixture.loadedAppModel() : fixture.appModel();
    }
    // The hour keeps the names apart: 10 gives "Voice Sketch 2020-01-01 10.00.00.m4a" and 11 a
    // second file. It should have two digits, as no zero is added.
    static void addRecording(const QString& audioRoot, int hour)
    {
        StudioTestFixture::placeFile(
            audioRoot + QStringLiteral("/Incoming/Voice Sketch 2020-01-01 %1.00.00.m4a").arg(hour), "audio");
    }
    // Call it before adding further recordings, since it expects exactly the one from
    // modelWithARecording.
    void waitForStartUp(StudioAppModel& model)
    {
        ASSERT_TRUE(StudioTestFixture::waitFor([&] { return !model.isLoading(); }));
        ASSERT_EQ(model.pendingRecordings().size(), 1);
    }
};

// The offer appears for a model that is already loaded, and again after being dismissed once a new
// recording is found.
TEST_F(RecordingRecoveryTest, OffersTheRecordingsWhenFirstShownAndWhenMoreTurnUp)
{
    StudioAppModel& model = modelWithARecording(false, true);
    waitForStartUp(model);
    makeShell();
    EXPECT_TRUE(shell->showsRecordingRecovery());

    // Dismissed first, so the flag seen at the end must come from the second recording.
    shell->setShowsRecordingRecovery(false);
    addRecording(TestAccess::audioStore(model)->rootPath(), 11);
    model.refreshRecoveryCandidates();
    EXPECT_TRUE(shell->showsRecordingRecovery());
}

// Here the shell may be shown before start-up has listed the recordings, so the offer has to
// follow when loading ends.
TEST_F(RecordingRecoveryTest, OffersTheRecordingsStartUpFoundOnceItEnds)
{
    StudioAppModel& model = modelWithARecording(false, false);
    makeShell();
    // Start-up may have ended already on a quick machine: only while it runs is nothing offered yet.
    if (model.isLoading()) {
        EXPECT_FALSE(shell->showsRecordingRecovery());
    }
    waitForStartUp(model);
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return shell->showsRecordingRecovery(); }));
}

// While the onboarding is due the recordings are held back, and finishing it brings up the offer
// without another refresh.
TEST_F(RecordingRecoveryTest, WaitsForTheProfileOnboardingToFinish)
{
    StudioAppModel& model = modelWithARecording(true, true);
    waitForStartUp(model);
    // Makes sure the onboarding really is due; otherwise the missing offer below would prove
    // nothing.
    ASSERT_TRUE(model.shouldPresentProfileOnboarding());
    makeShell();
    // Adds a second recording during the onboarding, as finding more must not break the wait
    // either.
    addRecording(TestAccess::audioStore(model)->rootPath(), 11);
    model.refreshRecoveryCandidates();
    EXPECT_FALSE(shell->showsRecordingRecovery());

    // Saving the profile finishes the onboarding. The offer is checked directly afterwards, so it
    // has to be made by the time the save has completed.
    ASSERT_TRUE(StudioTestFixture::run(
        model.saveLocalProfile(StudioTestFixture::makeProfile(QStringLiteral("Ada"), std::nullopt), std::nullopt)));
    EXPECT_TRUE(shell->showsRecordingRecovery());
}

}  // namespace
}  // namespace zoduze::testing

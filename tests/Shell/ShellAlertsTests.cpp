/*
 * Drives the shell window's message boxes from the state that raises them and checks that
 * dismissing a box clears that state. The tests set an error or notice on the application model,
 * the navigation or the song's workspace, look the box up by its object name, then click its
 * button and read the source back. Sources and shell are linked both ways, so a source cleared
 * elsewhere must close the box too. The recording tests start a real take first and follow the
 * choice made through the recorder, the route and the library's refresh. Conditions that must
 * exist at start-up are laid on disk before the shell is made.
 */
#include "Foundation/UserDefaults.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Navigation/AppNavigationModel.h"
#include "Shell/AppShellView.h"
#include "Shell/ShellPresentationTest.h"
#include "common/ModelIdle.h"
#include "common/Screenshot.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

// Adds the error alert's handling to the shell fixture. Lookups go by object name each time, so no
// pointer to an alert is held after the click that closes it.
class ShellAlertsTest : public ShellPresentationTest {
protected:
    // Null when no error alert is on show; the tests use that as the sign that nothing is left to
    // acknowledge.
    QMessageBox* errorAlert() const { return presented<QMessageBox>(QStringLiteral("error-alert")); }

    // Clicks "OK" on each error alert in turn and gives the texts they showed.
    QStringList acknowledgeEveryError()
    {
        // The texts keep the order in which the alerts came, repeats included, so comparing the
        // list proves both the order of the sources and that no sentence was shown twice.
        QStringList shown;
        while (QMessageBox* alert = errorAlert()) {
            // Stops an alert that comes back after every "OK" from looping for ever. The check
            // precedes the append, so at most six texts are gathered, more than any test here
            // expects, and the comparison then fails instead of hanging.
            if (shown.size() > 5) break;
            shown.append(alert->text());
            QTest::mouseClick(alert->findChild<QPushButton*>(QStringLiteral("error-alert-ok")), Qt::LeftButton);
        }
        return shown;
    }
};

// Runs the combinations of three sources through one shell and one workspace. In the row "all
// three", the first alert shows the application's sentence, its "OK" also clears the open error,
// which therefore never appears, and the song's sentence follows as a second alert: two texts from
// three sources.
TEST_F(ShellAlertsTest, TheErrorAlertShowsEachSourceOnceAndOkClearsWhatItShowed)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
    makeLoadedShell().setWorkspaceModel(workspace);
    StudioAppModel& model = fixture.appModel();
    AppNavigationModel& navigation = shell->navigation();

    // One combination: an empty optional means the source has no error, and `shown` lists the
    // alert texts expected in order. The field `song` is an error message here, unlike the record
    // of the same name outside.
    struct Row {
        const char* name;
        std::optional<QString> app, open, song;
        QStringList shown;
    };
    const QString a = QStringLiteral("The project could not be opened.");
    const QString o = QStringLiteral("Stop or discard the active recording before opening another project.");
    const QString s = QStringLiteral("This recording belongs to another open song.");
    const Row rows[] = {
        {"none", {}, {}, {}, {}},
        {"application only", a, {}, {}, {a}},
        {"open error only", {}, o, {}, {o}},
        {"song only", {}, {}, s, {s}},
        // One "OK" acknowledges both window-wide sources.
        {"application and open error", a, o, {}, {a}},
        {"application and song", a, {}, s, {a, s}},
        {"application and the same sentence from the song", a, {}, a, {a}},
        {"open error and song", {}, o, s, {o, s}},
        {"all three", a, o, s, {a, s}},
        {"open error and the same sentence from the song", {}, o, o, {o}},
        // Shown as written, not as markup.
        {"markup", QStringLiteral("<b>Harbour</b> & co"), {}, {}, {QStringLiteral("<b>Harbour</b> & co")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The song's error is set first and the application's last, the reverse of the order in
        // which they must be shown. In "application and song" the alert that the song raised
        // therefore has to give way to the application's sentence. An empty value clears these two
        // sources, while the open error is set only when the row has one, so it relies on the
        // previous row's "OK" to be gone.
        workspace->setErrorMessage(row.song);
        if (row.open) navigation.failOpeningProject(*row.open);
        model.setErrorMessage(row.app);
        // The row "none" has no alert to inspect. An alert missing from another row is still
        // caught, because the list of acknowledged texts would then differ from `shown`.
        if (QMessageBox* alert = errorAlert()) {
            EXPECT_EQ(alert->windowTitle(), u"Zazadu Vodoro");
            EXPECT_EQ(alert->textFormat(), Qt::PlainText);
            EXPECT_TRUE(alert->isModal());
        }
        EXPECT_EQ(acknowledgeEveryError(), row.shown);
        // The three sources must be empty again, both to prove that "OK" reached the models behind
        // the alert and to give the next row a clean start.
        EXPECT_FALSE(model.errorMessage());
        EXPECT_FALSE(navigation.openError());
        EXPECT_FALSE(workspace->errorMessage());
    }
}

TEST_F(ShellAlertsTest, TheErrorAlertFollowsItsSources)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
    makeLoadedShell();
    StudioAppModel& model = fixture.appModel();

    // Escape acknowledges as "OK" does.
    model.setErrorMessage(QStringLiteral("The project could not be opened."));
    shell->navigation().failOpeningProject(QStringLiteral("Open error."));
    ASSERT_NE(errorAlert(), nullptr);
    saveScreenshot(errorAlert(), QStringLiteral("error-alert"));
    QTest::keyClick(errorAlert(), Qt::Key_Escape);
    EXPECT_EQ(errorAlert(), nullptr);
    EXPECT_FALSE(model.errorMessage());
    EXPECT_FALSE(shell->navigation().openError());

    // A message the song had before the window held it shows once the window holds the song; acknowledged in
    // a song window of the same song, it closes here too.
    workspace->setErrorMessage(QStringLiteral("Save failed."));
    // The workspace already has its error, but the shell does not hold that workspace yet, so
    // nothing may show.
    EXPECT_EQ(errorAlert(), nullptr);
    shell->setWorkspaceModel(workspace);
    ASSERT_NE(errorAlert(), nullptr);
    EXPECT_EQ(errorAlert()->text(), u"Save failed.");
    // Clears the message at its source, with no click, as another window's acknowledgement would;
    // the alert has to follow the model and close by itself.
    workspace->setErrorMessage(std::nullopt);
    EXPECT_EQ(errorAlert(), nullptr);

    // A new message replaces the one on screen.
    model.setErrorMessage(QStringLiteral("First."));
    model.setErrorMessage(QStringLiteral("Second."));
    ASSERT_NE(errorAlert(), nullptr);
    EXPECT_EQ(errorAlert()->text(), u"Second.");
    // Exactly one presented name shows that the second message took over the alert and was not
    // stacked over the first.
    EXPECT_EQ(presentedNames(), QStringList{QStringLiteral("error-alert")});
}

TEST_F(ShellAlertsTest, SettingsThatCannotBeSavedAreToldOnceInTheWindow)
{
    // Has to come before the shell is made, since the failure is expected on show as soon as
    // loading is done. A folder at that path makes writing a file there impossible, whatever
    // rights the test runs with.
    ASSERT_TRUE(QDir().mkpath(UserDefaults().filePath()));  // a folder where the settings file belongs
    makeLoadedShell();
    ASSERT_NE(errorAlert(), nullptr);
    saveScreenshot(errorAlert(), QStringLiteral("settings-not-saved-alert"));
    const QStringList shown = acknowledgeEveryError();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Zoduze could not save its settings: a folder stands where the "
                                                   "file")))
        << shown[0].toStdString();

    // A second failed write still reports false to its caller, but must not raise the alert again.
    // The events are processed first so that a report waiting in the queue would have appeared.
    EXPECT_FALSE(UserDefaults().setBoolean(StudioAppModel::profileOnboardingSeenKey, false));
    QCoreApplication::processEvents();
    EXPECT_EQ(errorAlert(), nullptr);
}

TEST_F(ShellAlertsTest, AReviewFeedbackFileTheShownSongRefusesIsReportedInThePrimaryWindow)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
    // The song must be loaded before the import, so that the refusal comes from the file's content
    // and not from a workspace without a song.
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return workspace->song().has_value(); }));
    makeLoadedShell();
    shell->setWorkspaceModel(workspace);
    shell->navigation().completeOpeningProject(song.id);

    const QString path = StudioTestFixture::placeFile(fixture.home.filePath(QStringLiteral("notes.zuvezidozirari")),
                                                      "not feedback");
    // A refused import gives no value back; the reason travels through the workspace's error
    // message, which the alert must show word for word.
    EXPECT_FALSE(StudioTestFixture::run(workspace->importReviewFeedback(path)).has_value());
    ASSERT_TRUE(workspace->errorMessage().has_value());
    ASSERT_NE(errorAlert(), nullptr);
    EXPECT_EQ(errorAlert()->text(), *workspace->errorMessage());
    EXPECT_EQ(acknowledgeEveryError(), QStringList{*workspace->errorMessage()});
}

TEST_F(ShellAlertsTest, TheCatalogueRecoveryNoticeWaitsForStartUpAndGoesForGood)
{
    const QString message = QStringLiteral("Zoduze rebuilt its local catalogue after the cache could not be opened. "
                                           "Your project and Idea packages were not changed.");
    StudioAppModel& model = fixture.appModel();
    // The shell is made without waiting for loading, because the notice has to arrive while the
    // model still loads. Finishing the load below is what lets it appear.
    makeShell();
    model.setStorageRecoveryMessage(message);
    ASSERT_TRUE(model.isLoading());
    EXPECT_EQ(presented(QStringLiteral("storage-recovery-alert")), nullptr);

    fixture.loadedAppModel();
    auto* alert = presented<QMessageBox>(QStringLiteral("storage-recovery-alert"));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), u"Local catalogue recovered");
    EXPECT_EQ(alert->text(), message);
    QTest::mouseClick(alert->findChild<QPushButton*>(QStringLiteral("storage-recovery-alert-ok")), Qt::LeftButton);
    EXPECT_FALSE(model.storageRecoveryMessage());
    EXPECT_EQ(presented(QStringLiteral("storage-recovery-alert")), nullptr);
}

TEST_F(ShellAlertsTest, BlockedStorageShowsNeitherTheRecoveryNoticeNorTheOnboarding)
{
    // A plain file where the support folder belongs blocks the storage, and it must be there
    // before the application model first looks. The recovery message is then set and yet must not
    // be presented; waiting for idle gives a late box or sheet its chance to show.
    StudioTestFixture::placeFile(StudioTestFixture::applicationSupportPath(), "not a folder");
    makeShell();
    ASSERT_TRUE(fixture.appModel().storageIsBlocked());
    ASSERT_TRUE(fixture.appModel().storageRecoveryMessage().has_value());
    ASSERT_TRUE(waitForIdle(fixture.appModel()));
    EXPECT_EQ(presentedNames(), QStringList());
}

// Another program holding the library: the import waits its while, then the alert says so in a sentence
// that says what to do, and nothing of the import is left beside the library.
TEST_F(ShellAlertsTest, ALockedLibraryIsToldInASentence)
{
    makeLoadedShell();
    StudioAppModel& model = fixture.appModel();
    const QString source = StudioTestFixture::placeFile(fixture.home.filePath(QStringLiteral("Song.cho")),
                                                        "{title: Locked Out}\n[C]Hello\n");
    const QString package = fixture.home.filePath(QStringLiteral("Locked Out.vtr"));
    {
        // Opened with no busy timeout, so taking the lock fails at once if the program is writing
        // at that moment. The lock lasts for the whole import; at the end of the block the
        // connection closes, which rolls its transaction back and frees the library.
        SQLite::Database other(
            (StudioTestFixture::applicationSupportPath() + QStringLiteral("/studio.sqlite")).toStdString(),
            SQLite::OPEN_READWRITE);
        other.exec("BEGIN EXCLUSIVE");
        EXPECT_EQ(StudioTestFixture::run(model.importSong(source, package)), std::nullopt);
    }
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return errorAlert() != nullptr; }));
    EXPECT_EQ(errorAlert()->windowTitle(), u"Zazadu Vodoro");
    EXPECT_EQ(errorAlert()->text(),
              QStringLiteral("The library is in use by another program and stayed locked. Quit any other copy of "
                             "Zazadu Vodoro and any program that has the library open, then try again."));
    saveScreenshot(errorAlert(), QStringLiteral("shell-library-locked-alert"));
    EXPECT_FALSE(QFileInfo::exists(package));
    EXPECT_EQ(acknowledgeEveryError().size(), 1);
}

// Starts each test with a take running and the question about it already on screen, so a test only
// has to choose an answer and check what became of the recording.
class RecordingDecisionTest : public ShellAlertsTest {
protected:
    // The shell on a song whose take is recording.
    void SetUp() override
    {
        ShellAlertsTest::SetUp();
        song = fixture.addSong(QStringLiteral("Harbour"));
        makeLoadedShell().setWorkspaceModel(fixture.workspaceModel(song.id));
        shell->navigation().completeOpeningProject(song.id);
        StudioAppModel& model = fixture.appModel();
        TestAccess::recorder(model).start(TestAccess::audioStore(model)->incomingPath(),
                                          RecordingContext::song(song.id));
        ASSERT_TRUE(TestAccess::recorder(model).isRecording());
        // Copied while the take runs, so the test still knows which file to look for after the
        // recorder has finished with it.
        recording = *TestAccess::recorder(model).recordingPath();
        shell->setShowsRecordingDecision(true);
    }

    QMessageBox* decision() const { return presented<QMessageBox>(QStringLiteral("recording-decision")); }
    void choose(const char* button)
    {
        // A fatal failure leaves only this helper, not the test that called it, so the caller's
        // later checks still run.
        ASSERT_NE(decision(), nullptr);
        QTest::mouseClick(decision()->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        EXPECT_FALSE(shell->showsRecordingDecision());
        EXPECT_EQ(decision(), nullptr);
    }

    // The return ends with the library's refresh; the test waits for it, so no return outlives the shell.
    void chooseAndWaitForTheLibrary(const char* button)
    {
        // The spy is made before the click so that an idle signal sent during it is counted. Being
        // idle is not enough by itself, since the model may be idle before the refresh begins; a
        // signal after the click together with idleness now shows that the refresh has ended.
        QSignalSpy refreshed(&fixture.appModel(), &StudioAppModel::idle);
        choose(button);
        StudioAppModel& model = fixture.appModel();
        EXPECT_TRUE(StudioTestFixture::waitFor([&] {
            return !TestAccess::recorder(model).isRecording() && shell->navigation().route().isLibrary()
                && !refreshed.isEmpty() && model.isIdle();
        }));
    }

    SongRecord song;
    QString recording;
};

TEST_F(RecordingDecisionTest, AsksWithItsTitleAndCancelLeavesEverythingAsItWas)
{
    QMessageBox* dialog = decision();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), u"A take is still recording");
    EXPECT_EQ(dialog->text(), u"A take is still recording");
    EXPECT_EQ(dialog->informativeText(),
              u"Choose what should happen to the active recording before returning to the project library.");
    struct Button {
        QString text;
        QMessageBox::ButtonRole role;
    };
    // Text and role are checked as pairs, in no particular order. Three buttons in all and three
    // different matches leave no room for an extra one.
    QList<Button> buttons;
    for (QAbstractButton* button : dialog->buttons()) buttons.append({button->text(), dialog->buttonRole(button)});
    const auto has = [&](const char* text, QMessageBox::ButtonRole role) {
        return std::any_of(buttons.begin(), buttons.end(),
                           [&](const Button& b) { return b.text == QString::fromUtf8(text) && b.role == role; });
    };
    EXPECT_EQ(buttons.size(), 3);
    EXPECT_TRUE(has("Stop, Save, and Return", QMessageBox::AcceptRole));
    EXPECT_TRUE(has("Discard Recording and Return", QMessageBox::DestructiveRole));
    EXPECT_TRUE(has("Cancel", QMessageBox::RejectRole));
    saveScreenshot(dialog, QStringLiteral("recording-decision"));

    const AppRoute route = shell->navigation().route();
    choose("recording-decision-cancel");
    EXPECT_TRUE(TestAccess::recorder(fixture.appModel()).isRecording());
    EXPECT_EQ(shell->navigation().route(), route);
    EXPECT_EQ(shell->workspaceModel()->songID(), song.id);
    // Cancel left the take running, so the test ends it itself before the fixture is taken down.
    TestAccess::recorder(fixture.appModel()).cancel();
}

TEST_F(RecordingDecisionTest, StopSaveAndReturnKeepsTheTakeAndShowsTheLibrary)
{
    chooseAndWaitForTheLibrary("recording-decision-save");
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return fixture.workspaceModel(song.id)->takes().size() == 1; }));
}

TEST_F(RecordingDecisionTest, DiscardRecordingAndReturnDropsTheRecordingAndItsJournal)
{
    chooseAndWaitForTheLibrary("recording-decision-discard");
    EXPECT_FALSE(QFileInfo::exists(recording));
    // The journal lies beside the recording, under the recording's full file name with
    // ".recording.json" added; a discard has to remove both.
    EXPECT_FALSE(QFileInfo::exists(recording + QStringLiteral(".recording.json")));
}

}  // namespace
}  // namespace zoduze::testing

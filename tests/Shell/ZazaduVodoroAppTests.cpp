/*
 * Drives a whole ZazaduVodoroApp over a test fixture's app model and checks its windows as a user
 * would meet them: the primary window, song windows, settings, and the sheets and alerts over
 * them. Tests on the fixture first prepare songs, environment, palette or user defaults, then call
 * makeApp and inspect the live widgets by pointer, object name, size, palette or focus chain. Much
 * of what the windows do finishes in the event loop, so such checks wait for a condition instead
 * of reading it at once. The one table test needs no app, only the size calculation.
 */
#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/StudioAppearance.h"
#include "DesignSystem/StudioWindowFit.h"
#include "Foundation/AppInfo.h"
#include "Foundation/UserDefaults.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Shell/AppShellView.h"
#include "Shell/StudioAppDelegate.h"
#include "Shell/ZazaduVodoroApp.h"
#include "Sync/StudioCloudConfiguration.h"
#include "Views/Workspace/SongWindowRoot.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "common/MemoryNavigationStore.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

class ZazaduVodoroAppTest : public ::testing::Test {
protected:
    // The new app is built before the assignment destroys the one held so far, so a second call in
    // a test would have two alive for a moment and leave references into the first one dangling.
    // Navigation goes to a fresh in-memory store, so nothing carries over from one app to the
    // next.
    ZazaduVodoroApp& makeApp(QVariantMap bundleValues = {})
    {
        app = std::make_unique<ZazaduVodoroApp>(fixture.loadedAppModel(), std::move(bundleValues),
                                                std::make_shared<MemoryNavigationStore>());
        return *app;
    }

    StudioTestFixture fixture;
    // Declared after the fixture, so it is destroyed first, while the app model it works on still
    // exists.
    std::unique_ptr<ZazaduVodoroApp> app;
};

TEST(FittedWindowSize, AWindowStartsWithinTheScreensFreeArea)
{
    const struct {
        // The expected sizes leave 16 free across and 48 down, and shrink only the side that needs
        // it: 1280 - 16 = 1264 still holds 1180, while 690 - 48 = 642 replaces 760. At 960 x 540
        // both sides give way, to 944 x 492. The invalid QSize() must count as unknown, not as a
        // tiny screen.
        QSize available;
        QSize expected;
    } rows[] = {
        {QSize(2560, 1400), QSize(1180, 760)},  // room enough: the size asked for
        {QSize(1280, 690), QSize(1180, 642)},   // 1920 x 1080 at 150 %, a panel at the top
        {QSize(960, 540), QSize(944, 492)},     // 1920 x 1080 at 200 %
        {QSize(), QSize(1180, 760)},            // no screen known
    };
    for (const auto& row : rows) {
        // Names the failing row by its height, which is -1 for the row without a screen.
        SCOPED_TRACE(row.available.height());
        EXPECT_EQ(StudioWindowFit::fittedWindowSize(QSize(1180, 760), row.available), row.expected);
    }
}

TEST_F(ZazaduVodoroAppTest, ShowsThePrimaryWindowAtLaunch)
{
    // This is the one test that passes a bundle value; the others start with an empty map.
    makeApp({{QString::fromLatin1(AppInfo::updateSigningKeyKey), QStringLiteral("c2lnbmluZw==")}});
    // Delivers the events posted during construction before visibility and size are read.
    QCoreApplication::processEvents();

    PrimaryWindow& primary = app->primaryWindow();
    EXPECT_TRUE(primary.isVisible());
    EXPECT_EQ(primary.windowTitle(), u"Zazadu Vodoro");
    EXPECT_EQ(PrimaryWindow::defaultSize, QSize(1180, 760));
    // The window starts no larger than the screen's free area allows, and never smaller than its content.
    EXPECT_EQ(
        primary.size(),
        StudioWindowFit::fittedWindowSize(PrimaryWindow::defaultSize, primary.screen()->availableGeometry().size())
            .expandedTo(primary.minimumSize()));
    // Small enough for a laptop screen at a large scale.
    EXPECT_EQ(primary.minimumSize(), QSize(980, 560));
    // Compares addresses: the shell has to work on the fixture's own model, or changes made
    // through the fixture would not reach the window.
    EXPECT_EQ(&primary.shell().appModel(), &fixture.appModel());

    // Closing only hides the primary window. The reference stays valid, and showPrimaryWindow
    // brings back the same object, so a window deleted on close would break the lines below.
    primary.close();
    EXPECT_FALSE(primary.isVisible());
    EXPECT_EQ(&app->showPrimaryWindow(), &primary);
    EXPECT_TRUE(primary.isVisible());
}

TEST_F(ZazaduVodoroAppTest, ThePrimaryWindowRefusesToCloseWhileATakeRecords)
{
    makeApp();
    PrimaryWindow& primary = app->primaryWindow();
    StudioAudioRecorder& recorder = TestAccess::recorder(fixture.appModel());
    recorder.startWithContextID(fixture.home.filePath(QStringLiteral("Incoming")), std::nullopt);
    // Fatal on failure, because without a running recording the refusal below would have nothing
    // to prove.
    ASSERT_TRUE(recorder.isRecording());
    // QWidget::close returns false when the window ignores the close event, and the window then
    // stays visible.
    EXPECT_FALSE(primary.close());
    EXPECT_TRUE(primary.isVisible());

    // The refusal depends on the recorder's state at the moment of closing: once the take is
    // cancelled, the same call succeeds.
    recorder.cancel();
    EXPECT_TRUE(primary.close());
    EXPECT_FALSE(primary.isVisible());
}

TEST_F(ZazaduVodoroAppTest, SongWindowsOfOneSongShareItsModelBeyondTheirLives)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Copper Wire"));
    makeApp();
    // The two requests differ only in their window id. The whole request decides which window is
    // meant, while the song id alone decides which model it gets.
    const ProjectWindowRequest first{QUuid::createUuid(), song.id};
    const ProjectWindowRequest second{QUuid::createUuid(), song.id};

    auto* firstWindow = qobject_cast<SongWindowRoot*>(app->openSongWindow(first));
    auto* secondWindow = qobject_cast<SongWindowRoot*>(app->openSongWindow(second));
    ASSERT_TRUE(firstWindow && secondWindow);
    EXPECT_NE(firstWindow, secondWindow);
    EXPECT_EQ(app->openSongWindow(first), firstWindow) << "a request already open is brought forward";
    // The title at this point is the general word, not the song's own "Copper Wire".
    EXPECT_EQ(firstWindow->windowTitle(), u"Song");
    EXPECT_EQ(firstWindow->size(),
              StudioWindowFit::fittedWindowSize(QSize(1440, 900), firstWindow->screen()->availableGeometry().size())
                  .expandedTo(firstWindow->minimumSize()));
    // Both windows must hold the same pointer, not equal copies, for a change made in one to show
    // in the other.
    const std::shared_ptr<SongWorkspaceModel> model = firstWindow->model();
    EXPECT_EQ(secondWindow->model(), model);
    SongWorkspaceView* workspace = firstWindow->workspace();
    EXPECT_TRUE(workspace->includesToolbar() && workspace->showsSidebar() && workspace->showsInspector());

    // Closing both leaves the model in the registry: the next window gets it again.
    const std::weak_ptr<SongWorkspaceModel> kept = model;
    firstWindow->close();
    secondWindow->close();
    // The app may drop a closed window's request only once events have run, so the test waits for
    // the list to empty before it opens another window.
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return app->openSongWindowRequests().isEmpty(); }));
    // A new window id, so this cannot be matched to either of the earlier requests; only the song
    // is the same.
    auto* again = qobject_cast<SongWindowRoot*>(
        app->openSongWindow(ProjectWindowRequest{QUuid::createUuid(), song.id}));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->model(), kept.lock());
    // Despite its name, makeWorkspaceModel returns the model a song already has instead of making
    // a second one.
    EXPECT_EQ(again->model(), fixture.appModel().makeWorkspaceModel(song.id));
}

TEST_F(ZazaduVodoroAppTest, AWindowWithoutRequestSaysTheSongIsUnavailableInTheSystemsLook)
{
    // The application palette is shared by the whole process, so it is kept here and put back at
    // the end; later tests would otherwise start in the dark look.
    const QPalette before = QApplication::palette();
    StudioAppearance::applyDark();
    makeApp();
    // Having no request is not a failure: a window still comes back, with the placeholder as its
    // content.
    QMainWindow* window = app->openSongWindow(std::nullopt);
    auto* placeholder = window->findChild<ContentUnavailableView*>("song-unavailable");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->title(), u"Song unavailable");
    EXPECT_EQ(placeholder->symbol(), u"music.note");
    EXPECT_FALSE(placeholder->description().has_value());
    // The placeholder follows the system's palette while the primary window, checked next, stays
    // dark, so the two looks exist side by side in one process.
    EXPECT_EQ(placeholder->palette().color(QPalette::Window),
              StudioAppearance::systemPalette().color(QPalette::Window));
    EXPECT_TRUE(StudioAppearance::isDark(app->primaryWindow().palette()));
    // A window opened without a request adds nothing to the list of open requests.
    EXPECT_TRUE(app->openSongWindowRequests().isEmpty());
    saveScreenshot(window, QStringLiteral("song-unavailable"));
    QApplication::setPalette(before);
}

TEST_F(ZazaduVodoroAppTest, EveryWindowShowsTheSquareApplicationIconAtEveryThemeSize)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Copper Wire"));
    // The icon is drawn away from the window's thread and given once drawn, by each start of the program.
    QApplication::setWindowIcon(QIcon());
    makeApp();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->primaryWindow().windowIcon().isNull(); }));
    // One window of each kind: primary, song, song unavailable and settings. The settings window
    // is shown by the call that fetches it.
    QWidget* windows[] = {&app->primaryWindow(),
                          app->openSongWindow(ProjectWindowRequest{QUuid::createUuid(), song.id}),
                          app->openSongWindow(std::nullopt), &app->showSettings()};
    for (QWidget* window : windows) {
        SCOPED_TRACE(window->objectName().toStdString());
        const QIcon icon = window->windowIcon();
        ASSERT_FALSE(icon.isNull());
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
            EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
            // Drawn, not empty: the mark stands out from the background at the smallest size too.
            const QImage image = icon.pixmap(QSize(size, size)).toImage();
            // QIcon may return a pixmap smaller than the size asked for, so having some image is
            // not enough.
            EXPECT_EQ(image.size(), QSize(size, size));
            // Compares the centre with a point up and to the left of it: at 16 these are (8, 8)
            // and (4, 2), at 512 they are (256, 256) and (128, 64). A blank or single-coloured
            // image has equal colours there and fails.
            EXPECT_NE(image.pixelColor(size / 2, size / 2), image.pixelColor(size / 4, size / 8)) << size;
        }
    }
}

TEST_F(ZazaduVodoroAppTest, TheSettingsWindowHasOneFixedSize)
{
    makeApp();
    QWidget& settings = app->showSettings();
    EXPECT_TRUE(settings.isVisible());
    EXPECT_EQ(settings.size(), QSize(620, 560));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(settings.minimumSize(), settings.maximumSize());
    // Asking again returns the window already open, not a second one.
    EXPECT_EQ(&app->showSettings(), &settings);
}

TEST_F(ZazaduVodoroAppTest, TheSettingsWindowReadsAsAWindowAndOpensWhollyOnTheScreen)
{
    makeApp();
    QWidget& primary = app->showPrimaryWindow();
    // The window system settles a window's frame and position when it shows it, so both windows
    // must be exposed before their geometry is compared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&primary));
    QWidget& settings = app->showSettings();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&settings);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Window);
    EXPECT_EQ(accessible->text(QAccessible::Name), u"Settings");
    const QRect free = settings.screen()->availableGeometry();
    const QRect placed = settings.frameGeometry();
    // One side being too large is enough: in a free area of 960 x 540 the 620 wide window fits
    // across, but its height of 560 does not, so only the corner is checked.
    if (placed.width() > free.width() || placed.height() > free.height()) {
        // A screen smaller than the window (as at 200% on the test screen): its top left corner stays on it.
        EXPECT_EQ(placed.topLeft(), free.topLeft());
        return;
    }
    // Uses the frame geometry, so the title bar and borders have to be on the screen as well as
    // the content.
    EXPECT_TRUE(free.contains(placed));
    EXPECT_GT(placed.left(), free.left()) << "not at the screen's left edge";
}

// The beta feedback sheet and the account sheet are the primary window's: the settings window's "Beta Feedback…"
// and a song window's "Sign In…" bring them up there, and nothing opens over the window the button is in.
TEST_F(ZazaduVodoroAppTest, TheSettingsAndSongWindowsAskThePrimaryWindowForItsSheets)
{
    // Set before the fixture is asked for anything else, so that the app model is made with a
    // cloud configuration, which the sign-in path below works with.
    fixture.adjustEnvironment = [](StudioAppModel::Environment& environment) {
        environment.cloudConfiguration = StudioCloudConfiguration{
            QUrl(QStringLiteral("https://backend.example.com")), QStringLiteral("publishable"),
            QUrl(QStringLiteral("zoduze-studio://auth/callback")), QUrl(QStringLiteral("https://review.example.com"))};
    };
    UserDefaults().setBoolean(StudioAppModel::profileOnboardingSeenKey, true);
    const SongRecord song = fixture.addSong(QStringLiteral("Signal Fire"));
    makeApp();
    AppShellView& shell = app->primaryWindow().shell();
    // The visible sheet of that name over the primary window (a profile sheet may show there as well).
    const auto primaryShows = [&](const char* name) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* sheet = qobject_cast<QDialog*>(window);
            // Name and owner are checked together, so a sheet of the right name over the settings
            // or song window does not count.
            if (sheet && sheet->isVisible() && sheet->objectName() == QLatin1String(name)
                && internal::openedOver(sheet) == &app->primaryWindow())
                return true;
        }
        return false;
    };

    QWidget& settings = app->showSettings();
    // Key presses go to the active window, so the button cannot be pressed by keyboard before
    // this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    pressShownButtonByKeyboard(&settings, QStringLiteral("settings-beta-feedback"));
    // The shell's flag is set by the key press itself, while the sheet that follows from it may
    // need the event loop and is waited for.
    EXPECT_TRUE(shell.showsBetaFeedback());
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return primaryShows("beta-feedback-sheet"); }));
    EXPECT_EQ(presented(&settings), nullptr);
    // Clearing the flag takes the sheet away, so the shell's state drives the sheet in both
    // directions.
    shell.setShowsBetaFeedback(false);
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return !primaryShows("beta-feedback-sheet"); }));
    settings.close();

    auto* window = qobject_cast<SongWindowRoot*>(
        app->openSongWindow(ProjectWindowRequest{QUuid::createUuid(), song.id}));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return !window->model()->isLoading(); }));
    window->workspace()->setShowsCollaborators(true);
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return presented(window) != nullptr; }));
    // This sheet does belong over the song window; only the sign-in it asks for has to appear over
    // the primary window.
    QDialog* collaborators = presented(window);
    ASSERT_EQ(collaborators->objectName(), u"collaboration-sheet");
    pressShownButtonByKeyboard(collaborators, QStringLiteral("collaboration-sign-in"));
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return shell.isSigningIn(); }));
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return primaryShows("authentication-sheet"); }));
}

TEST_F(ZazaduVodoroAppTest, EverySongWindowShowsItsSongsErrorInTheErrorAlert)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Copper Wire"));
    makeApp();
    QMainWindow* first = app->openSongWindow(ProjectWindowRequest{QUuid::createUuid(), song.id});
    QMainWindow* second = app->openSongWindow(ProjectWindowRequest{QUuid::createUuid(), song.id});
    // Counts only an alert on show. One that exists but is hidden gives null, the same as none at
    // all.
    const auto alertOf = [](QMainWindow* window) -> QMessageBox* {
        for (auto* alert : window->findChildren<QMessageBox*>(QStringLiteral("error-alert")))
            if (alert->isVisible()) return alert;
        return nullptr;
    };
    EXPECT_EQ(alertOf(first), nullptr);

    const std::shared_ptr<SongWorkspaceModel> model = qobject_cast<SongWindowRoot*>(first)->model();
    // The message is set on the first window's model only. It reaches the second window because
    // both share that model.
    model->setErrorMessage(QStringLiteral("The take could not be saved."));
    for (QMainWindow* window : {first, second}) {
        QMessageBox* alert = alertOf(window);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->text(), u"The take could not be saved.");
        EXPECT_EQ(alert->windowTitle(), u"Zazadu Vodoro");
        // As plain text, a message that contains markup characters is shown as written and not
        // interpreted.
        EXPECT_EQ(alert->textFormat(), Qt::PlainText);
    }
    saveScreenshot(alertOf(first), QStringLiteral("song-window-error"));

    // "OK" in one window clears the song's message, and with it the other window's alert.
    QTest::mouseClick(alertOf(first)->findChild<QPushButton*>(QStringLiteral("error-alert-ok")), Qt::LeftButton);
    // The click clears the message at once, but the alerts may close later, so only their
    // disappearance is waited for.
    EXPECT_FALSE(model->errorMessage().has_value());
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return !alertOf(first) && !alertOf(second); }));
}

TEST_F(ZazaduVodoroAppTest, TheSettingsWindowIsNamedClosesByItsKeysAndStartsTheKeyboardOnAControl)
{
    // A returning writer's: the profile sheet of a first start would hold the keyboard, the settings included.
    UserDefaults().setBoolean(StudioAppModel::profileOnboardingSeenKey, true);
    makeApp();
    // The second pass also shows that settings closed by Escape can be opened, activated and
    // closed again.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        SCOPED_TRACE(keys.toString().toStdString());
        QWidget& settings = app->showSettings();
        EXPECT_EQ(settings.windowTitle(), u"Settings");
        ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
        // The focus chain is a ring, so the walk ends either at the first visible widget that
        // takes Tab or back at the window itself. In the second case the cast below fails and the
        // message names the window.
        QWidget* first = settings.nextInFocusChain();
        while (first != &settings && !(first->focusPolicy() & Qt::TabFocus && first->isVisibleTo(&settings)))
            first = first->nextInFocusChain();
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(first) != nullptr)
            << "first stop: " << first->metaObject()->className() << " " << first->objectName().toStdString();
        QTest::keySequence(&settings, keys);
        EXPECT_FALSE(settings.isVisible());
    }
}

}  // namespace
}  // namespace zoduze::testing

#include "Shell/ZazaduVodoroApp.h"

#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/StudioAppearance.h"
#include "DesignSystem/StudioWindowFit.h"
#include "Foundation/AppInfo.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Shell/AppShellView.h"
#include "Shell/StudioAppDelegate.h"
#include "Shell/StudioCommands.h"
#include "Shell/StudioSettingsView.h"
#include "Views/Common/CommandRegistry.h"
#include "Views/Common/DialogPlacement.h"
#include "Views/Common/FocusRegions.h"
#include "Views/Common/StudioBrandLogo.h"
#include "Views/Common/StudioCommandTable.h"
#include "Views/Common/TypedText.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Workspace/SongWindowRoot.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace zoduze {

namespace {

// `palette` with each of its colours set explicitly: a palette copied as it is only overrides the roles it
// was given, and the application's dark palette would show through the others.
QPalette everyRoleOf(const QPalette& palette)
{
    QPalette result;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto colorGroup = static_cast<QPalette::ColorGroup>(group);
            const auto colorRole = static_cast<QPalette::ColorRole>(role);
            result.setColor(colorGroup, colorRole, palette.color(colorGroup, colorRole));
        }
    }
    return result;
}

}  // namespace

PrimaryWindow::PrimaryWindow(StudioAppModel& appModel, std::shared_ptr<AppNavigationStateStoring> store,
                             QWidget* parent)
    : QMainWindow(parent)
    , m_shell(new AppShellView(appModel, std::move(store), this))
{
    setObjectName(QStringLiteral("primary-window"));
    setWindowTitle(QString::fromLatin1(AppInfo::displayName));
    setCentralWidget(m_shell);
    StudioWindowFit::keepMinimumOnScreen(*this);
    resize(StudioWindowFit::fittedToScreen(defaultSize, *this));
}

PrimaryWindow::~PrimaryWindow()
{
    // A song's model saves what it still holds when let go, running events meanwhile: the window is still
    // whole now, and no longer once the widget destructors run.
    m_shell->releaseWorkspaceModel();
}

void PrimaryWindow::closeEvent(QCloseEvent* event)
{
    // Closing the window would leave a running take without its controls.
    if (!m_shell->allowsClose()) {
        event->ignore();
        return;
    }
    TypedText::keepUnder(*this);
    event->accept();
}

ZazaduVodoroApp::ZazaduVodoroApp(StudioAppModel& appModel, QVariantMap bundleValues,
                                 std::shared_ptr<AppNavigationStateStoring> store, QObject* parent)
    : QObject(parent)
    , m_appModel(appModel)
    , m_delegate(new StudioAppDelegate(std::move(bundleValues), this))
{
    if (!store) store = UserDefaultsNavigationStateStore::primaryWindow();
    // Every dialog fits its screen and takes the keyboard, from the first alert or file panel on.
    DialogPlacement::follow();
    // The keyboard shows and presses alike on every page and sheet, whichever way it got where it is.
    KeyboardUse::follow();
    QGuiApplication::setDesktopFileName(QStringLiteral("com.zoduze.studio"));
    m_primaryWindow = std::make_unique<PrimaryWindow>(m_appModel, std::move(store));
    AppShellView& shell = m_primaryWindow->shell();
    shell.setOpenWindow([this](const ProjectWindowRequest& request) { openSongWindow(request); });
    shell.setShowSettings([this] { showSettings(); });
    installCommands(*m_primaryWindow, [&shell] { return shell.allowsClose(); });
    // The shell registers its commands as it is made, so only the window's own are left to install.
    // Every window shows the application's icon; the desktop entry names the same one. The primary window's
    // native window is made first and takes the icon once: made with the icon already given, it would hand all
    // its sizes to the window server twice, once as a window and once as a widget. The icon is drawn meanwhile
    // on a thread of its own, so that the window's first frames do not wait for its largest sizes.
    m_primaryWindow->makeNativeWindow();
    StudioBrandLogo::drawApplicationIcon(this, [](const QIcon& icon) { QApplication::setWindowIcon(icon); });
    m_primaryWindow->show();
    // Quitting, by the menu, by closing the last window or by the session ending, arrives as one event.
    QCoreApplication::instance()->installEventFilter(this);
    // Launching has finished once the event loop runs.
    QTimer::singleShot(0, m_delegate, &StudioAppDelegate::applicationDidFinishLaunching);
}

ZazaduVodoroApp::~ZazaduVodoroApp()
{
    // A song window takes itself out of the table as it goes, so the table is not walked while windows go.
    const QList<QPointer<QMainWindow>> songWindows = m_songWindows.values();
    for (const QPointer<QMainWindow>& window : songWindows) delete window.data();
    const QList<QPointer<QMainWindow>> unavailableWindows = m_unavailableWindows;
    for (const QPointer<QMainWindow>& window : unavailableWindows) delete window.data();
}

PrimaryWindow& ZazaduVodoroApp::showPrimaryWindow()
{
    m_primaryWindow->show();
    m_primaryWindow->raise();
    m_primaryWindow->activateWindow();
    return *m_primaryWindow;
}

QMainWindow* ZazaduVodoroApp::openSongWindow(const std::optional<ProjectWindowRequest>& request)
{
    QMainWindow* window = nullptr;
    if (!request) {
        window = makeSongUnavailableWindow();
    } else {
        window = m_songWindows.value(*request);
        if (!window) window = makeSongWindow(*request);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

QMainWindow* ZazaduVodoroApp::makeSongWindow(const ProjectWindowRequest& request)
{
    // The registry hands every window of the song the same model, and keeps it after the window closes.
    auto* window = new SongWindowRoot(m_appModel.makeWorkspaceModel(request.songID));
    window->resize(StudioWindowFit::fittedToScreen(songWindowSize, *window));
    window->setAttribute(Qt::WA_DeleteOnClose);
    // "Close Window" is offered only while the window would close: not while its song records.
    installCommands(*window, [window] { return window->canClose(); });
    m_songWindows.insert(request, window);
    connect(window, &QObject::destroyed, this, [this, request] { m_songWindows.remove(request); });
    return window;
}

QMainWindow* ZazaduVodoroApp::makeSongUnavailableWindow()
{
    auto* window = new QMainWindow;
    window->setObjectName(QStringLiteral("song-unavailable-window"));
    window->setWindowTitle(QStringLiteral("Song"));
    window->resize(StudioWindowFit::fittedToScreen(songWindowSize, *window));
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Nothing to show in the studio's look: the window follows the system's.
    window->setPalette(everyRoleOf(StudioAppearance::systemPalette()));
    auto* placeholder = new ContentUnavailableView(QStringLiteral("music.note"), QStringLiteral("Song unavailable"),
                                                   std::nullopt, window);
    placeholder->setObjectName(QStringLiteral("song-unavailable"));
    window->setCentralWidget(placeholder);
    installCommands(*window);
    m_unavailableWindows.removeAll(nullptr);
    m_unavailableWindows.append(window);
    return window;
}

void ZazaduVodoroApp::installCommands(QMainWindow& window, std::function<bool()> canClose)
{
    StudioCommands::install(window,
                            {
                                .showPrimaryWindow = [this] { showPrimaryWindow(); },
                                .showSettings = [this] { showSettings(); },
                                .canClose = std::move(canClose),
                                .quit = [this] { quit(); },
                            });
    if (&window == m_primaryWindow.get()) return;
    // What starts in the library (a new song, an import, an idea) is the primary window's work wherever it is
    // asked for: it comes forward and carries it out, under the same conditions as its own menus.
    CommandRegistry& commands = CommandRegistry::of(window);
    for (const QString& command :
         {CommandID::newSong, CommandID::quickCapture, CommandID::openProject, CommandID::importSong,
          CommandID::importCaptureIdea, CommandID::importArchive, CommandID::betaFeedback}) {
        commands.handle(
            command, &window, [this, command] { CommandRegistry::of(showPrimaryWindow()).run(command); },
            [this, command] { return CommandRegistry::of(*m_primaryWindow).canRun(command); });
    }
    bind(&m_appModel, &StudioAppModel::storageIsBlockedChanged, &commands, [&commands] { commands.refresh(); });
}

namespace {

// Runs the task `start` makes to its end in a nested event loop, waiting at most `limit`; absent when it did
// not end in time. The outcome is shared with the task, which may end after the wait has given up.
template <typename T>
std::optional<T> awaitBeforeQuitting(const std::function<QCoro::Task<T>()>& start, std::chrono::milliseconds limit)
{
    auto outcome = std::make_shared<std::optional<T>>();
    QEventLoop loop;
    [](QCoro::Task<T> task, std::shared_ptr<std::optional<T>> result, QPointer<QEventLoop> waiting) -> QCoro::Task<> {
        *result = co_await task;
        if (waiting) waiting->quit();
    }(start(), outcome, &loop);
    if (!outcome->has_value()) {
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return *outcome;
}

// The Quit command's own keys.
bool isQuitKey(const QKeyEvent& key)
{
    const QKeySequence quit = StudioCommandTable::command(CommandID::quit).shortcut;
    return !quit.isEmpty() && QKeySequence(key.keyCombination()) == quit;
}

}  // namespace

bool ZazaduVodoroApp::saveBeforeQuitting(EndAskedBy askedBy)
{
    // A second request while the first one waits: the first decides.
    if (m_savingBeforeQuit) return false;
    // What a field holds that only Return or leaving it would save is saved with the songs.
    for (QWidget* window : QApplication::topLevelWidgets()) TypedText::keepUnder(*window);
    m_savingBeforeQuit = true;
    const bool saved = awaitBeforeQuitting<std::optional<QString>>([this] { return m_appModel.saveOpenWorkspaces(); },
                                                                   quitSaveLimit)
                           .has_value();
    // A save that does not end (a disk that stopped answering) does not hold the program: the song is kept in the
    // catalogue as it is, and the save goes on while the program ends.
    if (!saved) awaitBeforeQuitting<bool>([this] { return m_appModel.keepOpenWorkspacesInCatalogue(); }, quitKeepLimit);
    m_endDecided = keepWhatNoDiskTook(askedBy);
    m_savingBeforeQuit = false;
    return m_endDecided;
}

bool ZazaduVodoroApp::keepWhatNoDiskTook(EndAskedBy askedBy)
{
    const QString sentence = m_appModel.unwrittenEditsSentence();
    // Kept already for this ending: the writer has answered.
    if (sentence.isEmpty() || m_endDecided) return true;
    const auto nobodyAnswers = [&] { return askedBy == EndAskedBy::system || m_systemEnds; };
    if (!nobodyAnswers() && !askToQuitWithUnwrittenText(sentence)) return false;
    const std::optional<QString> failure = m_appModel.keepUnwrittenEditsUntilNextStart();
    // When the session ends, nothing more can be done for what no place took.
    if (!failure || nobodyAnswers()) return true;
    showPrimaryWindow();
    m_appModel.setErrorMessage(*failure);
    return false;
}

bool ZazaduVodoroApp::askToQuitWithUnwrittenText(const QString& sentence)
{
    QWidget* host = QApplication::activeWindow();
    if (!host || !host->isVisible()) host = &showPrimaryWindow();
    QMessageBox question(host);
    question.setObjectName(QStringLiteral("quit-unwritten"));
    question.setIcon(QMessageBox::Warning);
    question.setWindowTitle(QString::fromLatin1(AppInfo::displayName));
    question.setTextFormat(Qt::PlainText);
    question.setText(sentence);
    question.setInformativeText(
        QStringLiteral("If you quit now, it is kept in this computer’s memory and given back to the song when Zazadu "
                       "Vodoro next starts. Restarting the computer or logging out before then loses it."));
    if (auto* informative = question.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    QPushButton* quit = question.addButton(QStringLiteral("&Quit"), QMessageBox::DestructiveRole);
    quit->setObjectName(QStringLiteral("quit-unwritten-quit"));
    QPushButton* stay = question.addButton(QStringLiteral("&Stay"), QMessageBox::RejectRole);
    stay->setObjectName(QStringLiteral("quit-unwritten-stay"));
    question.setDefaultButton(stay);
    question.setEscapeButton(stay);
    m_quitQuestion = &question;
    question.exec();
    m_quitQuestion = nullptr;
    // Closed for the system, which ends the program with nobody there to answer.
    return question.clickedButton() == quit || m_systemEnds;
}

bool ZazaduVodoroApp::keepCaptureBeforeQuitting()
{
    if (m_savingBeforeQuit) return false;
    m_savingBeforeQuit = true;
    const std::optional<bool> kept = awaitBeforeQuitting<bool>(
        [this] { return m_primaryWindow->shell().keepCaptureWork(); }, quitSaveLimit);
    m_savingBeforeQuit = false;
    if (kept && *kept) return true;
    // A failed save has put its reason into the application's alert already.
    showPrimaryWindow();
    if (!kept)
        m_appModel.setErrorMessage(
            QStringLiteral("Zazadu Vodoro is still saving your idea. Try quitting again in a moment."));
    return false;
}

void ZazaduVodoroApp::quit()
{
    end(EndAskedBy::writer);
}

void ZazaduVodoroApp::endAsTheSystemAsks()
{
    end(EndAskedBy::system);
}

void ZazaduVodoroApp::end(EndAskedBy askedBy)
{
    if (askedBy == EndAskedBy::system) m_systemEnds = true;
    if (m_savingBeforeQuit) {
        // The writer's answer is not waited for; another request under way may end without ending the program,
        // and this one then follows it.
        if (askedBy == EndAskedBy::system) {
            if (m_quitQuestion) m_quitQuestion->reject();
            else m_systemEndWaits = true;
        }
        return;
    }
    const auto endsNow = [&] {
        // The capture sheet would ask whether to discard what it holds, and nobody is there to answer: it is saved
        // first. A take being recorded keeps the program running below, with the sheet as it is.
        if (!m_appModel.isRecording() && !keepCaptureBeforeQuitting()) return;
        // Every window is asked, so one that must stay open (a take recording) keeps the program running.
        if (m_appModel.isRecording()) {
            QApplication::closeAllWindows();
            return;
        }
        // The open songs are saved before any window closes, so that a writer who chooses to stay finds every
        // window as it was. The windows are not asked to close after that: one whose song is kept in memory would
        // start another save of it, which the ending does not wait for.
        if (saveBeforeQuitting(askedBy)) QCoreApplication::exit(0);
    };
    endsNow();
    if (m_systemEndWaits && !m_endDecided) {
        m_systemEndWaits = false;
        QTimer::singleShot(0, this, [this] { end(EndAskedBy::system); });
    }
}

bool ZazaduVodoroApp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit && !saveBeforeQuitting()) {
        event->ignore();
        return true;
    }
    // A sheet, an alert or the settings window is a window of its own, without the menus whose Quit the key would
    // reach (the sheet's owner's Quit, asked through the sheet, is not kept up to date and would swallow the key
    // unheard): the key is taken here, before any shortcut is looked for, and reaches the same quit.
    const bool key = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
    if (key && watched->isWidgetType() && isQuitKey(*static_cast<QKeyEvent*>(event))
        && !qobject_cast<QMainWindow*>(static_cast<QWidget*>(watched)->window())) {
        if (event->type() == QEvent::KeyPress) QTimer::singleShot(0, this, [this] { quit(); });
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ZazaduVodoroApp::openURLs(const QList<QUrl>& urls)
{
    AppShellView& shell = showPrimaryWindow().shell();
    for (const QUrl& url : urls) shell.handleOpenedURL(url);
}

namespace {

QAccessibleInterface* settingsWindowAccessible(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->isWindow() || !widget->property("readsAsWindow").toBool()) return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

// Centred over `over` (else on the screen), and wholly on the screen's free area, as a window first opens.
void placeSettingsWindow(QWidget& window, const QWidget* over)
{
    QScreen* screen = over && over->screen() ? over->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect free = screen->availableGeometry();
    const QRect anchor = over ? over->frameGeometry() : free;
    // The frame as the window has it, at least the window itself.
    QRect placed(QPoint(), window.frameGeometry().size().expandedTo(window.size()));
    placed.moveCenter(anchor.center());
    const auto within = [](int start, int length, int freeStart, int freeLength) {
        return std::clamp(start, freeStart, std::max(freeStart, freeStart + freeLength - length));
    };
    placed.moveTo(within(placed.left(), placed.width(), free.left(), free.width()),
                  within(placed.top(), placed.height(), free.top(), free.height()));
    window.move(placed.topLeft());
}

}  // namespace

QWidget& ZazaduVodoroApp::showSettings()
{
    if (!m_settingsWindow) {
        m_settingsWindow = std::make_unique<QWidget>();
        m_settingsWindow->setObjectName(QStringLiteral("settings-window"));
        // Assistive technology reads it as the window it is, not as a bare pane.
        m_settingsWindow->setProperty("readsAsWindow", true);
        static const bool readsAsWindow = [] {
            QAccessible::installFactory(settingsWindowAccessible);
            return true;
        }();
        Q_UNUSED(readsAsWindow);
        // Named for the window list and for assistive technology.
        m_settingsWindow->setWindowTitle(QStringLiteral("Settings"));
        // A window without menus: its own keys close it, as a dialog's would.
        for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(QStringLiteral("Ctrl+W"))}) {
            auto* close = new QShortcut(keys, m_settingsWindow.get());
            close->setContext(Qt::WindowShortcut);
            connect(close, &QShortcut::activated, m_settingsWindow.get(), &QWidget::close);
        }
        auto* layout = new QVBoxLayout(m_settingsWindow.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* settings = new StudioSettingsView(m_appModel, m_settingsWindow.get());
        // The beta feedback sheet is the primary window's, under the same condition as its menu item.
        connect(settings, &StudioSettingsView::betaFeedbackRequested, this,
                [this] { CommandRegistry::of(*m_primaryWindow).run(CommandID::betaFeedback); });
        layout->addWidget(settings);
        // No larger than the screen's free area: its page scrolls.
        m_settingsWindow->setFixedSize(StudioWindowFit::fittedToScreen(settingsWindowSize, *m_settingsWindow));
        // Placed once shown, when its frame is known.
        m_settingsWindow->show();
        placeSettingsWindow(
            *m_settingsWindow,
            m_primaryWindow && m_primaryWindow->isVisible() ? static_cast<QWidget*>(m_primaryWindow.get()) : nullptr);
    }
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
    return *m_settingsWindow;
}

}  // namespace zoduze

#include "ReturningWriterAppTest.h"

#include "DesignSystem/StudioMeasures.h"
#include "Domain/Coding/Text.h"
#include "Foundation/UserDefaults.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Navigation/AppNavigationModel.h"
#include "Shell/AppShellView.h"
#include "Shell/ZazaduVodoroApp.h"
#include "Views/Library/LibraryView.h"
#include "Views/Library/SongLibraryRow.h"
#include "Views/Workspace/ManuscriptEditorView.h"
#include "Views/Workspace/SongWindowRoot.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "common/CardChecks.h"
#include "common/MemoryNavigationStore.h"
#include "common/ModelIdle.h"
#include "common/PageChecks.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace zoduze::testing {
namespace {

// Presses `key` as a person does: on whatever holds the keyboard now, the open menu first.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::activePopupWidget();
    if (!target) target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "no widget holds the keyboard";
    QTest::keyClick(target, key, modifiers);
}

QString focusName(const QWidget* widget)
{
    if (!widget) return QStringLiteral("nothing");
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
}

// The part of `widget` that its window shows: its rectangle, cut by each widget that holds it, in window
// coordinates.
QRect shownPart(const QWidget* widget)
{
    QRect shown = widget->rect();
    for (const QWidget* part = widget; part && !part->isWindow(); part = part->parentWidget())
        shown = shown.translated(part->pos()) & part->parentWidget()->rect();
    return shown;
}

// Whether a person sees the control the keyboard is on: all of it, or as much as the window has room for.
bool showsFocused(const QWidget* widget)
{
    if (!widget->isVisible()) return false;
    const QRect shown = shownPart(widget);
    return shown.height() >= std::min(widget->height(), 16) && shown.width() >= std::min(widget->width(), 16);
}

class KeyboardPlaceTest : public ReturningWriterAppTest {
protected:
    PrimaryWindow& makeApp()
    {
        app = std::make_unique<ZazaduVodoroApp>(fixture.loadedAppModel(), QVariantMap{},
                                                std::make_shared<MemoryNavigationStore>());
        PrimaryWindow& primary = app->primaryWindow();
        primary.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&primary));
        return primary;
    }

    // Shows `song` in the primary window and waits for the caret in its first line.
    QTextEdit* enterSong(const SongRecord& song)
    {
        AppShellView& shell = app->primaryWindow().shell();
        shell.setWorkspaceModel(fixture.workspaceModel(song.id));
        shell.navigation().completeOpeningProject(song.id);
        QTextEdit* line = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            line = qobject_cast<QTextEdit*>(QApplication::focusWidget());
            return line != nullptr;
        }));
        return line;
    }

    // "Harbour", of `verses` verses of four lines, and a second song in the library; Harbour is given back.
    SongRecord addVersesAndAnotherSong(int verses)
    {
        QString text;
        for (int verse = 1; verse <= verses; ++verse) {
            text += QStringLiteral("{start_of_verse: Verse %1}\n").arg(verse);
            for (int line = 1; line <= 4; ++line) text += QStringLiteral("Line %1 of verse %2\n").arg(line).arg(verse);
            text += QStringLiteral("{end_of_verse}\n");
        }
        const SongRecord song = fixture.addChordProSong(QStringLiteral("Harbour"), text);
        fixture.addSong(QStringLiteral("Lantern"));
        return song;
    }

    // The windows of the song open now.
    QList<SongWindowRoot*> songWindows(QUuid songID) const
    {
        QList<SongWindowRoot*> windows;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* root = qobject_cast<SongWindowRoot*>(window); root && root->model()->songID() == songID)
                windows.append(root);
        return windows;
    }
};

TEST_F(KeyboardPlaceTest, AltAndF10PutTheKeyboardOnTheMenuBarAndEscapeGivesItBackToTheLyricLine)
{
    const SongRecord song = fixture.addChordProSong(
        QStringLiteral("Harbour"),
        QStringLiteral("{start_of_verse}\nSalt on the window\nTide in the hall\n{end_of_verse}\n"));
    PrimaryWindow& primary = makeApp();
    QTextEdit* line = enterSong(song);
    ASSERT_NE(line, nullptr);
    QMainWindow* songWindow = app->openSongWindow(ProjectWindowRequest{QUuid::createUuid(), song.id});
    // Each way onto the menu bar, and the menu it opens: Alt held down, E, Alt let go (the menu bar watches Alt
    // on its own); F10, which opens the first menu, the keyboard then walking the bar.
    struct Way {
        const char* name;
        std::function<void()> press;
        const char* opens;
    };
    const Way ways[] = {
        {"Alt+E",
         [] {
             QTest::keyPress(QApplication::focusWidget(), Qt::Key_Alt, Qt::AltModifier);
             pressKey(Qt::Key_E, Qt::AltModifier);
             QTest::keyRelease(QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                                 : QApplication::focusWidget(),
                               Qt::Key_Alt);
         },
         "menu-edit"},
        {"F10", [] { QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_F10); }, "menu-file"},
    };
    for (QMainWindow* window : {static_cast<QMainWindow*>(&primary), songWindow}) {
        for (const Way& way : ways) {
            SCOPED_TRACE(window->objectName().toStdString() + " " + way.name);
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            ASSERT_TRUE(QTest::qWaitFor([&] {
                line = qobject_cast<QTextEdit*>(QApplication::focusWidget());
                return line && line->window() == window;
            }));
            const QString before = line->toPlainText();
            QMenu* opened = window->findChild<QMenu*>(QString::fromLatin1(way.opens));
            ASSERT_NE(opened, nullptr);
            way.press();
            ASSERT_TRUE(QTest::qWaitFor([&] { return opened->isVisible(); })) << "no menu opened";
            if (QByteArray(way.name) == "F10") {
                pressKey(Qt::Key_Right);
                EXPECT_TRUE(QTest::qWaitFor([&] {
                    return QApplication::activePopupWidget()
                        && QApplication::activePopupWidget()->objectName() == QStringLiteral("menu-edit");
                }));
                saveScreenshot(window, QStringLiteral("menu-bar-by-f10-") + window->objectName());
            }
            pressKey(Qt::Key_Escape);
            ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }));
            pressKey(Qt::Key_Escape);
            EXPECT_EQ(QApplication::focusWidget(), line) << focusName(QApplication::focusWidget()).toStdString();
            pressKey(Qt::Key_Q);
            EXPECT_TRUE(QTest::qWaitFor([&] { return line->toPlainText() == u'q' + before; }))
                << line->toPlainText().toStdString();
            if (QByteArray(way.name) != "F10")
                saveScreenshot(window, QStringLiteral("typed-after-menu-") + window->objectName());
            pressKey(Qt::Key_Backspace);
        }
    }
    EXPECT_TRUE(waitForIdle(*app->primaryWindow().shell().workspaceModel()));
}

// Holds every key the window system gives a window and hands it back to that window later, as a new event, as
// the desktop's accessibility bridge does while a screen reader listens: a shortcut has run by then.
class KeysHeldLikeAnAccessibilityBridge final : public QObject {
public:
    KeysHeldLikeAnAccessibilityBridge() { QCoreApplication::instance()->installEventFilter(this); }
    ~KeysHeldLikeAnAccessibilityBridge() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Hands back every key held, in the order they came.
    void handBack()
    {
        for (auto& [target, key] : std::exchange(m_held, {}))
            if (target) QCoreApplication::postEvent(target, key.release());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) || !event->spontaneous()
            || !watched->isWindowType())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        m_held.emplace_back(QPointer<QObject>(watched),
                            std::make_unique<QKeyEvent>(key->type(), key->key(), key->modifiers(), key->text()));
        return true;
    }

private:
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QKeyEvent>>> m_held;
};

// The window the window system gives keys to: the open menu's, else the active window's.
QWindow* keyboardWindow()
{
    QWidget* holder = QApplication::activePopupWidget();
    if (!holder) holder = QApplication::activeWindow();
    return holder ? holder->windowHandle() : nullptr;
}

TEST_F(KeyboardPlaceTest, KeysAScreenReaderHandsBackLateGoWhereTheyWouldHaveGoneAtOnce)
{
    const SongRecord song = fixture.addChordProSong(
        QStringLiteral("Harbour"), QStringLiteral("{start_of_verse}\nSalt on the window\n{end_of_verse}\n"));
    PrimaryWindow& primary = makeApp();
    QTextEdit* line = enterSong(song);
    ASSERT_NE(line, nullptr);
    const QString before = line->toPlainText();
    QMenu* edit = primary.findChild<QMenu*>(QStringLiteral("menu-edit"));
    ASSERT_NE(edit, nullptr);
    KeysHeldLikeAnAccessibilityBridge bridge;

    // Alt held a while, then E: Alt comes back before the Edit menu opens by its shortcut. Escape, Escape and Q
    // typed while the menu is still open all come back after: the first Escape closes the menu, the second
    // leaves the menu bar, and the Q lands in the line.
    QTest::keyPress(keyboardWindow(), Qt::Key_Alt, Qt::AltModifier);
    bridge.handBack();
    QTest::keyClick(keyboardWindow(), Qt::Key_E, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->isVisible(); }));
    QTest::keyRelease(keyboardWindow(), Qt::Key_Alt);
    bridge.handBack();
    ASSERT_TRUE(edit->isVisible());
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Escape, Qt::Key_Q}) QTest::keyClick(keyboardWindow(), key);
    bridge.handBack();
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), line) << focusName(QApplication::focusWidget()).toStdString();
    EXPECT_EQ(line->toPlainText(), u'q' + before);

    // Alt+E at once: Alt comes back once the menu is open, and leaves it open.
    QTest::keyPress(keyboardWindow(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyClick(keyboardWindow(), Qt::Key_E, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->isVisible(); }));
    QTest::keyRelease(keyboardWindow(), Qt::Key_Alt);
    bridge.handBack();
    EXPECT_TRUE(edit->isVisible()) << focusName(QApplication::focusWidget()).toStdString();
    saveScreenshot(&primary, QStringLiteral("edit-menu-with-screen-reader"));
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Escape}) {
        QTest::keyClick(keyboardWindow(), key);
        bridge.handBack();
    }
    EXPECT_EQ(QApplication::focusWidget(), line) << focusName(QApplication::focusWidget()).toStdString();
    QTest::keyClick(keyboardWindow(), Qt::Key_Backspace);
    bridge.handBack();
    EXPECT_TRUE(waitForIdle(*app->primaryWindow().shell().workspaceModel()));
}

TEST_F(KeyboardPlaceTest, TheMenuKeyAndShiftF10OpenARowsMenuAndANewWindowHasItsOwnKeys)
{
    const SongRecord harbour = fixture.addChordProSong(
        QStringLiteral("Harbour"), QStringLiteral("{start_of_verse}\nSalt on the window\n{end_of_verse}\n"));
    fixture.addSong(QStringLiteral("Lantern"));
    PrimaryWindow& primary = makeApp();
    AppShellView& shell = primary.shell();
    ASSERT_TRUE(waitForIdle(fixture.loadedAppModel()));
    LibraryView* library = primary.findChild<LibraryView*>();
    ASSERT_NE(library, nullptr);
    SongLibraryRow* card = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        card = library->songRow(harbour.id);
        return card && card->isVisible();
    }));
    QTest::mouseClick(card, Qt::LeftButton, {}, card->cardRect().center());
    ASSERT_EQ(QApplication::focusWidget(), card);

    struct MenuKey {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const MenuKey keys[] = {{"Menu", Qt::Key_Menu, Qt::NoModifier}, {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}};
    for (const MenuKey& key : keys) {
        SCOPED_TRACE(key.name);
        pressKey(key.key, key.modifiers);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "no menu opened";
        EXPECT_EQ(menu->objectName(), u"song-menu");
        pressKey(Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }));
        EXPECT_EQ(QApplication::focusWidget(), card);
    }

    // "Open in New Window" chosen from the card's menu by keys, then by its own keys from the library and from
    // the song the window shows: a window of the song each time.
    pressKey(Qt::Key_Menu);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    saveScreenshot(&primary, QStringLiteral("card-menu"));
    while (menu->activeAction() == nullptr || menu->activeAction()->text() != u"Open in New Window")
        pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return songWindows(harbour.id).size() == 1; }));
    primary.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&primary));
    QTest::keyClick(primary.windowHandle(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return songWindows(harbour.id).size() == 2; }));
    primary.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&primary));
    enterSong(harbour);
    QTest::keyClick(primary.windowHandle(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return songWindows(harbour.id).size() == 3; }));

    // A row of the song form opens its menu by the same keys.
    SongWindowRoot* window = songWindows(harbour.id).constLast();
    // Wide enough for the song form.
    window->resize(1440, 900);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QWidget* row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        row = window->findChild<QWidget*>(QStringLiteral("section-outline-row"));
        return row && row->isVisible();
    }));
    for (const MenuKey& key : keys) {
        SCOPED_TRACE(key.name);
        row->setFocus(Qt::TabFocusReason);
        pressKey(key.key, key.modifiers);
        QWidget* opened = QApplication::activePopupWidget();
        ASSERT_NE(opened, nullptr) << "no menu opened";
        EXPECT_EQ(opened->objectName(), u"section-outline-context-menu");
        pressKey(Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }));
    }
    EXPECT_TRUE(waitForIdle(*shell.workspaceModel()));
}

TEST_F(KeyboardPlaceTest, TheModeKeysPutTheKeyboardInTheModesPageWhereTheWriterLeftIt)
{
    const SongRecord song = fixture.addChordProSong(
        QStringLiteral("Harbour"),
        QStringLiteral("{start_of_verse}\nSalt on the window\nTide in the hall\n{end_of_verse}\n"));
    PrimaryWindow& primary = makeApp();
    AppShellView& shell = primary.shell();
    QTextEdit* line = enterSong(song);
    ASSERT_NE(line, nullptr);
    pressKey(Qt::Key_Right);
    pressKey(Qt::Key_Right);
    const int caret = line->textCursor().position();
    auto* workspace = primary.findChild<SongWorkspaceView*>();
    ASSERT_NE(workspace, nullptr);
    const auto inPage = [&] {
        QWidget* focused = QApplication::focusWidget();
        return workspace->modeView() && focused && workspace->modeView()->isAncestorOf(focused);
    };

    // Versions: its page's first control, then the next one by Tab.
    pressKey(Qt::Key_3, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor(inPage)) << focusName(QApplication::focusWidget()).toStdString();
    pressKey(Qt::Key_Tab);
    ASSERT_TRUE(inPage()) << focusName(QApplication::focusWidget()).toStdString();
    const QString left = QApplication::focusWidget()->objectName();
    saveScreenshot(&primary, QStringLiteral("versions-by-keys"));

    // Back in Write the caret is where it was; back in Versions, on the control the writer left.
    pressKey(Qt::Key_1, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == line; }))
        << focusName(QApplication::focusWidget()).toStdString();
    EXPECT_EQ(line->textCursor().position(), caret);
    pressKey(Qt::Key_3, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return inPage() && QApplication::focusWidget()->objectName() == left; }))
        << focusName(QApplication::focusWidget()).toStdString();
    // Every other mode's page takes it too.
    for (const Qt::Key key : {Qt::Key_2, Qt::Key_4, Qt::Key_5, Qt::Key_6}) {
        SCOPED_TRACE(int(key - Qt::Key_0));
        pressKey(key, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor(inPage)) << focusName(QApplication::focusWidget()).toStdString();
    }

    // Back to the library: onto the card of the song just left.
    pressKey(Qt::Key_BracketLeft, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.navigation().route().isLibrary(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return QApplication::focusWidget()
            && QApplication::focusWidget()->objectName() == QStringLiteral("project-row-") + Text::uuidText(song.id);
    })) << focusName(QApplication::focusWidget()).toStdString();
    saveScreenshot(&primary, QStringLiteral("library-after-song"));
}

TEST_F(KeyboardPlaceTest, ASongOpenedAgainInHandoffAndLeftFromTheToolbarKeepTheKeyboardInPlace)
{
    const SongRecord song = fixture.addChordProSong(
        QStringLiteral("Harbour"), QStringLiteral("{start_of_verse}\nSalt on the window\n{end_of_verse}\n"));
    fixture.addSong(QStringLiteral("Lantern"));
    PrimaryWindow& primary = makeApp();
    AppShellView& shell = primary.shell();
    ASSERT_NE(enterSong(song), nullptr);
    const auto inPage = [&] {
        auto* workspace = primary.findChild<SongWorkspaceView*>();
        QWidget* focused = QApplication::focusWidget();
        return workspace && workspace->modeView() && focused && workspace->modeView()->isAncestorOf(focused);
    };
    const QString card = QStringLiteral("project-row-") + Text::uuidText(song.id);
    const auto onCard = [&] {
        return shell.navigation().route().isLibrary() && QApplication::focusWidget()
            && QApplication::focusWidget()->objectName() == card;
    };

    // Handoff, its second control, then back to the library and into the song again by its card.
    pressKey(Qt::Key_6, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor(inPage)) << focusName(QApplication::focusWidget()).toStdString();
    pressKey(Qt::Key_Tab);
    ASSERT_TRUE(inPage());
    const QString left = QApplication::focusWidget()->objectName();
    pressKey(Qt::Key_BracketLeft, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor(onCard)) << focusName(QApplication::focusWidget()).toStdString();
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.navigation().route().isProject(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return inPage() && QApplication::focusWidget()->objectName() == left; }))
        << focusName(QApplication::focusWidget()).toStdString();
    saveScreenshot(&primary, QStringLiteral("handoff-opened-again"));

    // From the toolbar, by its Back to Library button and by the keys: onto the song's card each time.
    for (const char* way : {"button", "keys"}) {
        SCOPED_TRACE(way);
        if (!shell.navigation().route().isProject()) {
            pressKey(Qt::Key_Return);
            ASSERT_TRUE(QTest::qWaitFor([&] { return shell.navigation().route().isProject(); }));
        }
        auto* back = primary.findChild<QWidget*>(QStringLiteral("back-to-library"));
        ASSERT_NE(back, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return back->isVisible(); }));
        back->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), back);
        if (QByteArray(way) == "button") pressKey(Qt::Key_Space);
        else pressKey(Qt::Key_BracketLeft, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor(onCard)) << focusName(QApplication::focusWidget()).toStdString();
    }
}

// Presses Tab round `window` from where the keyboard is, at most `presses` times, and names every stop that
// does not show once it holds the keyboard.
QStringList stopsNotShown(QWidget& window, int presses)
{
    QStringList hidden;
    QList<QWidget*> reached;
    for (int step = 0; step < presses; ++step) {
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
        QApplication::processEvents();
        QWidget* focused = QApplication::focusWidget();
        if (!focused || reached.contains(focused)) break;
        reached.append(focused);
        if (!showsFocused(focused)) hidden.append(focusName(focused));
    }
    return hidden;
}

TEST_F(KeyboardPlaceTest, AWindowAsSmallAsALaptopAtLargeScaleShowsEveryControlTheKeyboardReaches)
{
    const SongRecord song = addVersesAndAnotherSong(8);
    PrimaryWindow& primary = makeApp();
    AppShellView& shell = primary.shell();
    const QSize small(1024, 600);
    {
        SCOPED_TRACE("library");
        primary.resize(small);
        ASSERT_TRUE(QTest::qWaitFor([&] { return primary.size() == small; }));
        ASSERT_TRUE(waitForIdle(fixture.loadedAppModel()));
        const QStringList hidden = stopsNotShown(primary, 150);
        EXPECT_TRUE(hidden.isEmpty()) << hidden.join(u", ").toStdString();
        saveScreenshot(&primary, QStringLiteral("small-library"));
    }
    ASSERT_NE(enterSong(song), nullptr);
    SongWindowRoot* songWindow = qobject_cast<SongWindowRoot*>(
        app->openSongWindow(ProjectWindowRequest{QUuid::createUuid(), song.id}));
    ASSERT_NE(songWindow, nullptr);
    for (QMainWindow* window : {static_cast<QMainWindow*>(&primary), static_cast<QMainWindow*>(songWindow)}) {
        SCOPED_TRACE(window->objectName().toStdString());
        EXPECT_LE(window->minimumSize().height(), small.height());
        EXPECT_LE(window->minimumSize().width(), small.width());
        window->resize(small);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == small; }));
        auto* workspace = window->findChild<SongWorkspaceView*>();
        ASSERT_NE(workspace, nullptr);

        // Tab from the song form's last row to the song's title, the page scrolled to its end.
        auto* page = window->findChild<ManuscriptEditorView*>();
        ASSERT_NE(page, nullptr);
        const QList<QWidget*> rows = window->findChildren<QWidget*>(QStringLiteral("section-outline-row"));
        ASSERT_FALSE(rows.isEmpty());
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
        rows.constLast()->setFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Tab);
        QWidget* title = QApplication::focusWidget();
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->objectName(), u"manuscript-title");
        EXPECT_TRUE(QTest::qWaitFor([&] { return showsFocused(title); }))
            << "the title stands at y = " << title->mapTo(window, QPoint()).y();

        for (const WorkspaceMode mode : {WorkspaceMode::write, WorkspaceMode::versions, WorkspaceMode::review}) {
            SCOPED_TRACE(rawValue(mode).toStdString());
            workspace->model().setMode(mode);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            const QStringList hidden = stopsNotShown(*window, 150);
            EXPECT_TRUE(hidden.isEmpty()) << hidden.join(u", ").toStdString();
            // The toolbar's overflow button is a keyboard stop like its other symbol buttons: its symbol and the
            // focus ring round it show whole.
            for (auto* overflow : window->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
                if (overflow->isVisible()) {
                    EXPECT_GE(overflow->width(), overflow->iconSize().width() + 8);
                }
            }
            saveScreenshot(window, QStringLiteral("small-%1-%2").arg(window->objectName(), rawValue(mode)));
        }
        workspace->model().setMode(WorkspaceMode::write);
    }
    EXPECT_TRUE(waitForIdle(*shell.workspaceModel()));
}

// A laptop's screen at a large scale: 1366 x 768 at 150 % (910 x 512) and 1920 x 1080 at 200 % (960 x 540), and
// small screens at 200 %: 1024 x 600 (512 x 300) and 1366 x 768 (683 x 384). The suite runs on such screens by
// CTest entries of their own (tests/CMakeLists.txt); on a larger screen it is skipped.
class SmallScreenTest : public KeyboardPlaceTest {
protected:
    void SetUp() override
    {
        KeyboardPlaceTest::SetUp();
        available = QGuiApplication::primaryScreen()->availableGeometry().size();
        if (available.width() > 960 || available.height() > 540)
            GTEST_SKIP() << "needs a screen of at most 960 x 540, which its own CTest entries give it";
    }

    // The window asks for no more than the screen has, and is no larger than it.
    void expectFits(const QWidget& window) const
    {
        EXPECT_LE(window.minimumSize().width(), available.width());
        EXPECT_LE(window.minimumSize().height(), available.height());
        EXPECT_LE(window.frameGeometry().width(), available.width());
        EXPECT_LE(window.frameGeometry().height(), available.height());
    }

    // Every text `part` shows has room and stands clear of the others.
    static void expectTextLaidOut(QWidget& part)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QStringList unread = textNotLaidOut(&part) + cardTitlesNotReadable(&part);
        EXPECT_TRUE(unread.isEmpty()) << unread.join(u'\n').toStdString();
        // What scrolls does so downwards only: no line runs out sideways.
        for (const QScrollArea* area : part.findChildren<QScrollArea*>()) {
            if (!area->isVisible()) continue;
            EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0)
                << area->objectName().toStdString() << " in " << part.objectName().toStdString() << " scrolls sideways";
        }
    }

    // The screenshot's name, with the screen it was taken on: each screen's entry writes its own.
    QString shotName(const QString& name) const
    {
        return QStringLiteral("small-screen-%1x%2-%3").arg(available.width()).arg(available.height()).arg(name);
    }

    QSize available;
};

TEST_F(SmallScreenTest, TheWindowsFitAndEveryControlTheKeyboardReachesInTheLibraryAndEachModeShows)
{
    const SongRecord song = addVersesAndAnotherSong(6);
    // Newest, at the top of the list: its card has room for only part of its title.
    fixture.addSong(QStringLiteral("The Lantern Keeper Walks the Long Way Home Along the Harbour Wall"));
    PrimaryWindow& primary = makeApp();
    AppShellView& shell = primary.shell();
    ASSERT_TRUE(waitForIdle(fixture.loadedAppModel()));
    {
        SCOPED_TRACE("library");
        expectFits(primary);
        expectTextLaidOut(primary);
        const QStringList hidden = stopsNotShown(primary, 200);
        EXPECT_TRUE(hidden.isEmpty()) << hidden.join(u", ").toStdString();
        saveScreenshot(&primary, shotName(QStringLiteral("library")));
    }
    ASSERT_NE(enterSong(song), nullptr);
    auto* songWindow = qobject_cast<SongWindowRoot*>(
        app->openSongWindow(ProjectWindowRequest{QUuid::createUuid(), song.id}));
    ASSERT_NE(songWindow, nullptr);
    for (QMainWindow* window : {static_cast<QMainWindow*>(&primary), static_cast<QMainWindow*>(songWindow)}) {
        SCOPED_TRACE(window->objectName().toStdString());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        expectFits(*window);
        auto* workspace = window->findChild<SongWorkspaceView*>();
        ASSERT_NE(workspace, nullptr);
        for (std::size_t position = 0; position < EnumTexts<WorkspaceMode>::names.size(); ++position) {
            const auto mode = static_cast<WorkspaceMode>(position);
            SCOPED_TRACE(rawValue(mode).toStdString());
            workspace->model().setMode(mode);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            const QStringList hidden = stopsNotShown(*window, 200);
            EXPECT_TRUE(hidden.isEmpty()) << hidden.join(u", ").toStdString();
            expectTextLaidOut(*window);
            saveScreenshot(window, shotName(window->objectName() + u'-' + rawValue(mode)));
        }
        workspace->model().setMode(WorkspaceMode::write);
    }
    EXPECT_TRUE(waitForIdle(*shell.workspaceModel()));
}

TEST_F(SmallScreenTest, EverySheetFitsTheScreenAndShowsEveryControlTheKeyboardReaches)
{
    // A first start: the writer-profile sheet stands over the library.
    UserDefaults().setBoolean(StudioAppModel::profileOnboardingSeenKey, false);
    PrimaryWindow& primary = makeApp();
    AppShellView& shell = primary.shell();
    // The sheet in front, with the keyboard; every control it has shows as Tab reaches it.
    // `first` acts on the sheet as it opens, before the walk.
    const auto walkSheet = [&](QWidget& window, const QString& name,
                               std::function<void(QDialog*)> first = {}) -> QDialog* {
        QDialog* sheet = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            sheet = nullptr;
            for (QDialog* shown : window.findChildren<QDialog*>(name))
                if (shown->isVisible()) sheet = shown;
            return sheet && QApplication::activeWindow() == sheet;
        })) << name.toStdString()
            << " is not in front";
        if (!sheet) return nullptr;
        expectFits(*sheet);
        // It opens with the keyboard on one of its controls, as it does on a large screen.
        EXPECT_TRUE(sheet->isAncestorOf(QApplication::focusWidget()))
            << "the keyboard is on " << focusName(QApplication::focusWidget()).toStdString();
        if (first) first(sheet);
        expectTextLaidOut(*sheet);
        const QStringList hidden = stopsNotShown(*sheet, 80);
        EXPECT_TRUE(hidden.isEmpty()) << hidden.join(u", ").toStdString();
        saveScreenshot(sheet, shotName(name));
        return sheet;
    };
    {
        SCOPED_TRACE("profile");
        // It opens on the name: what is typed lands there.
        QDialog* sheet = walkSheet(primary, QStringLiteral("profile-onboarding-sheet"), [](QDialog* opened) {
            for (const QChar letter : QStringLiteral("Ana"))
                QTest::keyClick(QGuiApplication::focusWindow(), letter.toLatin1());
            EXPECT_EQ(opened->findChild<QLineEdit*>(QStringLiteral("profile-name"))->text(), u"Ana");
        });
        ASSERT_NE(sheet, nullptr);
        // Return from the name takes the sheet on to its second step, which has room for its text too; the
        // keyboard lands on Enter Studio, and its ring shows it.
        auto* name = sheet->findChild<QLineEdit*>(QStringLiteral("profile-name"));
        name->setFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Return);
        auto* enter = sheet->findChild<QPushButton*>(QStringLiteral("profile-onboarding-enter"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return enter->isVisible(); }));
        EXPECT_EQ(QApplication::focusWidget(), enter);
        EXPECT_TRUE(showsFocused(enter));
        EXPECT_TRUE(drawsFocusRing(enter));
        expectTextLaidOut(*sheet);
        saveScreenshot(sheet, shotName(QStringLiteral("profile-onboarding-step-2")));
        sheet->findChild<QPushButton*>(QStringLiteral("profile-onboarding-back"))->setFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return name->isVisible(); }));
        auto* later = sheet->findChild<QPushButton*>(QStringLiteral("profile-onboarding-later"));
        ASSERT_NE(later, nullptr);
        later->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(showsFocused(later));
        pressKey(Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isVisible(); }));
    }
    // Every other sheet of the primary window, each raised by its state and then cleared.
    const SongRecord song = addVersesAndAnotherSong(2);
    const IdeaRecordV1 idea = fixture.addIdea(QStringLiteral("Tide line"), QStringLiteral("Low tide\nHigh water"));
    StudioAppModel& model = fixture.loadedAppModel();
    // Sheets with rows of their own: a staged file and an interrupted recording, both with long names.
    const std::optional<ArchiveIntakeSession> archive = fixture.run(
        model.stageArchiveIntake({StudioTestFixture::placeFile(
            fixture.home.filePath(QStringLiteral("Archive/the harbour wall lyric from the old notebook.txt")),
            "harbour lights at dawn")}));
    ASSERT_TRUE(archive);
    struct Sheet {
        const char* name;
        std::function<void()> raise;
        std::function<void()> clear;
    };
    const Sheet primarySheets[] = {
        {"authentication-sheet", [&] { shell.setSigningIn(true); }, [&] { shell.setSigningIn(false); }},
        {"beta-feedback-sheet", [&] { shell.setShowsBetaFeedback(true); }, [&] { shell.setShowsBetaFeedback(false); }},
        {"quick-capture-sheet",
         [&] {
             // By its key, as a person opens it.
             QTest::keyClick(primary.windowHandle(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
         },
         [&] { shell.setCaptureRequest(std::nullopt); }},
        {"idea-conversion-sheet",
         [&] {
             shell.setConversionRequest(IdeaConversionRequest{Text::newUuid(), idea});
         },
         [&] { shell.setConversionRequest(std::nullopt); }},
        {"idea-attachment-sheet",
         [&] {
             shell.setAttachmentRequest(IdeaAttachmentRequest{Text::newUuid(), idea});
         },
         [&] { shell.setAttachmentRequest(std::nullopt); }},
        {"archive-intake-review-sheet", [&] { shell.setArchiveIntakeSession(archive); },
         [&] { shell.setArchiveIntakeSession(std::nullopt); }},
        {"recording-recovery-sheet",
         [&] {
             // Found as the model looks again, as when a recording stops unexpectedly.
             StudioTestFixture::placeFile(TestAccess::audioStore(model)->rootPath()
                                              + QStringLiteral("/Incoming/Voice Sketch 2020-01-01 10.00.00.m4a"),
                                          "audio");
             model.refreshRecoveryCandidates();
         },
         [&] { shell.setShowsRecordingRecovery(false); }},
        {"collaboration-sheet",
         [&] {
             shell.setWorkspaceModel(fixture.workspaceModel(song.id));
             shell.setShowsCollaborators(true);
         },
         [&] { shell.setShowsCollaborators(false); }},
    };
    for (const Sheet& row : primarySheets) {
        SCOPED_TRACE(row.name);
        primary.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&primary));
        row.raise();
        walkSheet(primary, QString::fromLatin1(row.name));
        row.clear();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }));
    }

    // The song window's own sheets.
    auto* songWindow = qobject_cast<SongWindowRoot*>(
        app->openSongWindow(ProjectWindowRequest{QUuid::createUuid(), song.id}));
    ASSERT_NE(songWindow, nullptr);
    auto* workspace = songWindow->findChild<SongWorkspaceView*>();
    ASSERT_NE(workspace, nullptr);
    ASSERT_TRUE(waitForIdle(workspace->model()));
    fixture.run(workspace->model().beginProfessionalSession());
    const Sheet songSheets[] = {
        {"song-search-sheet", [&] { workspace->setShowsSongSearch(true); },
         [&] { workspace->setShowsSongSearch(false); }},
        {"collaboration-sheet", [&] { workspace->setShowsCollaborators(true); },
         [&] { workspace->setShowsCollaborators(false); }},
        {"session-summary-sheet", [&] { workspace->setShowsSessionSummary(true); },
         [&] { workspace->setShowsSessionSummary(false); }},
    };
    for (const Sheet& row : songSheets) {
        SCOPED_TRACE(row.name);
        songWindow->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(songWindow));
        row.raise();
        walkSheet(*songWindow, QString::fromLatin1(row.name));
        row.clear();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }));
    }
}

}  // namespace
}  // namespace zoduze::testing

#include "Views/Common/DialogPlacement.h"

#include "DesignSystem/StudioWindowFit.h"
#include "Views/Common/StudioLabels.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace zoduze::DialogPlacement {

namespace {

// The dialog that blocks `window`: an application-modal one, or a window-modal one over it.
QWidget* blockingDialog(const QWidget* window)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == window || !modal->isVisible()) return nullptr;
    if (modal->windowModality() == Qt::ApplicationModal) return modal;
    const QWidget* over = modal->parentWidget() ? modal->parentWidget()->window() : nullptr;
    return over == window ? modal : nullptr;
}

// Whether `dialog` may take the keyboard from the window that has it now: none has it, or one that the dialog
// blocks. Another window the writer turned to in the meantime keeps it.
bool mayTakeKeyboard(const QWidget* dialog)
{
    const QWidget* active = QApplication::activeWindow();
    if (!active || active == dialog || dialog->windowModality() == Qt::ApplicationModal) return true;
    return dialog->parentWidget() && dialog->parentWidget()->window() == active;
}

// Gives `dialog` the keyboard once the events of its showing are done.
void handKeyboardTo(QWidget* dialog)
{
    QTimer::singleShot(0, dialog, [dialog = QPointer<QWidget>(dialog)] {
        if (!dialog || !dialog->isVisible() || !mayTakeKeyboard(dialog)) return;
        dialog->raise();
        dialog->activateWindow();
    });
}

#if QT_CONFIG(xcb)
// The program's shown top-level window whose X window is `id`.
QWidget* windowWithId(xcb_window_t id)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->internalWinId() == id) return window;
    }
    return nullptr;
}
#endif

// Under X, the program's window that holds the server's input focus (or holds the window that does); none when
// the focus is with another program or the program runs elsewhere.
QWidget* xKeyboardWindow()
{
#if QT_CONFIG(xcb)
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return nullptr;
    xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection),
                                                                   nullptr);
    if (!focus) return nullptr;
    xcb_window_t window = focus->focus;
    std::free(focus);
    // A few levels up at most: the program's windows have no native children of their own but a container's.
    for (int level = 0; level < 4 && window != XCB_NONE && window != XCB_INPUT_FOCUS_POINTER_ROOT; ++level) {
        if (QWidget* ours = windowWithId(window)) return ours;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (!tree) return nullptr;
        window = tree->parent == tree->root ? XCB_NONE : tree->parent;
        std::free(tree);
    }
#endif
    return nullptr;
}

KeyboardWindowSource& keyboardWindowSource()
{
    static KeyboardWindowSource source = xKeyboardWindow;
    return source;
}

// Qt drops its active window when a window loses the focus and no other one is reported to gain it soon after;
// under a window manager that counted the program's window active all along (it gave the keyboard back to it as
// a dialog closed, before Qt stopped counting that window blocked), no new focus comes, and a request to
// activate the window is ignored as already done. So where the window system still has the keyboard on one of
// the program's windows, Qt is told that window is active, which puts its keyboard back on the control that
// last had it; a dialog that blocks it takes the keyboard instead.
void agreeWithWindowSystem()
{
    if (QApplication::activeWindow()) return;
    QWidget* held = keyboardWindowSource()();
    if (!held || !held->isVisible()) return;
    // A blocked window takes no keys: the dialog over it has them, and the window system is asked to move
    // them there too, which it does for a window it does not count active.
    QWidget* dialog = blockingDialog(held);
    QApplication::setActiveWindow(dialog ? dialog : held);
    if (dialog) handKeyboardTo(dialog);
}

class DialogFollower final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow()) return false;
        // Once the events of the change are done: another window may be taking the keyboard.
        if (event->type() == QEvent::WindowDeactivate) QTimer::singleShot(0, this, agreeWithWindowSystem);
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QDialog*>(widget)) {
                const bool needsRoom = StudioWindowFit::fitDialog(*dialog);
                if (auto* sheet = qobject_cast<StudioSheet*>(dialog); sheet && needsRoom) sheet->scrollContent();
                if (dialog->isModal()) handKeyboardTo(dialog);
            }
        } else if (event->type() == QEvent::Hide && qobject_cast<QDialog*>(widget) && widget->isModal()) {
            // A modal dialog that closes over another one (a file panel over a sheet) leaves the keyboard to it,
            // whether or not a window manager gives it to a window first; over a window alone, to that window
            // when nothing else took it.
            QPointer<QWidget> under = widget->parentWidget() ? widget->parentWidget()->window() : nullptr;
            QTimer::singleShot(0, [under] {
                QWidget* modal = QApplication::activeModalWidget();
                if (modal && modal->isVisible()) {
                    if (QApplication::activeWindow() != modal) handKeyboardTo(modal);
                } else if (under && under->isVisible() && !QApplication::activeWindow()) {
                    agreeWithWindowSystem();
                    if (!QApplication::activeWindow()) handKeyboardTo(under);
                }
            });
        } else if (event->type() == QEvent::WindowActivate) {
            if (QWidget* dialog = blockingDialog(widget)) handKeyboardTo(dialog);
        }
        return false;
    }
};

}  // namespace

void setKeyboardWindowSource(KeyboardWindowSource source)
{
    keyboardWindowSource() = source ? source : xKeyboardWindow;
}

void follow()
{
    static QPointer<QApplication> followed;
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application || followed == application) return;
    followed = application;
    application->installEventFilter(new DialogFollower(application));
}

}  // namespace zoduze::DialogPlacement

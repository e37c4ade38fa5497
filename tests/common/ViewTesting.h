#pragma once

// What a view or shell test needs to find its way around a window: a named control that must be there, the
// sheet or alert a window shows, and (from ModelIdle.h) a model with nothing left to do.

#include "common/ModelIdle.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <stdexcept>

namespace zoduze::testing {

// Thrown by control() once it has failed the test, so that the test ends at the missing control instead of
// running on with a null pointer (the test's own body catches it as a failure). Call control() from the test
// body, not from a slot or a timer: an exception must not cross the event loop.
class MissingControl final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The control of type T named `objectName` below `root` (or `root` itself); fails the test with the name when
// there is none.
template <typename T = QWidget>
T* control(QObject* root, const QString& objectName)
{
    if (root) {
        if (root->objectName() == objectName) {
            if (auto* self = qobject_cast<T*>(root)) return self;
        }
        if (auto* found = root->findChild<T*>(objectName)) return found;
    }
    const std::string message = "no " + std::string(T::staticMetaObject.className()) + " named \""
        + objectName.toStdString() + "\" under " + (root ? '"' + root->objectName().toStdString() + '"' : "nothing");
    ADD_FAILURE() << message;
    throw MissingControl(message);
}

namespace internal {

// The window that `window` was opened over: its parent's window, else the window it is transient for.
inline QWidget* openedOver(const QWidget* window)
{
    if (QWidget* parent = window->parentWidget()) return parent->window();
    const QWindow* handle = window->windowHandle();
    const QWindow* over = handle ? handle->transientParent() : nullptr;
    if (!over) return nullptr;
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
        if (candidate->windowHandle() == over) return candidate;
    }
    return nullptr;
}

}  // namespace internal

// The sheet or alert that `window` shows now: a visible dialog (an alert is one too) opened over the window,
// directly or over another of its dialogs; of several, the one opened over the others. Null when none shows.
template <typename T = QDialog>
T* presented(QWidget* window)
{
    QWidget* const top = window->window();
    T* found = nullptr;
    int foundDepth = 0;
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<T*>(candidate);
        if (!dialog || !dialog->isVisible() || candidate == top) continue;
        int depth = 1;
        for (QWidget* over = internal::openedOver(candidate); over; over = internal::openedOver(over), ++depth) {
            if (over != top) continue;
            if (depth > foundDepth) {
                found = dialog;
                foundDepth = depth;
            }
            break;
        }
    }
    return found;
}

// Chooses the item named `actionName` from the menu that `button` opens, as a person does by keyboard: the
// focus on the button, Space to open the menu, Down until the item is marked and Return. False when the menu
// did not open or has no such enabled item (the menu is closed again then).
inline bool chooseFromMenuByKeyboard(QWidget* button, const QString& actionName)
{
    bool chosen = false;
    button->setFocus(Qt::TabFocusReason);
    QTimer::singleShot(0, button, [&chosen, actionName] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        QAction* target = nullptr;
        for (QAction* action : menu->actions())
            if (action->objectName() == actionName) target = action;
        for (int step = 0; target && step <= menu->actions().size() && menu->activeAction() != target; ++step)
            QTest::keyClick(menu, Qt::Key_Down);
        if (target && menu->activeAction() == target) {
            chosen = true;
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
    });
    QTest::keyClick(button, Qt::Key_Space);
    return chosen;
}

// Presses the shown button named `name` below `root` by keyboard, as a person does: its window active, the
// focus on the button and Space. The button is looked up as it is shown now, since a page may rebuild its
// buttons as its model changes.
inline void pressShownButtonByKeyboard(QWidget* root, const QString& name)
{
    QPushButton* button = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            button = nullptr;
            for (QPushButton* candidate : root->findChildren<QPushButton*>(name))
                if (candidate->isVisible()) button = candidate;
            if (button && !button->window()->isActiveWindow()) button->window()->activateWindow();
            return button && button->window()->isActiveWindow();
        },
        10000))
        << name.toStdString();
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == name; }, 10000))
        << name.toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
}

}  // namespace zoduze::testing

#include "Views/Common/EditingFocus.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace zoduze::EditingFocus {

namespace {

bool isMenu(const QWidget* widget)
{
    return qobject_cast<const QMenuBar*>(widget) || qobject_cast<const QMenu*>(widget);
}

QPointer<QWidget>& lastField()
{
    static QPointer<QWidget> field;
    return field;
}

// Remembers each control that takes the focus from then on, so that a menu bar taking it (Alt with a menu's
// letter) finds the control it came from.
void followFocus()
{
    static QPointer<QApplication> followed;
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application || followed == application) return;
    followed = application;
    QObject::connect(application, &QApplication::focusChanged, application, [](QWidget* old, QWidget* now) {
        if (now && !isMenu(now)) {
            lastField() = now;
        } else if (isMenu(now) && old && !isMenu(old)) {
            lastField() = old;
        }
    });
}

}  // namespace

QWidget* widget()
{
    followFocus();
    QWidget* focused = QApplication::focusWidget();
    if (focused && !isMenu(focused)) {
        lastField() = focused;
        return focused;
    }
    // A menu opened by the mouse may leave no control focused while it is up.
    if (!focused && !isMenu(QApplication::activePopupWidget())) return nullptr;
    return lastField();
}

}  // namespace zoduze::EditingFocus

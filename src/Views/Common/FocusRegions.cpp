#include "Views/Common/FocusRegions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace zoduze {

namespace {

// The running application when `followed` has not followed it yet, and `followed` now does; else none: a
// follower is set up once for each application.
QApplication* applicationNotYetFollowed(QPointer<QApplication>& followed)
{
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application || followed == application) return nullptr;
    followed = application;
    return application;
}

}  // namespace

bool moveFocusAcrossRegions(QWidget& window, const QList<QWidget*>& regions, bool next)
{
    QWidget* current = QApplication::focusWidget();
    if (!current || current->window() != &window) return false;
    const auto regionOf = [&regions](const QWidget* widget) -> qsizetype {
        for (qsizetype index = 0; index < regions.size(); ++index)
            if (regions[index] && (regions[index] == widget || regions[index]->isAncestorOf(widget))) return index;
        return -1;
    };
    if (regionOf(current) < 0) return false;
    QList<QList<QWidget*>> stops(regions.size());
    for (QWidget* widget = window.nextInFocusChain(); widget && widget != &window;
         widget = widget->nextInFocusChain()) {
        const bool takesTab = widget == current
            || (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)
                && !widget->focusProxy());
        if (!takesTab) continue;
        if (const qsizetype region = regionOf(widget); region >= 0) stops[region].append(widget);
    }
    QList<QWidget*> order;
    for (const QList<QWidget*>& region : std::as_const(stops)) order.append(region);
    const qsizetype at = order.indexOf(current);
    if (at < 0 || order.size() < 2) return false;
    const qsizetype count = order.size();
    QWidget* target = order[((at + (next ? 1 : -1)) % count + count) % count];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

}  // namespace zoduze

namespace zoduze::FocusInView {

namespace {

constexpr const char* keepsItselfProperty = "zoduzeKeepsItselfInView";
// The room left around a control scrolled into view, so its focus ring shows whole.
constexpr int focusMargin = 24;

void bringIntoView(QWidget* focused)
{
    if (!focused || focused->property(keepsItselfProperty).toBool()) return;
    for (QWidget* part = focused->parentWidget(); part && !part->isWindow(); part = part->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(part);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(focused)) continue;
        area->ensureWidgetVisible(focused, focusMargin, focusMargin);
    }
}

}  // namespace

void follow()
{
    static QPointer<QApplication> followed;
    if (QApplication* application = applicationNotYetFollowed(followed))
        QObject::connect(application, &QApplication::focusChanged, application,
                         [](QWidget*, QWidget* now) { bringIntoView(now); });
}

void keepsItselfInView(QWidget& widget)
{
    widget.setProperty(keepsItselfProperty, true);
}

}  // namespace zoduze::FocusInView

namespace zoduze::LateKeys {

namespace {

// A key handed back comes as a new event posted to the window it went to; the window system's own keys come
// spontaneously, and a window that takes keys while a menu is open is the menu's.
class LateKeyRouter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) || event->spontaneous()
            || !watched->isWindowType())
            return false;
        auto* window = static_cast<QWindow*>(watched);
        if (!window->isVisible()) {
            // The menu it went to has closed since: it goes to what holds the keyboard now. The closed menu would
            // take Escape as its own again and give the keyboard back to the menu bar.
            QWidget* holder = QApplication::activePopupWidget();
            if (!holder) holder = QApplication::activeWindow();
            QWindow* now = holder ? holder->windowHandle() : nullptr;
            if (now && now != window && now->isVisible()) QCoreApplication::sendEvent(now, event);
            return true;
        }
        // Pressed while no menu was open: a menu that opened since, by a shortcut that ran at once, is not where
        // it went.
        if (window->type() != Qt::Popup && QApplication::activePopupWidget()) {
            if (QObject* focused = window->focusObject()) QCoreApplication::sendEvent(focused, event);
            return true;
        }
        return false;
    }
};

}  // namespace

void follow()
{
    static QPointer<QApplication> followed;
    if (QApplication* application = applicationNotYetFollowed(followed))
        application->installEventFilter(new LateKeyRouter(application));
}

}  // namespace zoduze::LateKeys

namespace zoduze::KeyboardUse {

namespace {

class KeyboardFollower final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            // Qt marks a window as keyboard-driven (and the styles then draw the ring) only when Tab or a
            // shortcut moved the focus; a control reached by Return, a step or an opening dialog holds the
            // keyboard just as much. A click does not say where the keyboard is, so it leaves the mark alone.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && reason != Qt::MouseFocusReason)
                widget->window()->setAttribute(Qt::WA_KeyboardFocusChange);
            return false;
        }
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || (key->modifiers() & ~Qt::KeypadModifier)
            || key->isAutoRepeat())
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->hasFocus() || !button->isEnabled() || qobject_cast<QCheckBox*>(button)
            || qobject_cast<QRadioButton*>(button) || qobject_cast<QDialog*>(button->window()))
            return false;
        button->click();
        return true;
    }
};

}  // namespace

void follow()
{
    static QPointer<QApplication> followed;
    if (QApplication* application = applicationNotYetFollowed(followed))
        application->installEventFilter(new KeyboardFollower(application));
}

}  // namespace zoduze::KeyboardUse

namespace zoduze::ContextMenuKeys {

bool opensMenu(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (event.key() == Qt::Key_Menu) return modifiers == Qt::NoModifier;
    return event.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier;
}

bool requestMenu(QWidget& widget, QKeyEvent& event)
{
    if (!opensMenu(event)) return false;
    // Not every platform turns the Menu key into a menu request, and none does Shift+F10: the control asks
    // itself, the way its own context menu handler already answers the keyboard: at a field's caret, else at
    // the control's middle.
    const QPoint at = widget.inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, widget.mapToGlobal(at), event.modifiers());
    QCoreApplication::sendEvent(&widget, &request);
    event.accept();
    return true;
}

}  // namespace zoduze::ContextMenuKeys

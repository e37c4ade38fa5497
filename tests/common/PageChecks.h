#pragma once

// Checks a page's keyboard and colour rules from its widgets: Tab walks that record what they reached and
// whether the focus shows on each, and the contrast of text colours on their backdrop.

#include "DesignSystem/StudioFocusRing.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace zoduze::testing {

// The relative luminance of an opaque colour.
inline double luminance(const QColor& colour)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// `over` laid on the opaque `under` at its own opacity.
inline QColor composed(const QColor& over, const QColor& under)
{
    const double alpha = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * alpha + under.redF() * (1 - alpha)),
                            float(over.greenF() * alpha + under.greenF() * (1 - alpha)),
                            float(over.blueF() * alpha + under.blueF() * (1 - alpha)));
}

// The contrast ratio of two opaque colours, from 1 to 21; text wants 4.5 or more.
inline double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Whether `focused`, which holds the keyboard focus, looks different without it; it has the focus back after.
inline bool showsFocus(QWidget* focused)
{
    const QImage withFocus = focused->grab().toImage();
    focused->clearFocus();
    const QImage withoutFocus = focused->grab().toImage();
    focused->setFocus(Qt::TabFocusReason);
    return withFocus != withoutFocus;
}

// Whether `control` draws the studio's focus ring inside its own edge, as buttons do: the ring's ivory in the
// band along its top edge, over the middle of it.
inline bool drawsFocusRing(QWidget* control)
{
    QApplication::processEvents();
    const QImage image = control->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    const QColor ring = StudioFocusRing::outer();
    const int x = image.width() / 2;
    for (int y = 0; y < int(4 * scale) && y < image.height(); ++y) {
        const QColor pixel = image.pixelColor(x, y);
        if (std::abs(pixel.red() - ring.red()) <= 8 && std::abs(pixel.green() - ring.green()) <= 8
            && std::abs(pixel.blue() - ring.blue()) <= 8)
            return true;
    }
    return false;
}

// What a Tab walk found: the widgets that took the focus, in order, and the names of those that looked the
// same with the focus as without it.
struct FocusWalk {
    QList<QWidget*> reached;
    QStringList focusNotShown;
};

// Gives `start` the focus and presses Tab until the focus comes back to a widget already reached, at most
// `maximumSteps` times. The window must be active.
inline FocusWalk walkFocus(QWidget* start, int maximumSteps)
{
    FocusWalk walk;
    start->setFocus(Qt::TabFocusReason);
    for (int step = 0; step < maximumSteps; ++step) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused || walk.reached.contains(focused)) break;
        walk.reached.append(focused);
        if (!showsFocus(focused)) walk.focusNotShown.append(focused->objectName());
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    return walk;
}

// The control and a margin around it as its parent draws them: a focus ring may lie just outside.
inline QImage aroundControl(QWidget* widget)
{
    return widget->parentWidget()->grab(widget->geometry().adjusted(-5, -5, 5, 5)).toImage();
}

// Walks the shown `sheet` by Tab from `first` and checks that every visible, enabled control that takes
// the Tab focus is reached, has an accessible name and looks different while it holds the focus. A group
// of radio buttons is one stop: reaching its checked button reaches the group.
inline void expectFocusWalk(QWidget* sheet, QWidget* first)
{
    QList<QWidget*> reachable;
    for (QWidget* widget : sheet->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus)) continue;
        if (auto* radio = qobject_cast<QRadioButton*>(widget); radio && !radio->isChecked()) continue;
        reachable.append(widget);
    }
    ASSERT_FALSE(reachable.isEmpty());

    QList<QWidget*> visited;
    QHash<QWidget*, QImage> focused;
    // Every stop reached by the keyboard, so that the focus shows as it does for a person.
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Tab);
    for (int step = 0; step < 60; ++step) {
        QWidget* current = QApplication::focusWidget();
        ASSERT_NE(current, nullptr);
        if (visited.contains(current)) break;
        visited.append(current);
        QApplication::processEvents();
        focused.insert(current, aroundControl(current));
        QTest::keyClick(current, Qt::Key_Tab);
    }
    for (QWidget* widget : reachable) {
        SCOPED_TRACE(widget->objectName().toStdString());
        EXPECT_TRUE(visited.contains(widget)) << "Tab never reaches it";
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << "no accessible name";
    }
    QApplication::focusWidget()->clearFocus();
    QApplication::processEvents();
    for (QWidget* widget : visited) {
        SCOPED_TRACE(::testing::Message()
                     << widget->metaObject()->className() << ' ' << widget->objectName().toStdString() << ' '
                     << widget->accessibleName().toStdString());
        EXPECT_NE(focused.value(widget), aroundControl(widget)) << "no sign of focus";
    }
}

// Walks by Tab from `start` round its window and checks every stop inside the scrolling `area`: it is a
// control (never the area or a part of its own), has an accessible name, and, given the focus again, is
// scrolled into view and looks different than without it. Returns the stops inside the area, in order. The
// window must be active.
inline QList<QWidget*> expectWalkThroughArea(QWidget* start, QAbstractScrollArea* area, int maximumSteps = 200)
{
    const FocusWalk walk = walkFocus(start, maximumSteps);
    QList<QWidget*> inside;
    for (QWidget* stop : walk.reached) {
        if (stop != area && !area->isAncestorOf(stop)) continue;
        inside.append(stop);
        SCOPED_TRACE(::testing::Message()
                     << stop->metaObject()->className() << ' ' << stop->objectName().toStdString());
        EXPECT_NE(stop, area) << "the scrolling area is no Tab stop";
        EXPECT_NE(stop, area->viewport());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(stop);
        EXPECT_TRUE(accessible && !accessible->text(QAccessible::Name).isEmpty()) << "no accessible name";
        stop->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QRect shown(stop->mapTo(area->viewport(), QPoint()), stop->size());
        EXPECT_TRUE(shown.top() >= 0 && shown.top() < area->viewport()->height()) << "out of view";
        const QImage focused = aroundControl(stop);
        stop->clearFocus();
        QApplication::processEvents();
        EXPECT_NE(focused, aroundControl(stop)) << "no sign of focus";
    }
    return inside;
}

// Checks that every shown one-line label under `root` has room for its whole text: a label that wraps, or
// one whose shown text is shortened with an ellipsis and whose whole text is its accessible name or tip,
// passes; one whose text runs past its own edge is cut. Returns the texts that were cut.
inline QStringList cutLabels(QWidget* root)
{
    QStringList cut;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->wordWrap() || label->text().isEmpty()) continue;
        if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text())) continue;
        const QString text = label->text();
        if (text.contains(QChar(0x2026))
            && (label->accessibleName().size() > text.size() || !label->toolTip().isEmpty()))
            continue;
        int widest = 0;
        for (const QString& line : text.split(u'\n'))
            widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
        const int room = label->contentsRect().width() - 2 * label->margin() - 2 * std::max(0, label->indent());
        if (widest > room + 1) cut.append(label->objectName() + QStringLiteral(": ") + text);
    }
    return cut;
}

// What assistive technology calls each control of `page` that the keyboard reaches (shown, enabled, taking
// Tab), and the names given to no control or to more than one: a reader must tell every control of a page
// from the others by its name alone. Each problem is one line: the name, and the controls it names.
inline QStringList namesNotTellingControlsApart(QWidget* page)
{
    QHash<QString, QStringList> named;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus)) continue;
        if (widget->focusProxy()) continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        const QString name = accessible ? accessible->text(QAccessible::Name) : QString();
        named[name].append(QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName());
    }
    QStringList problems;
    for (auto it = named.cbegin(); it != named.cend(); ++it)
        if (it.key().isEmpty() || it.value().size() > 1)
            problems.append(QStringLiteral("\u201C%1\u201D: %2").arg(it.key(), it.value().join(QStringLiteral(", "))));
    problems.sort();
    return problems;
}

// Whether `widget` is one a person reads or types in: a label with text or a picture, a button, a field or a
// picker. Their boxes are what the layout checks compare.
inline bool showsText(const QWidget* widget)
{
    if (auto* label = qobject_cast<const QLabel*>(widget)) return !label->text().isEmpty() || !label->pixmap().isNull();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return !button->text().isEmpty() || !button->icon().isNull();
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget)
        || qobject_cast<const QAbstractSpinBox*>(widget);
}

// A short description of `widget` for a failure message: its class, name and text.
inline QString describe(const QWidget* widget)
{
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(widget)) text = label->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(widget)) text = button->text();
    return QStringLiteral("%1 %2 \u201C%3\u201D")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), text.left(40));
}

// The part of `widget` a person sees, in `window`'s coordinates: its rectangle cut by each widget that holds
// it. `cutBy` names the first of them that cuts it short, and is null when none does; a scrolling area's
// viewport cuts only sideways, since its content is meant to run past it downwards.
inline QRect visiblePart(const QWidget* widget, const QWidget* window, const QWidget** cutBy = nullptr)
{
    QRect shown(widget->mapTo(window, QPoint()), widget->size());
    if (cutBy) *cutBy = nullptr;
    for (const QWidget* holder = widget->parentWidget(); holder; holder = holder->parentWidget()) {
        const QRect room(holder->mapTo(window, QPoint()), holder->size());
        const auto* area = qobject_cast<const QAbstractScrollArea*>(holder->parentWidget());
        const bool viewport = area && area->viewport() == holder;
        const bool cut = viewport ? shown.left() < room.left() || shown.right() > room.right()
                                  : shown != (shown & room);
        if (cutBy && !*cutBy && cut && !shown.isEmpty()) *cutBy = holder;
        shown &= room;
        if (holder == window) break;
    }
    return shown;
}

// Checks what `window` shows of its texts and controls as a person reads them: every shown label, button,
// field and picker has room for its text (a wrapping label for all its lines; a one-line label or a button
// for its width; an ellipsis passes when the whole text is the tip or the accessible name), no widget that
// holds one cuts it off (a scrolling area's content may run past its viewport), no two of them overlap, and every
// scrolling area shows some of its content. Returns what a person could not read, one line each.
inline QStringList textNotLaidOut(QWidget* window)
{
    QStringList problems = cutLabels(window);
    QList<QWidget*> shown;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !showsText(widget) || widget->width() <= 0 || widget->height() <= 0) continue;
        // A scroll bar's arrows and a picker's own parts are the control's, not the page's.
        if (qobject_cast<QScrollBar*>(widget->parentWidget())) continue;
        bool inControl = false;
        for (QWidget* holder = widget->parentWidget(); holder && holder != window; holder = holder->parentWidget())
            inControl = inControl || qobject_cast<QComboBox*>(holder) || qobject_cast<QAbstractSpinBox*>(holder);
        if (inControl) continue;
        shown.append(widget);
    }
    for (QWidget* widget : std::as_const(shown)) {
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height() + 1)
                problems.append(describe(label)
                                + QStringLiteral(" wraps to %1 px in %2").arg(needed).arg(label->height()));
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->text().isEmpty()) {
            const QSize needed = button->sizeHint();
            if (needed.width() > button->width() + 1)
                problems.append(describe(button)
                                + QStringLiteral(" needs %1 px, has %2").arg(needed.width()).arg(button->width()));
        }
        const QWidget* cutBy = nullptr;
        visiblePart(widget, window, &cutBy);
        if (cutBy) problems.append(describe(widget) + QStringLiteral(" cut by ") + describe(cutBy));
    }
    // A list or a page that scrolls shows some of what it holds: one pressed to a sliver under a heading shows
    // nothing. (A text field scrolls its own text at the height it was given.)
    constexpr int leastScrolledHeight = 48;
    for (QAbstractScrollArea* area : window->findChildren<QAbstractScrollArea*>()) {
        if (!area->isVisible() || qobject_cast<QTextEdit*>(area) || qobject_cast<QPlainTextEdit*>(area)) continue;
        const int seen = area->viewport()->height();
        const int content = seen + area->verticalScrollBar()->maximum();
        if (seen < std::min(content, leastScrolledHeight))
            problems.append(describe(area) + QStringLiteral(" shows %1 px of %2").arg(seen).arg(content));
    }
    for (qsizetype first = 0; first < shown.size(); ++first) {
        const QRect a = visiblePart(shown[first], window);
        for (qsizetype second = first + 1; second < shown.size(); ++second) {
            if (shown[first]->isAncestorOf(shown[second]) || shown[second]->isAncestorOf(shown[first])) continue;
            const QRect b = visiblePart(shown[second], window);
            if (a.intersects(b))
                problems.append(describe(shown[first]) + QStringLiteral(" overlaps ") + describe(shown[second]));
        }
    }
    return problems;
}

}  // namespace zoduze::testing

#pragma once

#include <QAccessible>
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRadioButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace zoduze::testing {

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

}  // namespace zoduze::testing

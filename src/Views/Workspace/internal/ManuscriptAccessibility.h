#pragma once

#include <QAccessible>
#include <QString>
#include <QWidget>

#include <algorithm>

namespace zoduze {

// The text of a lyric line that has no editor yet, as assistive technology reads it: the line's words as they
// stand now, no selection, the caret at the start until an editor holds it. Where the words stand on screen is
// the line's own business.
class PaintedLineText : public QAccessibleTextInterface {
public:
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const QString words = lineWords();
        const int start = std::clamp(startOffset, 0, int(words.size()));
        const int end = std::clamp(endOffset, start, int(words.size()));
        return words.mid(start, end - start);
    }
    int characterCount() const override { return int(lineWords().size()); }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

protected:
    // The line's text as it is now, chords written in their brackets as the line shows them.
    virtual QString lineWords() const = 0;
};

// What assistive technology is told when the manuscript's children come and go: a child that came, once it
// stands in its parent, and a child about to go, while it still stands there, so that a screen reader can say
// which line came or went. Nothing is asked of a child while no assistive technology listens.
inline void tellCame(QAccessibleInterface* child)
{
    if (!child || !QAccessible::isActive()) return;
    QAccessibleEvent came(child, QAccessible::ObjectCreated);
    QAccessible::updateAccessibility(&came);
}
inline void tellGoing(QAccessibleInterface* child)
{
    if (!child || !QAccessible::isActive()) return;
    QAccessibleEvent going(child, QAccessible::ObjectDestroyed);
    QAccessible::updateAccessibility(&going);
}
inline void tellCame(QObject* child)
{
    if (child && QAccessible::isActive()) tellCame(QAccessible::queryAccessibleInterface(child));
}
inline void tellGoing(QObject* child)
{
    if (child && QAccessible::isActive()) tellGoing(QAccessible::queryAccessibleInterface(child));
}

// Tells of the children that stayed in a parent from `before` to `after` (each in reading order) but changed
// places among themselves: each as going and coming back, which is the only way the events a screen reader
// receives can say that a child moved.
template <typename Child>
void tellMoved(const QList<Child*>& before, const QList<Child*>& after)
{
    if (!QAccessible::isActive()) return;
    QList<Child*> stayedBefore;
    for (Child* child : before)
        if (after.contains(child)) stayedBefore.append(child);
    QList<Child*> stayedAfter;
    for (Child* child : after)
        if (before.contains(child)) stayedAfter.append(child);
    if (stayedBefore == stayedAfter) return;
    for (qsizetype at = 0; at < stayedAfter.size(); ++at) {
        if (stayedBefore.at(at) == stayedAfter.at(at)) continue;
        tellGoing(stayedAfter.at(at));
        tellCame(stayedAfter.at(at));
    }
}

}  // namespace zoduze

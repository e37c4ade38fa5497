#pragma once

#include <QList>

class QAccessibleInterface;
class QObject;
class QWidget;

namespace zoduze::AccessibleChildren {

// What assistive technology is told as the children of one parent come and go: one addition for each child that
// came, at the place it took, and one removal for each child that went, at the place it had, naming the child, so
// that a screen reader can say which one came or went and keep its own copy of the parent's children in order.
// Qt's desktop bridge would announce each addition at the end of the parent and each removal nowhere; these are
// told to the desktop's accessibility bus as its protocol gives them, and through Qt's events where there is no
// such bus. Nothing is asked of any child while no assistive technology listens.

// Whether assistive technology listens: only then is there anything to take a snapshot for.
bool areHeard();

// The children of `parent`, in its order, as assistive technology reads them now; none while nobody listens.
QList<QAccessibleInterface*> of(QAccessibleInterface* parent);
// The same for a plain widget that holds others, read from its widgets at once.
QList<QAccessibleInterface*> of(QWidget* container);

// Tells how the children of `parent` went from `before` to `after` (each the parent's whole list of children, in
// order, as `of` gives it). Each child that is in `before` alone goes, each in `after` alone comes; children that
// stayed but changed places among themselves go and come back, as the protocol has no word for a move. The
// children of `before` must still be there to be named, however the parent shows them now.
void tellChanged(QAccessibleInterface* parent, const QList<QAccessibleInterface*>& before,
                 const QList<QAccessibleInterface*>& after);
void tellChanged(QObject* parent, const QList<QAccessibleInterface*>& before,
                 const QList<QAccessibleInterface*>& after);

// Takes `child` out of its parent at once, its removal told or to be told, and deletes it once a listener has had
// time to ask what went: a screen reader that had not read it yet says which one it was. It waits hidden, in its
// own window and out of every list a reader or Tab walks; moved within its window, so that a long window's focus
// order is not walked for it. Deleted at once while nobody listens.
void putAside(QWidget* child);

}  // namespace zoduze::AccessibleChildren

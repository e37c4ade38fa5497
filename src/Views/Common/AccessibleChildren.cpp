#include "Views/Common/AccessibleChildren.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMenu>
#include <QSet>
#include <QTimer>
#include <QWidget>

namespace zoduze::AccessibleChildren {
namespace {

// An object of the accessibility bus: the connection that serves it and its path, as the protocol's events carry
// it.
struct BusObject {
    QString service;
    QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& argument, const BusObject& object)
{
    argument.beginStructure();
    argument << object.service << object.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, BusObject& object)
{
    argument.beginStructure();
    argument >> object.service >> object.path;
    argument.endStructure();
    return argument;
}

}  // namespace
}  // namespace zoduze::AccessibleChildren

Q_DECLARE_METATYPE(zoduze::AccessibleChildren::BusObject)

namespace zoduze::AccessibleChildren {
namespace {

// Qt's desktop bridge serves the accessible objects on its own connection to the accessibility bus, under this
// name, each at a path made of its unique id; the application is the root.
const QString bridgeConnection = QStringLiteral("a11y");
const QString objectPathPrefix = QStringLiteral("/org/a11y/atspi/accessible/");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

QString pathOf(QAccessibleInterface* object)
{
    if (object->role() == QAccessible::Application) return rootPath;
    return objectPathPrefix + QString::number(QAccessible::uniqueId(object));
}

// One child that came to or went from `parent` at `index`.
void tell(QAccessibleInterface* parent, QAccessibleInterface* child, int index, bool came)
{
    const QDBusConnection bus(bridgeConnection);
    if (!bus.isConnected()) {
        QAccessibleEvent event(child, came ? QAccessible::ObjectCreated : QAccessible::ObjectDestroyed);
        QAccessible::updateAccessibility(&event);
        return;
    }
    static const QMetaType registered = qDBusRegisterMetaType<BusObject>();
    Q_UNUSED(registered);
    QDBusMessage signal = QDBusMessage::createSignal(pathOf(parent), QStringLiteral("org.a11y.atspi.Event.Object"),
                                                     QStringLiteral("ChildrenChanged"));
    const BusObject named{bus.baseService(), QDBusObjectPath(pathOf(child))};
    const BusObject application{bus.baseService(), QDBusObjectPath(rootPath)};
    signal << (came ? QStringLiteral("add") : QStringLiteral("remove")) << index << 0
           << QVariant::fromValue(QDBusVariant(QVariant::fromValue(named))) << QVariant::fromValue(application);
    bus.send(signal);
}

}  // namespace

bool areHeard()
{
    return QAccessible::isActive();
}

QList<QAccessibleInterface*> of(QAccessibleInterface* parent)
{
    QList<QAccessibleInterface*> children;
    if (!parent || !areHeard()) return children;
    const int count = parent->childCount();
    children.reserve(count);
    for (int index = 0; index < count; ++index)
        if (QAccessibleInterface* child = parent->child(index)) children.append(child);
    return children;
}

QList<QAccessibleInterface*> of(QWidget* container)
{
    QList<QAccessibleInterface*> children;
    if (!container || !areHeard()) return children;
    // A plain widget's accessible children are its child widgets but windows and menus, in the order of the
    // widgets: read here in one pass, where asking its interface for each child would read them all each time.
    const QObjectList& objects = container->children();
    children.reserve(objects.size());
    for (QObject* object : objects) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget || widget->isWindow() || qobject_cast<QMenu*>(widget)) continue;
        if (QAccessibleInterface* child = QAccessible::queryAccessibleInterface(widget)) children.append(child);
    }
    return children;
}

void tellChanged(QAccessibleInterface* parent, const QList<QAccessibleInterface*>& before,
                 const QList<QAccessibleInterface*>& after)
{
    if (!parent || !areHeard() || before == after) return;
    const QSet<QAccessibleInterface*> was(before.cbegin(), before.cend());
    const QSet<QAccessibleInterface*> now(after.cbegin(), after.cend());
    // The children that stayed, in their order before and after: where the two differ, a child moved.
    QList<QAccessibleInterface*> stayedBefore;
    for (QAccessibleInterface* child : before)
        if (now.contains(child)) stayedBefore.append(child);
    QList<QAccessibleInterface*> stayedAfter;
    for (QAccessibleInterface* child : after)
        if (was.contains(child)) stayedAfter.append(child);
    QSet<QAccessibleInterface*> moved;
    for (qsizetype at = 0; at < stayedAfter.size(); ++at)
        if (stayedBefore.at(at) != stayedAfter.at(at)) moved.insert(stayedAfter.at(at));
    // Told one child at a time, as the listener changes its own list: first each child that leaves, from the back,
    // at the place it has until then, then each that comes, from the front, at its place in the new order.
    for (qsizetype at = before.size() - 1; at >= 0; --at) {
        QAccessibleInterface* child = before.at(at);
        if (!now.contains(child) || moved.contains(child)) tell(parent, child, int(at), false);
    }
    for (qsizetype at = 0; at < after.size(); ++at) {
        QAccessibleInterface* child = after.at(at);
        if (!was.contains(child) || moved.contains(child)) tell(parent, child, int(at), true);
    }
}

void putAside(QWidget* child)
{
    // Long enough for a listener's questions, sent as it hears of the removal, to be answered.
    constexpr int askedWithin = 3000;
    if (!child) return;
    child->hide();
    QWidget* window = child->window();
    if (window != child) {
        static const QString asideName = QStringLiteral("accessible-children-aside");
        auto* aside = window->findChild<QWidget*>(asideName, Qt::FindDirectChildrenOnly);
        if (!aside) {
            aside = new QWidget(window);
            aside->setObjectName(asideName);
            aside->hide();
        }
        child->setParent(aside);
    }
    if (!areHeard()) {
        child->deleteLater();
        return;
    }
    QTimer::singleShot(askedWithin, child, &QObject::deleteLater);
    // A program that ends sooner takes it along.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, child, &QObject::deleteLater);
}

void tellChanged(QObject* parent, const QList<QAccessibleInterface*>& before, const QList<QAccessibleInterface*>& after)
{
    if (!parent || !areHeard()) return;
    tellChanged(QAccessible::queryAccessibleInterface(parent), before, after);
}

}  // namespace zoduze::AccessibleChildren

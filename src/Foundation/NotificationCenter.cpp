/*
 * Turns a post from whichever thread into a signal emitted on the centre's own thread, where each
 * observer's lambda filters it by name.
 */
#include "Foundation/NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

namespace zoduze {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter* const center = [] {
        auto* made = new NotificationCenter;
        // The first caller may be on another thread; with no application yet, the centre stays on
        // that caller's thread.
        if (const auto* application = QCoreApplication::instance()) made->moveToThread(application->thread());
        return made;
    }();
    return *center;
}

void NotificationCenter::post(const QString& name, const QVariant& object)
{
    if (QThread::currentThread() == thread()) {
        emit posted(name, object);
        return;
    }
    // The lambda holds copies, since the caller's references may be gone when it runs.
    QMetaObject::invokeMethod(
        this, [this, name, object] { emit posted(name, object); }, Qt::QueuedConnection);
}

QMetaObject::Connection NotificationCenter::observe(const QString& name, const QObject* context,
                                                    std::function<void(const QVariant& object)> handler)
{
    return connect(this, &NotificationCenter::posted, context,
                   [name, handler = std::move(handler)](const QString& posted, const QVariant& object) {
                       if (posted == name) handler(object);
                   });
}

}  // namespace zoduze

#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace zoduze {

// The names of process-wide notifications: what the program announces from below the models, where no
// signal of a model can reach. Menu commands are not among them; each window's command registry runs those.
namespace NotificationName {
// A setting could not be written to the settings file; the object is the reason, as a clause.
inline constexpr auto settingsNotSaved = "com.zoduze.studio.settings-not-saved";
}  // namespace NotificationName

// The process-wide notification centre: models and windows post a name, with an optional object,
// and whoever listens for that name reacts. Delivery is on the main thread: a post there reaches every
// listener before `post` returns, a post from another thread is handed to the main thread in order.
class NotificationCenter final : public QObject {
    Q_OBJECT
public:
    // The centre of the process, made on first use and living on the main thread.
    static NotificationCenter& defaultCenter();

    void post(const QString& name, const QVariant& object = {});
    void post(const char* name, const QVariant& object = {}) { post(QString::fromLatin1(name), object); }

    // Calls `handler` with the object of every notification named `name` until `context` is destroyed or
    // the returned connection is disconnected.
    QMetaObject::Connection observe(const QString& name, const QObject* context,
                                    std::function<void(const QVariant& object)> handler);

signals:
    void posted(const QString& name, const QVariant& object);

private:
    NotificationCenter() = default;
};

}  // namespace zoduze

#pragma once

#include "Foundation/SerialExecutor.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

namespace zoduze {

class UserDefaults;

// Where the navigation model keeps its snapshot: the bytes of one value, read once and replaced whole.
class AppNavigationStateStoring {
public:
    virtual ~AppNavigationStateStoring() = default;
    // The stored bytes, or nothing when none are stored.
    virtual std::optional<QByteArray> load() = 0;
    virtual void save(const QByteArray& data) = 0;
};

// The snapshot as a data value of the user's settings.
//
// Every mode switch and every keystroke in the search field saves a snapshot, and each write of the settings
// file waits for the disk twice. So the file is written on a thread of the store's own, never on the caller's,
// and at most once per `interval`: the first save after a quiet spell is written at once, the saves that
// follow within the interval only replace what is due, and the last of them is written when it ends. What is
// still due is written when the application quits and when the store goes; `flush` writes it at once. A
// write that fails is logged once and changes nothing the caller sees.
class UserDefaultsNavigationStateStore final : public AppNavigationStateStoring {
public:
    // The primary window's key.
    static constexpr auto primaryWindowKey = "com.zoduze.studio.primary-navigation-v1";
    static constexpr std::chrono::milliseconds defaultInterval{1000};

    // The settings file is the one under the configuration location when the store is made.
    explicit UserDefaultsNavigationStateStore(QString key, std::chrono::milliseconds interval = defaultInterval);
    ~UserDefaultsNavigationStateStore() override;

    // The store the primary window uses: the user's settings under its key.
    static std::shared_ptr<UserDefaultsNavigationStateStore> primaryWindow();

    // What was saved last, written or not. A value under the key that is not data (text set by hand or by
    // another program) counts as nothing.
    std::optional<QByteArray> load() override;
    void save(const QByteArray& data) override;

    // Writes what is due now and returns once it is in the file.
    void flush();

private:
    void writeDue();

    const QString m_key;
    const std::chrono::milliseconds m_interval;
    std::optional<QByteArray> m_due;
    QElapsedTimer m_sinceWrite;
    QTimer m_timer;
    // Used on the writer's thread only, where it is made and let go.
    std::unique_ptr<UserDefaults> m_defaults;
    bool m_failureLogged = false;
    SerialExecutor m_writer{QStringLiteral("Navigation snapshot")};
    QMetaObject::Connection m_quitting;
};

}  // namespace zoduze

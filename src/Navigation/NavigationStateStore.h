#pragma once

#include <QByteArray>
#include <QString>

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
class UserDefaultsNavigationStateStore final : public AppNavigationStateStoring {
public:
    // The primary window's key.
    static constexpr auto primaryWindowKey = "com.zoduze.studio.primary-navigation-v1";

    UserDefaultsNavigationStateStore(std::shared_ptr<UserDefaults> defaults, QString key);

    // The store the primary window uses: the user's settings under its key.
    static std::shared_ptr<UserDefaultsNavigationStateStore> primaryWindow();

    // A value under the key that is not data (text set by hand or by another program) counts as nothing.
    std::optional<QByteArray> load() override;
    void save(const QByteArray& data) override;

private:
    std::shared_ptr<UserDefaults> m_defaults;
    QString m_key;
};

}  // namespace zoduze

#include "Navigation/NavigationStateStore.h"

#include "Foundation/UserDefaults.h"

namespace zoduze {

UserDefaultsNavigationStateStore::UserDefaultsNavigationStateStore(std::shared_ptr<UserDefaults> defaults, QString key)
    : m_defaults(std::move(defaults))
    , m_key(std::move(key))
{
}

std::shared_ptr<UserDefaultsNavigationStateStore> UserDefaultsNavigationStateStore::primaryWindow()
{
    return std::make_shared<UserDefaultsNavigationStateStore>(std::make_shared<UserDefaults>(),
                                                              QString::fromLatin1(primaryWindowKey));
}

std::optional<QByteArray> UserDefaultsNavigationStateStore::load()
{
    return m_defaults->data(m_key);
}

void UserDefaultsNavigationStateStore::save(const QByteArray& data)
{
    m_defaults->setData(m_key, data);
}

}  // namespace zoduze

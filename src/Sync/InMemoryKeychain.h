#pragma once

#include "Foundation/SerialExecutor.h"
#include "Sync/Keychain.h"

#include <QMap>

#include <utility>

namespace zoduze {

// A keychain that lives as long as the object: for tests, and for the places that must not touch the
// system's. An actor of its own, so any thread may use it.
class InMemoryKeychain final : public KeychainStore {
public:
    QFuture<std::optional<QByteArray>> read(QString service, QString account) override;
    QFuture<void> write(QString service, QString account, QByteArray data) override;
    QFuture<void> remove(QString service, QString account) override;

    // While set, every write fails as a keychain that refuses it would, and changes nothing.
    void setFailsWrites(bool fails);
    // How many items the service holds.
    int itemCount(const QString& service);

private:
    using Key = std::pair<QString, QString>;
    QMap<Key, QByteArray> m_items;  // on m_executor's thread
    bool m_failsWrites = false;
    SerialExecutor m_executor{QStringLiteral("keychain")};
};

}  // namespace zoduze

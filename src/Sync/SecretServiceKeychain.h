#pragma once

#include "Sync/Keychain.h"

#include <QThread>

#include <memory>

namespace zoduze {

// The desktop's keychain through QtKeychain (the Secret Service). Its jobs run on a thread of their own
// with an event loop, so a caller may wait on the futures from any thread. The insecure fallback of
// QtKeychain, a plain settings file, is never enabled: without a keychain nothing is kept.
class SecretServiceKeychain final : public KeychainStore {
public:
    SecretServiceKeychain();
    ~SecretServiceKeychain() override;

    // The one the application uses.
    static std::shared_ptr<SecretServiceKeychain> shared();

    QFuture<std::optional<QByteArray>> read(QString service, QString account) override;
    QFuture<void> write(QString service, QString account, QByteArray data) override;
    QFuture<void> remove(QString service, QString account) override;

private:
    QThread m_thread;
    QObject* m_context = nullptr;  // lives on m_thread; the jobs' finishing is handled there
};

}  // namespace zoduze

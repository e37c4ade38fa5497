#pragma once

#include "Domain/Coding/JsonCoding.h"
#include "Sync/Keychain.h"

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

namespace zoduze {

// Small private values that must outlive the process (a signed-in session), kept as JSON in the keychain:
// one item per account name under the vault's service name. Dates are written and read as ISO 8601 text
// in whole seconds.
class SessionVault {
public:
    SessionVault(QString service, std::shared_ptr<KeychainStore> store);

    const QString& service() const { return m_service; }

    // Replaces what the account held. A value that cannot be encoded fails before the keychain is touched;
    // a refused write keeps the previous value.
    template <typename T>
    QFuture<void> save(const T& value, const QString& account)
    {
        QByteArray data;
        try {
            data = Json::encode(value, dates, {.sortedKeys = true, .indented = false});
        } catch (...) {
            return QtFuture::makeExceptionalFuture<void>(std::current_exception());
        }
        return m_store->write(m_service, account, data);
    }

    // The stored value, or nothing when the account has no item. A stored value that is not a T fails with
    // the decoding error.
    template <typename T>
    QFuture<std::optional<T>> load(const QString& account)
    {
        return m_store->read(m_service, account).then([](const std::optional<QByteArray>& data) -> std::optional<T> {
            if (!data) return std::nullopt;
            return Json::decode<T>(*data, dates);
        });
    }

    QFuture<void> remove(const QString& account) { return m_store->remove(m_service, account); }

    static constexpr Json::DateCoding dates{Json::DateForm::Iso8601, false, false};

private:
    QString m_service;
    std::shared_ptr<KeychainStore> m_store;
};

}  // namespace zoduze

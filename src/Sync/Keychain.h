#pragma once

#include "Foundation/KindedError.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>

namespace zoduze {

// Small secrets kept by the system (the keychain), one item per service and account. Items are
// asynchronous to reach, so every operation returns a future.
class KeychainStore {
public:
    virtual ~KeychainStore() = default;

    // The item's bytes, or nothing when there is none.
    virtual QFuture<std::optional<QByteArray>> read(QString service, QString account) = 0;
    // Replaces the item in place: a write that fails leaves the previous bytes as they were.
    virtual QFuture<void> write(QString service, QString account, QByteArray data) = 0;
    // Removing an item that does not exist is no error.
    virtual QFuture<void> remove(QString service, QString account) = 0;
};

// The keychain refused or could not be reached. `detail()` is the keychain's own text, for diagnostics.
class KeychainError : public KindedError<KeychainError> {
public:
    enum class Kind { unavailable, accessDenied, failed };

    static KeychainError unavailable(QString detail) { return KeychainError(Kind::unavailable, std::move(detail)); }
    static KeychainError accessDenied(QString detail) { return KeychainError(Kind::accessDenied, std::move(detail)); }
    static KeychainError failed(QString detail) { return KeychainError(Kind::failed, std::move(detail)); }

    QString message() const override;
    const QString& detail() const { return m_detail; }

private:
    KeychainError(Kind kind, QString detail)
        : KindedError(kind)
        , m_detail(std::move(detail))
    {
    }

    QString m_detail;
};

}  // namespace zoduze

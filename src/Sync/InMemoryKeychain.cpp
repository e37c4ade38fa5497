/*
 * Holds the secrets in a map from a (service, account) pair to bytes. The map and the
 * write-failure switch are touched only inside tasks given to m_executor, which is why neither has
 * a lock. Reads, writes and removals hand back the task's future, while setFailsWrites and
 * itemCount wait for theirs.
 */
#include "Sync/InMemoryKeychain.h"

namespace zoduze {

QFuture<std::optional<QByteArray>> InMemoryKeychain::read(QString service, QString account)
{
    return m_executor.run([this, key = Key(service, account)]() -> std::optional<QByteArray> {
        const auto found = m_items.constFind(key);
        if (found == m_items.cend()) return std::nullopt;
        return *found;
    });
}

QFuture<void> InMemoryKeychain::write(QString service, QString account, QByteArray data)
{
    return m_executor.run([this, key = Key(service, account), data] {
        // Thrown before the insert, so a refused write leaves the earlier bytes readable.
        if (m_failsWrites) throw KeychainError::failed(QStringLiteral("writes are switched off"));
        m_items.insert(key, data);
    });
}

QFuture<void> InMemoryKeychain::remove(QString service, QString account)
{
    return m_executor.run([this, key = Key(service, account)] { m_items.remove(key); });
}

void InMemoryKeychain::setFailsWrites(bool fails)
{
    // Waiting here means a write requested after this returns already meets the new setting.
    m_executor.run([this, fails] { m_failsWrites = fails; }).waitForFinished();
}

int InMemoryKeychain::itemCount(const QString& service)
{
    return m_executor
        .run([this, service] {
            int count = 0;
            // The comparison adds 1 or 0: with items (a, x), (a, y) and (b, x), counting a gives
            // 2.
            for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) count += it.key().first == service;
            return count;
        })
        .result();
}

}  // namespace zoduze

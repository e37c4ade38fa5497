/*
 * Runs the shared session vault check against the keychain kept by the desktop's Secret Service.
 * The test wraps that keychain in a store whose writes can be made to fail, then hands
 * checkSessionVault the store, a service name made for this run and two callbacks. One callback
 * flips the refusal, the other counts stored items by asking the Secret Service over D-Bus. The
 * count goes round the keychain class, so it rests on the service's own answer.
 */
#include "Sync/SecretServiceKeychain.h"

#include "Sync/SessionVaultTable.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QUuid>

// The session vault on the desktop's Secret Service, which run-with-keyring starts privately for the test.
namespace zoduze::testing {
namespace {

// The desktop keychain, but refusing writes while told to, as a locked or full keyring would.
class RefusingWrites final : public KeychainStore {
public:
    explicit RefusingWrites(std::shared_ptr<KeychainStore> store)
        : m_store(std::move(store))
    {
    }

    QFuture<std::optional<QByteArray>> read(QString service, QString account) override
    {
        return m_store->read(service, account);
    }
    // The refusal travels inside the returned future, so the caller meets it when it takes the
    // result, not as a throw from this call. The wrapped store is not touched then, while reads
    // and removals still pass through.
    QFuture<void> write(QString service, QString account, QByteArray data) override
    {
        if (refusing)
            return QtFuture::makeExceptionalFuture<void>(
                std::make_exception_ptr(KeychainError::accessDenied(QStringLiteral("refused by the test"))));
        return m_store->write(service, account, data);
    }
    QFuture<void> remove(QString service, QString account) override { return m_store->remove(service, account); }

    bool refusing = false;

private:
    std::shared_ptr<KeychainStore> m_store;
};

// How many items the Secret Service holds for the service and account, locked or not.
int secretServiceItems(const QString& service, const QString& account)
{
    using Attributes = QMap<QString, QString>;
    // QtDBus can only marshal a map type it knows, so this has to come before the call below.
    qDBusRegisterMetaType<Attributes>();
    QDBusInterface secrets(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                           QStringLiteral("org.freedesktop.Secret.Service"), QDBusConnection::sessionBus());
    const QDBusMessage reply = secrets.call(
        QStringLiteral("SearchItems"),
        QVariant::fromValue(Attributes{{QStringLiteral("server"), service}, {QStringLiteral("user"), account}}));
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    int count = 0;
    // SearchItems answers with two lists, unlocked and locked paths, so one unlocked item and no
    // locked one add up to 1.
    for (const QVariant& paths : reply.arguments()) count += int(qdbus_cast<QList<QDBusObjectPath>>(paths).size());
    return count;
}

TEST(SecretServiceKeychain, KeepsTheVaultsValuesInTheSecretService)
{
    ASSERT_TRUE(
        QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
        << "no Secret Service: run this test through tests/Keychain/run-with-keyring";
    const auto store = std::make_shared<RefusingWrites>(std::make_shared<SecretServiceKeychain>());
    // A fresh identifier in the name keeps items left by another run out of the counts.
    const QString service = QStringLiteral("com.zoduze.studio.keychain-test.")
        + QUuid::createUuid().toString(QUuid::Id128);
    // Both callbacks hold this test's locals by reference, so they must not be called after its
    // body ends.
    checkSessionVault(store, service,
                      {[&](bool refuse) { store->refusing = refuse; },
                       [&](const QString& account) { return secretServiceItems(service, account); }});
}

}  // namespace
}  // namespace zoduze::testing

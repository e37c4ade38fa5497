#pragma once

// The session vault's cases, run on the in-memory keychain and, in the keychain tests, on the desktop's
// Secret Service.

#include "Sync/SessionVault.h"

#include <gtest/gtest.h>

#include <functional>

namespace zoduze::testing {

// A small record with a date, as a caller would keep one.
struct VaultProbe {
    QString name;
    QDateTime signedInAt;

    friend bool operator==(const VaultProbe&, const VaultProbe&) = default;
};

inline Json::Value toJson(const VaultProbe& probe, const Json::DateCoding& dates = {})
{
    return ObjectWriter(dates).field("name", probe.name).field("signedInAt", probe.signedInAt).done();
}

inline void fromJson(const Json::Value& json, VaultProbe& probe, const Json::DateCoding& dates)
{
    ObjectReader reader(json, dates);
    probe.name = reader.required<QString>("name");
    probe.signedInAt = reader.required<QDateTime>("signedInAt");
}

// A record that a stored probe does not decode into.
struct OtherRecord {
    long long count = 0;
};

inline void fromJson(const Json::Value& json, OtherRecord& record, const Json::DateCoding& dates)
{
    record.count = ObjectReader(json, dates).required<long long>("count");
}

struct VaultHooks {
    std::function<void(bool)> failWrites;                  // makes the store refuse writes, or stops it
    std::function<int(const QString& account)> itemCount;  // items the vault's service holds for the account
};

// Every case of the vault over `store`; `service` is a name no other test uses.
inline void checkSessionVault(const std::shared_ptr<KeychainStore>& store, const QString& service,
                              const VaultHooks& hooks)
{
    SessionVault vault(service, store);
    const QString account = QStringLiteral("writer");
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1'741'064'767'890, Qt::UTC);
    const VaultProbe first{QStringLiteral("first"), at};
    const VaultProbe second{QStringLiteral("second"), at.addSecs(60)};

    {
        SCOPED_TRACE("an account never saved: nothing to load, and removing it is no error");
        EXPECT_FALSE(vault.load<VaultProbe>(QStringLiteral("absent")).result().has_value());
        EXPECT_NO_THROW(vault.remove(QStringLiteral("absent")).waitForFinished());
    }
    {
        SCOPED_TRACE("saving twice keeps one item with the second value; a date keeps whole seconds");
        vault.save(first, account).waitForFinished();
        vault.save(second, account).waitForFinished();
        EXPECT_EQ(hooks.itemCount(account), 1);
        const auto loaded = vault.load<VaultProbe>(account).result();
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->name, second.name);
        EXPECT_EQ(loaded->signedInAt, QDateTime::fromMSecsSinceEpoch(1'741'064'827'000, Qt::UTC));
    }
    {
        SCOPED_TRACE("a stored value read as a type it does not fit");
        EXPECT_THROW(vault.load<OtherRecord>(account).result(), Json::DecodingError);
    }
    {
        SCOPED_TRACE("a refused write keeps the previous value");
        hooks.failWrites(true);
        EXPECT_THROW(vault.save(first, account).waitForFinished(), KeychainError);
        hooks.failWrites(false);
        const auto kept = vault.load<VaultProbe>(account).result();
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->name, second.name);
    }
    {
        SCOPED_TRACE("removal");
        vault.remove(account).waitForFinished();
        EXPECT_FALSE(vault.load<VaultProbe>(account).result().has_value());
        EXPECT_EQ(hooks.itemCount(account), 0);
    }
}

}  // namespace zoduze::testing

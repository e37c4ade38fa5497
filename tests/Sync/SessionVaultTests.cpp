/*
 * Runs the shared session vault checks against an in-memory keychain, lending them a switch that
 * makes its writes fail and a count of the items it holds.
 */
#include "Sync/SessionVaultTable.h"

#include "Sync/InMemoryKeychain.h"

namespace zoduze::testing {
namespace {

TEST(SessionVault, KeepsOneValuePerAccountInTheInMemoryKeychain)
{
    const auto keychain = std::make_shared<InMemoryKeychain>();
    const QString service = QStringLiteral("vault-test");
    checkSessionVault(keychain, service,
                      {[&](bool fail) { keychain->setFailsWrites(fail); },
                       [&](const QString&) { return keychain->itemCount(service); }});
}

}  // namespace
}  // namespace zoduze::testing

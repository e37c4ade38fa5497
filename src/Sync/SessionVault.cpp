/*
 * Takes the service name and the keychain used for every item.
 */
#include "Sync/SessionVault.h"

namespace zoduze {

SessionVault::SessionVault(QString service, std::shared_ptr<KeychainStore> store)
    : m_service(std::move(service))
    , m_store(std::move(store))
{
}

}  // namespace zoduze

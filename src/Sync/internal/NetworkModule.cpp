/*
 * Loads the network library at run time and hands out its function table, turning a failed load
 * into an exception for the caller.
 */
#include "Sync/internal/NetworkModule.h"

#include "Foundation/LateLibrary.h"

#include <variant>

namespace zoduze::internal {
namespace {

std::variant<const NetworkModule*, QString> openedNetwork(const char* fileName)
{
    return LateLibrary::moduleTable<NetworkModule>(fileName, networkEntryName);
}

const NetworkModule& networkOrThrow(const std::variant<const NetworkModule*, QString>& module)
{
    return tableOrThrow(module, QStringLiteral("The network library"));
}

}  // namespace

const NetworkModule& network()
{
    // A function-local static is initialised once even when threads race here, and it keeps a
    // failure's text just as it would a table.
    static const std::variant<const NetworkModule*, QString> module = openedNetwork(networkModule);
    return networkOrThrow(module);
}

const NetworkModule& loadNetwork(const char* fileName)
{
    return networkOrThrow(openedNetwork(fileName));
}

}  // namespace zoduze::internal

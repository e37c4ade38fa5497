#include "Sync/internal/NetworkModule.h"

#include "Foundation/LateLibrary.h"

#include <variant>

namespace zoduze::internal {
namespace {

std::variant<const NetworkModule*, QString> openedNetwork(const char* fileName)
{
    const std::variant<void*, QString> entry = LateLibrary::moduleEntry(QString::fromLatin1(fileName),
                                                                        networkEntryName);
    if (const auto* failure = std::get_if<QString>(&entry)) return *failure;
    return reinterpret_cast<NetworkEntry>(std::get<void*>(entry))();
}

const NetworkModule& networkOrThrow(const std::variant<const NetworkModule*, QString>& module)
{
    if (const auto* failure = std::get_if<QString>(&module))
        throw LateLibraryError(QStringLiteral("The network library"), *failure);
    return *std::get<const NetworkModule*>(module);
}

}  // namespace

const NetworkModule& network()
{
    static const std::variant<const NetworkModule*, QString> module = openedNetwork(networkModule);
    return networkOrThrow(module);
}

const NetworkModule& loadNetwork(const char* fileName)
{
    return networkOrThrow(openedNetwork(fileName));
}

}  // namespace zoduze::internal

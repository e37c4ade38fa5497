#pragma once

#include <QString>

namespace zoduze {

// The error cases that the shared package checks raise, each thrown as the calling store's own error
// so that a person sees that store's sentence. Every function throws; none returns.
class PackageErrorCases {
public:
    virtual ~PackageErrorCases() = default;

    [[noreturn]] virtual void invalidPackage(const QString& sentence) const = 0;
    [[noreturn]] virtual void unsupportedFormatVersion(long long version) const = 0;
    [[noreturn]] virtual void unsupportedSchemaVersion(long long version) const = 0;
    [[noreturn]] virtual void unsafePath(const QString& path) const = 0;
    [[noreturn]] virtual void fileInventoryMismatch() const = 0;
    [[noreturn]] virtual void checksumMismatch(const QString& path) const = 0;
};

}  // namespace zoduze

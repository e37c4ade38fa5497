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

// The cases thrown as `StoreError`, through its factory functions of the same names.
template <typename StoreError>
class StoreErrorCases final : public PackageErrorCases {
public:
    [[noreturn]] void invalidPackage(const QString& sentence) const override
    {
        throw StoreError::invalidPackage(sentence);
    }
    [[noreturn]] void unsupportedFormatVersion(long long version) const override
    {
        throw StoreError::unsupportedFormatVersion(version);
    }
    [[noreturn]] void unsupportedSchemaVersion(long long version) const override
    {
        throw StoreError::unsupportedSchemaVersion(version);
    }
    [[noreturn]] void unsafePath(const QString& path) const override { throw StoreError::unsafePath(path); }
    [[noreturn]] void fileInventoryMismatch() const override { throw StoreError::fileInventoryMismatch(); }
    [[noreturn]] void checksumMismatch(const QString& path) const override { throw StoreError::checksumMismatch(path); }
};

}  // namespace zoduze

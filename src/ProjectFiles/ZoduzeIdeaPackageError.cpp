/*
 * Builds each idea-package failure with just the payload its kind needs and turns it into the
 * sentence a person reads. The constructor is private, so errors are made through the named
 * factories; each fills one of text, number or id, or none, and leaves the rest at their defaults.
 * message() and the equality operator rely on this: one picks the payload by kind, the other
 * compares all of it.
 */
#include "ProjectFiles/ZoduzeIdeaPackageError.h"

#include "Domain/Coding/Text.h"

namespace zoduze {

namespace {

using IdeaError = ZoduzeIdeaPackageError;

}  // namespace

IdeaError IdeaError::invalidPackage(QString text)
{
    return IdeaError(Kind::invalidPackage, std::move(text));
}
IdeaError IdeaError::unsupportedFormatVersion(long long version)
{
    return IdeaError(Kind::unsupportedFormatVersion, {}, version);
}
IdeaError IdeaError::unsupportedSchemaVersion(long long version)
{
    return IdeaError(Kind::unsupportedSchemaVersion, {}, version);
}
// stageAsset in the package store is handed this function's address as the error to throw, so it
// must keep taking one id and have no overload.
IdeaError IdeaError::missingAudioSource(QUuid assetID)
{
    return IdeaError(Kind::missingAudioSource, {}, 0, assetID);
}
IdeaError IdeaError::missingSourceFile(QUuid assetID)
{
    return IdeaError(Kind::missingSourceFile, {}, 0, assetID);
}
IdeaError IdeaError::audioChecksumMismatch(QUuid assetID)
{
    return IdeaError(Kind::audioChecksumMismatch, {}, 0, assetID);
}
IdeaError IdeaError::sourceFileChecksumMismatch(QUuid assetID)
{
    return IdeaError(Kind::sourceFileChecksumMismatch, {}, 0, assetID);
}
IdeaError IdeaError::unsafePath(QString path)
{
    return IdeaError(Kind::unsafePath, std::move(path));
}
IdeaError IdeaError::checksumMismatch(QString path)
{
    return IdeaError(Kind::checksumMismatch, std::move(path));
}
IdeaError IdeaError::fileInventoryMismatch()
{
    return IdeaError(Kind::fileInventoryMismatch);
}
IdeaError IdeaError::manifestContentMismatch()
{
    return IdeaError(Kind::manifestContentMismatch);
}

QString IdeaError::message() const
{
    // Made before the switch for every kind; a kind without an asset holds a null id, and its text
    // goes unused.
    const QString asset = Text::uuidText(m_id);
    switch (kind()) {
    case Kind::invalidPackage: return m_text;
    case Kind::unsupportedFormatVersion: return QStringLiteral("Unsupported Idea package version %1.").arg(m_number);
    case Kind::unsupportedSchemaVersion: return QStringLiteral("Unsupported Idea schema version %1.").arg(m_number);
    case Kind::missingAudioSource:
        return QStringLiteral("The original audio for Idea asset %1 is unavailable.").arg(asset);
    case Kind::missingSourceFile:
        return QStringLiteral("The original source file for Idea asset %1 is unavailable.").arg(asset);
    case Kind::audioChecksumMismatch:
        return QStringLiteral("The original audio for Idea asset %1 is damaged.").arg(asset);
    case Kind::sourceFileChecksumMismatch:
        return QStringLiteral("The original source file for Idea asset %1 is damaged.").arg(asset);
    case Kind::unsafePath: return QStringLiteral("The Idea contains an unsafe path: ") + m_text;
    case Kind::checksumMismatch:
        return QStringLiteral("The Idea package checksum does not match for ") + m_text + QLatin1Char('.');
    case Kind::fileInventoryMismatch:
        return QStringLiteral("The Idea package file inventory does not match its checksum record.");
    case Kind::manifestContentMismatch: return QStringLiteral("The Idea manifest does not match its contents.");
    }
    // Reached only if kind() holds a value outside the enumerators, as each of them returns above.
    return {};
}

// Unused fields hold the same defaults on both sides, so one comparison serves every kind: two
// unsupportedFormatVersion errors for 2 and 3 differ by m_number alone.
bool operator==(const IdeaError& a, const IdeaError& b)
{
    return a.kind() == b.kind() && a.m_text == b.m_text && a.m_number == b.m_number && a.m_id == b.m_id;
}

}  // namespace zoduze

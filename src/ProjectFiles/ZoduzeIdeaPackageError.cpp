#include "ProjectFiles/ZoduzeIdeaPackageError.h"

#include "Domain/Coding/Text.h"

namespace zoduze {

namespace {

using Error = ZoduzeIdeaPackageError;

}  // namespace

Error Error::invalidPackage(QString text)
{
    return Error(Kind::invalidPackage, std::move(text));
}
Error Error::unsupportedFormatVersion(long long version)
{
    return Error(Kind::unsupportedFormatVersion, {}, version);
}
Error Error::unsupportedSchemaVersion(long long version)
{
    return Error(Kind::unsupportedSchemaVersion, {}, version);
}
Error Error::missingAudioSource(QUuid assetID)
{
    return Error(Kind::missingAudioSource, {}, 0, assetID);
}
Error Error::missingSourceFile(QUuid assetID)
{
    return Error(Kind::missingSourceFile, {}, 0, assetID);
}
Error Error::audioChecksumMismatch(QUuid assetID)
{
    return Error(Kind::audioChecksumMismatch, {}, 0, assetID);
}
Error Error::sourceFileChecksumMismatch(QUuid assetID)
{
    return Error(Kind::sourceFileChecksumMismatch, {}, 0, assetID);
}
Error Error::unsafePath(QString path)
{
    return Error(Kind::unsafePath, std::move(path));
}
Error Error::checksumMismatch(QString path)
{
    return Error(Kind::checksumMismatch, std::move(path));
}
Error Error::fileInventoryMismatch()
{
    return Error(Kind::fileInventoryMismatch);
}
Error Error::manifestContentMismatch()
{
    return Error(Kind::manifestContentMismatch);
}

QString Error::message() const
{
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
    return {};
}

bool operator==(const Error& a, const Error& b)
{
    return a.kind() == b.kind() && a.m_text == b.m_text && a.m_number == b.m_number && a.m_id == b.m_id;
}

}  // namespace zoduze

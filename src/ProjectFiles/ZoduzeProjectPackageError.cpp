#include "ProjectFiles/ZoduzeProjectPackageError.h"

#include "Domain/Coding/Text.h"

namespace zoduze {

namespace {

using Error = ZoduzeProjectPackageError;

}  // namespace

Error Error::invalidPackage(QString text)
{
    Error error(Kind::invalidPackage);
    error.m_text = std::move(text);
    return error;
}

Error Error::unsupportedFormatVersion(long long version)
{
    Error error(Kind::unsupportedFormatVersion);
    error.m_number = version;
    return error;
}

Error Error::unsupportedSchemaVersion(long long version)
{
    Error error(Kind::unsupportedSchemaVersion);
    error.m_number = version;
    return error;
}

Error Error::unsafePath(QString path)
{
    Error error(Kind::unsafePath);
    error.m_text = std::move(path);
    return error;
}

Error Error::missingSourceFile(QString path)
{
    Error error(Kind::missingSourceFile);
    error.m_text = std::move(path);
    return error;
}

Error Error::sourceChecksumMismatch(QUuid takeID)
{
    Error error(Kind::sourceChecksumMismatch);
    error.m_id = takeID;
    return error;
}

Error Error::checksumMismatch(QString path)
{
    Error error(Kind::checksumMismatch);
    error.m_text = std::move(path);
    return error;
}

Error Error::coordinationFailed(QString description)
{
    Error error(Kind::coordinationFailed);
    error.m_text = std::move(description);
    return error;
}

Error Error::unexpectedSongID(QUuid expected, QUuid actual)
{
    Error error(Kind::unexpectedSongID);
    error.m_id = expected;
    error.m_actualID = actual;
    return error;
}

Error Error::invalidExtension()
{
    return Error(Kind::invalidExtension);
}
Error Error::missingAudioRoot()
{
    return Error(Kind::missingAudioRoot);
}
Error Error::fileInventoryMismatch()
{
    return Error(Kind::fileInventoryMismatch);
}
Error Error::manifestContentMismatch()
{
    return Error(Kind::manifestContentMismatch);
}
Error Error::unsupportedAttachments()
{
    return Error(Kind::unsupportedAttachments);
}
Error Error::newerRevisionInPackage(long long revision)
{
    Error error(Kind::newerRevisionInPackage);
    error.m_number = revision;
    return error;
}

QString Error::message() const
{
    switch (kind()) {
    case Kind::invalidPackage: return QStringLiteral("The Zoduze project is incomplete or damaged: ") + m_text;
    case Kind::unsupportedFormatVersion:
        return QStringLiteral("Zoduze project format version %1 is not supported.").arg(m_number);
    case Kind::unsupportedSchemaVersion:
        return QStringLiteral("Zoduze project schema version %1 is not supported.").arg(m_number);
    case Kind::unsafePath: return QStringLiteral("The project contains an unsafe relative path: ") + m_text;
    case Kind::missingSourceFile: return QStringLiteral("The original project file is missing: ") + m_text;
    case Kind::sourceChecksumMismatch:
        return QStringLiteral("Original take %1 does not match its recorded checksum.").arg(Text::uuidText(m_id));
    case Kind::checksumMismatch:
        return QStringLiteral("The project checksum does not match ") + m_text + QLatin1Char('.');
    case Kind::coordinationFailed: return QStringLiteral("The project could not be replaced safely: ") + m_text;
    case Kind::unexpectedSongID: return QStringLiteral("The selected project does not match the missing Song.");
    case Kind::invalidExtension:
        return QStringLiteral(
            "Zoduze projects must use the .vtr extension. Older .zoduze projects are still supported.");
    case Kind::missingAudioRoot:
        return QStringLiteral("The project contains takes but no original-audio source was supplied.");
    case Kind::fileInventoryMismatch:
        return QStringLiteral("The project file inventory does not match its checksum record.");
    case Kind::manifestContentMismatch:
        return QStringLiteral("The project manifest does not match its decoded content.");
    case Kind::unsupportedAttachments:
        return QStringLiteral("Project attachments are not supported by this package writer yet.");
    case Kind::newerRevisionInPackage:
        return QStringLiteral(
                   "The project file already holds a newer revision (%1) of this song. Open the project again to "
                   "continue from it.")
            .arg(m_number);
    }
    return {};
}

bool operator==(const Error& a, const Error& b)
{
    return a.kind() == b.kind() && a.m_text == b.m_text && a.m_number == b.m_number && a.m_id == b.m_id
        && a.m_actualID == b.m_actualID;
}

}  // namespace zoduze

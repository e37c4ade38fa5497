/*
 * Builds the errors of the project package store and turns them into the sentences a person sees.
 * Each factory sets a kind and just the payload that kind uses, leaving the other fields at their
 * defaults; reason picks the sentence by kind and fills that payload in. When a read or a check
 * fails, inPackage puts the package's path on a copy of the error, and message then sets that path
 * before the reason. A new kind needs a factory, a case in reason and a decision on whether
 * inPackage may add a path.
 */
#include "ProjectFiles/ZoduzeProjectPackageError.h"

#include "Domain/Coding/Text.h"

namespace zoduze {

namespace {

using ProjectError = ZoduzeProjectPackageError;

}  // namespace

ProjectError ProjectError::invalidPackage(QString text)
{
    ProjectError error(Kind::invalidPackage);
    error.m_text = std::move(text);
    return error;
}

ProjectError ProjectError::unsupportedFormatVersion(long long version)
{
    ProjectError error(Kind::unsupportedFormatVersion);
    error.m_number = version;
    return error;
}

ProjectError ProjectError::unsupportedSchemaVersion(long long version)
{
    ProjectError error(Kind::unsupportedSchemaVersion);
    error.m_number = version;
    return error;
}

ProjectError ProjectError::unsafePath(QString path)
{
    ProjectError error(Kind::unsafePath);
    error.m_text = std::move(path);
    return error;
}

// Used on both sides: for a source missing from the audio folder while staging, and for an
// original missing from the package while reading.
ProjectError ProjectError::missingSourceFile(QString path)
{
    ProjectError error(Kind::missingSourceFile);
    error.m_text = std::move(path);
    return error;
}

// A read raises this for a wrong byte count as well as for a wrong digest.
ProjectError ProjectError::sourceChecksumMismatch(QUuid takeID)
{
    ProjectError error(Kind::sourceChecksumMismatch);
    error.m_id = takeID;
    return error;
}

ProjectError ProjectError::checksumMismatch(QString path)
{
    ProjectError error(Kind::checksumMismatch);
    error.m_text = std::move(path);
    return error;
}

ProjectError ProjectError::coordinationFailed(QString description)
{
    ProjectError error(Kind::coordinationFailed);
    error.m_text = std::move(description);
    return error;
}

// The asked-for id comes first and the found one second. Both are kept for callers, as the
// sentence shows neither.
ProjectError ProjectError::unexpectedSongID(QUuid expected, QUuid actual)
{
    ProjectError error(Kind::unexpectedSongID);
    error.m_id = expected;
    error.m_actualID = actual;
    return error;
}

ProjectError ProjectError::invalidExtension()
{
    return ProjectError(Kind::invalidExtension);
}
// Raised as soon as a project with takes is written without an audio root, even when none of the
// takes has an original.
ProjectError ProjectError::missingAudioRoot()
{
    return ProjectError(Kind::missingAudioRoot);
}
ProjectError ProjectError::fileInventoryMismatch()
{
    return ProjectError(Kind::fileInventoryMismatch);
}
ProjectError ProjectError::manifestContentMismatch()
{
    return ProjectError(Kind::manifestContentMismatch);
}
ProjectError ProjectError::unsupportedAttachments()
{
    return ProjectError(Kind::unsupportedAttachments);
}
// Takes the revision found in the package, not the one being saved: saving revision 5 over a
// stored 7 reports 7. Equal revisions do not raise it.
ProjectError ProjectError::newerRevisionInPackage(long long revision)
{
    ProjectError error(Kind::newerRevisionInPackage);
    error.m_number = revision;
    return error;
}
ProjectError ProjectError::packageChanged()
{
    return ProjectError(Kind::packageChanged);
}
// The path goes into the text, not into m_packagePath, so message does not add the "could not be
// read" prefix.
ProjectError ProjectError::packageMissing(QString path)
{
    ProjectError error(Kind::packageMissing);
    error.m_text = std::move(path);
    return error;
}

// Wraps a failure that is not one of this class's own. The sentence must be complete, because
// reason gives it back unchanged.
ProjectError ProjectError::readFailed(QString sentence)
{
    ProjectError error(Kind::readFailed);
    error.m_text = std::move(sentence);
    return error;
}

// Works on a copy and keeps the first path given, so an error passed through twice still names the
// innermost package. The two excluded kinds keep their plain sentence whatever path is offered.
ProjectError ProjectError::inPackage(const QString& packagePath) const
{
    ProjectError named = *this;
    if (m_packagePath.isEmpty() && kind() != Kind::packageMissing && kind() != Kind::unexpectedSongID)
        named.m_packagePath = packagePath;
    return named;
}

// Both values go into one arg call, which replaces the two markers in a single pass. With chained
// calls, a path such as "a%2.vtr" would have its own "%2" filled with the reason.
QString ProjectError::message() const
{
    // The path is joined as it is, as in the sentence of a package that is gone.
    if (!m_packagePath.isEmpty())
        return QStringLiteral("The project package at %1 could not be read. %2").arg(m_packagePath, reason());
    return reason();
}

// Texts put after a colon are joined without a closing stop, so the caller supplies it: "Missing
// song.json." ends the sentence for invalidPackage. Kinds whose text is a bare path may add the
// stop here, as checksumMismatch and packageMissing do.
QString ProjectError::reason() const
{
    // There is no default case, so a compiler that checks switches over enums can point out a kind
    // without a sentence.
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
    case Kind::packageChanged:
        return QStringLiteral(
            "The project file was replaced by another copy of this song since it was last read. Open the project "
            "again to continue from it.");
    case Kind::packageMissing: return QStringLiteral("The project file is no longer at ") + m_text + QLatin1Char('.');
    case Kind::readFailed: return m_text;
    }
    // Reached only for a value outside the enum, and then gives an empty string.
    return {};
}

// The package path counts as well, so an error and its copy from inPackage are unequal once a path
// has been added.
bool operator==(const ProjectError& a, const ProjectError& b)
{
    return a.kind() == b.kind() && a.m_text == b.m_text && a.m_number == b.m_number && a.m_id == b.m_id
        && a.m_actualID == b.m_actualID && a.m_packagePath == b.m_packagePath;
}

}  // namespace zoduze

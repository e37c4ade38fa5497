/*
 * Supplies the labels, hashing, equality and error texts for files taken into the ideas inbox from
 * an archive. Errors are built through the named factories, which pair each kind with its file
 * name, and `message` later picks the sentence by that kind.
 */
#include "Domain/Ideas/ArchiveIntake.h"

namespace zoduze {

QString displayName(ArchiveIntakeKind kind)
{
    switch (kind) {
    case ArchiveIntakeKind::audio: return QStringLiteral("Audio");
    case ArchiveIntakeKind::text: return QStringLiteral("Text");
    case ArchiveIntakeKind::markdown: return QStringLiteral("Markdown");
    case ArchiveIntakeKind::chordPro: return QStringLiteral("ChordPro");
    }
    // Reached only by a value outside the enumerators, for which the label is an empty string; a
    // new kind needs its own case above.
    return {};
}

size_t qHash(ArchiveIntakeKind kind, size_t seed)
{
    // Equal kinds have equal raw values, so the hash agrees with `==` as `QHash` and `QSet`
    // require.
    return qHash(rawValue(kind), seed);
}

bool operator==(const ArchiveIntakeCandidate& a, const ArchiveIntakeCandidate& b)
{
    // The comparison covers the edited text and the duplicate mark too, so a candidate changed
    // during review no longer equals its earlier copy.
    return a.id == b.id && a.stagedPath == b.stagedPath && Same::value(a.originalFileName, b.originalFileName)
        && a.kind == b.kind && Same::value(a.sha256, b.sha256) && a.byteCount == b.byteCount
        && a.createdAt == b.createdAt && Same::value(a.inferredTitle, b.inferredTitle)
        && Same::value(a.editableText, b.editableText) && a.audioAsset == b.audioAsset && a.sourceAsset == b.sourceAsset
        && a.duplicateIdeaID == b.duplicateIdeaID;
}

bool operator==(const ArchiveIntakeSession& a, const ArchiveIntakeSession& b)
{
    return a.id == b.id && a.stagingDirectoryPath == b.stagingDirectoryPath && Same::value(a.candidates, b.candidates);
}

ArchiveIntakeError ArchiveIntakeError::unsupportedFile(QString fileName)
{
    return ArchiveIntakeError(Kind::unsupportedFile, std::move(fileName));
}

ArchiveIntakeError ArchiveIntakeError::unreadableText(QString fileName)
{
    return ArchiveIntakeError(Kind::unreadableText, std::move(fileName));
}

ArchiveIntakeError ArchiveIntakeError::emptySelection()
{
    // This kind concerns the whole selection, so `fileName()` stays empty.
    return ArchiveIntakeError(Kind::emptySelection, {});
}

QString ArchiveIntakeError::message() const
{
    switch (kind()) {
    case Kind::unsupportedFile:
        // For "a.xyz" this reads "Zoduze cannot import a.xyz in this archive intake."
        return QStringLiteral("Zoduze cannot import ") + m_fileName + QStringLiteral(" in this archive intake.");
    case Kind::unreadableText:
        return QStringLiteral("Zoduze could not read the text in ") + m_fileName
            + QStringLiteral(". The original was not imported.");
    case Kind::emptySelection: return QStringLiteral("Choose at least one archive item to import.");
    }
    return {};
}

bool operator==(const ArchiveIntakeError& a, const ArchiveIntakeError& b)
{
    return a.kind() == b.kind() && Same::value(a.m_fileName, b.m_fileName);
}

}  // namespace zoduze

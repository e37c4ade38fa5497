/*
 * Turns a StudioHandoff into bytes or files by way of the format table, and defines most of the
 * writers its rows point to. A row's path writer gets the destination directly; without one, the
 * bytes are made first and then put in place atomically. Writers of a kind share one signature, so
 * each leaves unnamed the arguments its format ignores.
 */
#include "Exports/StudioExportService.h"

#include "Domain/Coding/FileName.h"
#include "Domain/Coding/Text.h"
#include "Domain/Song/ChordPro.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Domain/Song/SongTitle.h"
#include "Exports/ExportNames.h"
#include "Exports/internal/ExportFormatParts.h"
#include "Exports/internal/ExportPackFolder.h"
#include "Exports/internal/SongPackage.h"
#include "Foundation/Files.h"

namespace zoduze::StudioExportService {

// The credits check searches the CSV for this text as one unbroken run. It holds commas but no
// double quotes, so CSV quoting can wrap it without changing it.
const QString rightsDisclaimer = QStringLiteral(
    "This is a workflow approval record, not an electronic signature, legal agreement, identity "
    "verification, rights determination, or PRO registration.");

Json::DateCoding dateCoding()
{
    return Json::DateCoding{Json::DateForm::SecondsSince1970, false};
}

Json::WriteOptions writeOptions()
{
    return Json::WriteOptions{.sortedKeys = true, .escapeSlashes = false, .indented = true};
}

QByteArray data(StudioExportFormat format, const StudioHandoff& handoff, bool includePrivateFeedback)
{
    const StudioExportFormatDescriptor& row = ExportFormat::descriptor(format);
    // The row decides, not a list of formats, so a new format with only a path writer is refused
    // here without a change.
    if (!row.bytes) throw ExportError::requiresFileURL();
    return row.bytes(handoff, includePrivateFeedback);
}

void write(StudioExportFormat format, const StudioHandoff& handoff, const QString& audioRootPath,
           const QString& destinationPath, bool includeOriginalTakes, bool includePrivateFeedback)
{
    const StudioExportFormatDescriptor& row = ExportFormat::descriptor(format);
    if (row.writeAt) {
        row.writeAt(handoff, audioRootPath, destinationPath, includeOriginalTakes, includePrivateFeedback);
        return;
    }
    // data() finishes before the file is touched, so a writer that throws leaves an existing
    // export as it was.
    writeAtomically(destinationPath, data(format, handoff, includePrivateFeedback));
}

QString suggestedFileName(const QString& title, StudioExportFormat format)
{
    // Lower case, Latin letters without accents, letters of every other script kept as they are. The
    // mapping is locale-independent: a Turkish system locale would turn "I" into a dotless "ı" here.
    // Each character goes whole: an emoji's variation selector or an accent never stays behind on its own.
    const QString folded = FileName::replacingCharacters(
        ExportNames::withoutLatinAccents(SongTitle::plain(title)).toLower(), [](QStringView character) {
            // toUcs4 joins surrogate pairs, so a letter beyond U+FFFF is tested whole. The first
            // code point decides for the rest: "q" with a combining tilde counts as a letter.
            const char32_t first = character.toUcs4().constFirst();
            // Some code points are letters by category yet draw nothing; beginsVisibly keeps them
            // from passing as letters.
            return first == U'_' || first == U'-'
                || (Text::beginsVisibly(first) && (QChar::isLetter(first) || QChar::isNumber(first)));
        });
    const QString name = FileName::safe(folded, ExportNames::distinguishingFallback(QStringLiteral("song"), title));
    // The extension is added last because its dot would not pass the character test above.
    return name + u'.' + ExportFormat::fileExtension(format);
}

}  // namespace zoduze::StudioExportService

namespace zoduze::ExportWriters {

QByteArray chordPro(const StudioHandoff& handoff, bool)
{
    // The ChordPro check applies SongTitle::shown to its expected title too, so both sides must
    // keep to the same rule.
    return ChordPro::serialize(handoff.song.document, SongTitle::shown(handoff.song.title)).toUtf8();
}

QByteArray pdf(const StudioHandoff& handoff, bool)
{
    return StudioExportService::pdfData(handoff.song);
}

QByteArray plainText(const StudioHandoff& handoff, bool)
{
    return SongDocumentLogic::plainText(handoff.song.document, handoff.song.title).toUtf8();
}

QByteArray markdown(const StudioHandoff& handoff, bool)
{
    return SongDocumentLogic::markdown(handoff.song.document, handoff.song.title).toUtf8();
}

QByteArray songJSON(const StudioHandoff& handoff, bool)
{
    return Json::encode(handoff.song.document, StudioExportService::dateCoding(), StudioExportService::writeOptions());
}

QByteArray metadataJSON(const StudioHandoff& handoff, bool includePrivateFeedback)
{
    // The only writer here that heeds the private feedback flag.
    return StudioExportService::metadataJSON(handoff, includePrivateFeedback);
}

QByteArray creditsCSV(const StudioHandoff& handoff, bool)
{
    return StudioExportService::creditsCSV(handoff).toUtf8();
}

void docx(const StudioHandoff& handoff, const QString&, const QString& destinationPath, bool, bool)
{
    StudioExportService::writeDOCX(handoff.song, destinationPath);
}

}  // namespace zoduze::ExportWriters

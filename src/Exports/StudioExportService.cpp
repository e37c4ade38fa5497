#include "Exports/StudioExportService.h"

#include "Domain/Song/ChordPro.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Exports/ExportNames.h"
#include "Exports/internal/ExportPackFolder.h"
#include "Exports/internal/SongPackage.h"
#include "Foundation/Files.h"

#include <QRegularExpression>

namespace zoduze::StudioExportService {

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
    const SongRecord& song = handoff.song;
    switch (format) {
    case StudioExportFormat::zoduzeSong:
    case StudioExportFormat::docx: throw ExportError::requiresFileURL();
    case StudioExportFormat::chordPro: return ChordPro::serialize(song.document, song.title).toUtf8();
    case StudioExportFormat::pdf: return pdfData(song);
    case StudioExportFormat::plainText: return SongDocumentLogic::plainText(song.document, song.title).toUtf8();
    case StudioExportFormat::markdown: return SongDocumentLogic::markdown(song.document, song.title).toUtf8();
    case StudioExportFormat::songJSON: return Json::encode(song.document, dateCoding(), writeOptions());
    case StudioExportFormat::metadataJSON: return metadataJSON(handoff, includePrivateFeedback);
    case StudioExportFormat::creditsCSV: return creditsCSV(handoff).toUtf8();
    }
    throw ExportError::requiresFileURL();
}

void write(StudioExportFormat format, const StudioHandoff& handoff, const QString& audioRootPath,
           const QString& destinationPath, bool includeOriginalTakes, bool includePrivateFeedback)
{
    switch (format) {
    case StudioExportFormat::docx: writeDOCX(handoff.song, destinationPath); return;
    case StudioExportFormat::zoduzeSong:
        SongPackage::write(handoff, audioRootPath, destinationPath, includeOriginalTakes, includePrivateFeedback);
        return;
    default: writeAtomically(destinationPath, data(format, handoff, includePrivateFeedback)); return;
    }
}

QString suggestedFileName(const QString& title, StudioExportFormat format)
{
    // Lower case, Latin letters without accents, letters of every other script kept as they are. The
    // mapping is locale-independent: a Turkish system locale would turn "I" into a dotless "ı" here.
    QString folded = ExportNames::withoutLatinAccents(title).toLower();
    static const QRegularExpression outside(QStringLiteral("[^\\p{L}\\p{M}\\p{N}_-]+"));
    folded.replace(outside, QStringLiteral("-"));
    const QString name = ExportNames::portable(folded,
                                               ExportNames::distinguishingFallback(QStringLiteral("song"), title));
    return name + u'.' + ExportFormat::fileExtension(format);
}

}  // namespace zoduze::StudioExportService

#include "Exports/StudioExportFormat.h"

namespace zoduze::ExportFormat {

QString id(StudioExportFormat format)
{
    return rawValue(format);
}

std::optional<StudioExportFormat> fromRawValue(QStringView text)
{
    return enumFromRaw<StudioExportFormat>(text);
}

QString displayName(StudioExportFormat format)
{
    switch (format) {
    case StudioExportFormat::zoduzeSong: return QStringLiteral("Zoduze Song");
    case StudioExportFormat::chordPro: return QStringLiteral("ChordPro");
    case StudioExportFormat::pdf: return QStringLiteral("PDF lyric sheet");
    case StudioExportFormat::docx: return QStringLiteral("DOCX lyric sheet");
    case StudioExportFormat::plainText: return QStringLiteral("Plain text");
    case StudioExportFormat::markdown: return QStringLiteral("Markdown");
    case StudioExportFormat::songJSON: return QStringLiteral("Song document");
    case StudioExportFormat::metadataJSON: return QStringLiteral("Session metadata");
    case StudioExportFormat::creditsCSV: return QStringLiteral("Credits & approvals");
    }
    return {};
}

QString fileExtension(StudioExportFormat format)
{
    switch (format) {
    case StudioExportFormat::zoduzeSong: return QStringLiteral("zoduzesong");
    case StudioExportFormat::chordPro: return QStringLiteral("cho");
    case StudioExportFormat::pdf: return QStringLiteral("pdf");
    case StudioExportFormat::docx: return QStringLiteral("docx");
    case StudioExportFormat::plainText: return QStringLiteral("txt");
    case StudioExportFormat::markdown: return QStringLiteral("md");
    case StudioExportFormat::songJSON:
    case StudioExportFormat::metadataJSON: return QStringLiteral("json");
    case StudioExportFormat::creditsCSV: return QStringLiteral("csv");
    }
    return {};
}

}  // namespace zoduze::ExportFormat

// Apart from the exports themselves, so that a program that only draws the lyric sheet does not link the
// package and archive code with it.
#include "Exports/StudioExportService.h"

namespace zoduze::StudioExportService {

QString ExportError::message() const
{
    switch (kind()) {
    case Kind::checksumMismatch:
        return QStringLiteral("The Zoduze Song package checksum does not match ") + m_detail + u'.';
    case Kind::requiresFileURL: return QStringLiteral("This export format must be written to a file URL.");
    case Kind::invalidPackage: return QStringLiteral("The Zoduze Song package is incomplete or damaged.");
    case Kind::pdfCreationFailed: return QStringLiteral("The PDF lyric sheet could not be created.");
    case Kind::docxCreationFailed: return QStringLiteral("The DOCX lyric sheet could not be created.");
    case Kind::unsupportedPackageVersion:
        return QStringLiteral("This Zoduze Song package uses an unsupported format version.");
    case Kind::missingOriginalTake:
        return QStringLiteral("The original audio of the take “%1” is missing, so the song package was not written.")
            .arg(m_detail);
    }
    return {};
}

}  // namespace zoduze::StudioExportService

// The document writers for PDF, DOCX, session metadata and credits are built separately; until they
// land, asking for those formats fails plainly instead of producing an empty file.
#include "Exports/StudioExportService.h"

namespace zoduze::StudioExportService {
namespace {

class FormatNotAvailable final : public StudioError {
public:
    QString message() const override { return QStringLiteral("This export format is not available yet."); }
};

}  // namespace

QByteArray metadataJSON(const StudioHandoff&, bool)
{
    throw FormatNotAvailable();
}

QString creditsCSV(const StudioHandoff&)
{
    throw FormatNotAvailable();
}

QByteArray pdfData(const SongRecord&)
{
    throw FormatNotAvailable();
}

void writeDOCX(const SongRecord&, const QString&)
{
    throw FormatNotAvailable();
}

}  // namespace zoduze::StudioExportService

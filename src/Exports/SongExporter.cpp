#include "Exports/SongExporter.h"

#include "Domain/Song/SongDocumentLogic.h"
#include "Exports/StudioExportService.h"
#include "Exports/StudioExportValidator.h"
#include "Exports/internal/ExportPackFolder.h"

#include <QFileInfo>

namespace zoduze {

void DefaultSongExporter::validate(const ZoduzeProjectV1& project) const
{
    if (project.projectID != project.song.id)
        throw ExportValidationError::invalidContent(QStringLiteral("Project and song IDs differ."));
    SongDocumentLogic::validate(project.song.document);
}

SongExportResult DefaultSongExporter::exportNow(const ZoduzeProjectV1& project, const QString& audioRootPath,
                                                const QString& destinationPath, bool includeOriginalTakes,
                                                bool includePrivateFeedback) const
{
    validate(project);
    const StudioHandoff handoff{project.song,         project.versions,       project.takes,
                                project.contributors, project.splitProposals, project.feedback};
    StudioExportService::write(m_format, handoff, audioRootPath, destinationPath, includeOriginalTakes,
                               includePrivateFeedback);
    StudioExportValidator::validate(m_format, destinationPath, project.song.title);
    const long long byteCount = QFileInfo(destinationPath).isDir() ? 0 : ExportPackFolder::fileSize(destinationPath);
    return {m_format, destinationPath, byteCount};
}

QFuture<SongExportResult> DefaultSongExporter::exportProject(const ZoduzeProjectV1& project,
                                                             const QString& audioRootPath,
                                                             const QString& destinationPath, bool includeOriginalTakes,
                                                             bool includePrivateFeedback) const
{
    return m_worker->run(
        [exporter = *this, project, audioRootPath, destinationPath, includeOriginalTakes, includePrivateFeedback] {
            return exporter.exportNow(project, audioRootPath, destinationPath, includeOriginalTakes,
                                      includePrivateFeedback);
        });
}

}  // namespace zoduze

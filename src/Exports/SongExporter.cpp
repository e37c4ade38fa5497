#include "Exports/SongExporter.h"

#include "Domain/Song/SongDocumentLogic.h"
#include "Domain/Song/SongTitle.h"
#include "Exports/StudioExportService.h"
#include "Exports/StudioExportValidator.h"
#include "Exports/internal/ExportPackFolder.h"
#include "Foundation/FileError.h"
#include "Foundation/Files.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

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
    // A blank title reads as it does in the title field: every sheet must be able to show it.
    SongRecord song = project.song;
    song.title = SongTitle::orUntitled(song.title);
    const StudioHandoff handoff{
        song, project.versions, project.takes, project.contributors, project.splitProposals, project.feedback};
    if (ExportFormat::descriptor(m_format).storage == ExportStorage::folder) {
        // A folder is staged, read back and swapped in by its own writer.
        StudioExportService::write(m_format, handoff, audioRootPath, destinationPath, includeOriginalTakes,
                                   includePrivateFeedback);
        StudioExportValidator::validate(m_format, destinationPath, song.title);
    } else {
        // Written and read back beside the destination, and moved into its place only once it passes: a file
        // that fails the check is never left where the writer asked for it, and whatever was there stays.
        const QString staging = ExportPackFolder::stagingPathFor(destinationPath);
        try {
            StudioExportService::write(m_format, handoff, audioRootPath, staging, includeOriginalTakes,
                                       includePrivateFeedback);
            StudioExportValidator::validate(m_format, staging, song.title);
            errno = 0;
            if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(destinationPath).constData())
                != 0)
                throw FileError::fromErrno(FileError::Kind::write, destinationPath);
        } catch (...) {
            QFile::remove(staging);
            throw;
        }
        syncFolder(QFileInfo(destinationPath).absolutePath());
    }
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

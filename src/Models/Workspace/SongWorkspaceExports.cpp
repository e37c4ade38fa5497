// Hand-off: the song as it stands in memory, handed to the exporters. The files are written on the export
// worker; the workspace only gathers what to export and what came of it, so its windows stay responsive.
#include "Exports/ExportNames.h"
#include "Exports/LocalReviewPack.h"
#include "Exports/ProducerPack.h"
#include "Exports/SongExporter.h"
#include "Exports/StudioExportFormat.h"
#include "Exports/StudioExportService.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/internal/SongWorkspaceModelPrivate.h"
#include "Models/internal/ErrorText.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <qcoro/qcorofuture.h>

#include <utility>

namespace zoduze {

namespace {

// The takes come apart from the handoff so that each caller chooses them: exportFormats passes the
// selected ones, a pack export passes them all, and packReplacedBy passes none.
ZoduzeProjectV1 exportProject(const StudioHandoff& handoff, QList<SongTake> takes)
{
    return ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, handoff.song.id, handoff.song, handoff.versions,
                                 std::move(takes), handoff.contributors, handoff.splitProposals, handoff.feedback);
}

QList<SongTake> selectedTakes(const QList<SongTake>& takes, const QSet<QUuid>& selectedTakeIDs)
{
    // The result follows the song's order of takes, not the set's. An id that no take has is
    // passed over, and an empty set selects nothing.
    QList<SongTake> selected;
    for (const SongTake& take : takes)
        if (selectedTakeIDs.contains(take.id)) selected.append(take);
    return selected;
}

// What a pack export runs on the export worker: the exporter's pack of the project, in `destinationParent`.
template <typename Exporter, typename VersionID>
auto packExport(QString destinationParent, VersionID versionID, QSet<QUuid> selectedTakeIDs)
{
    // Everything is captured by value, because the closure runs on the worker after this function
    // has returned.
    return [destinationParent, versionID, selectedTakeIDs](const ZoduzeProjectV1& project, const QString& audioRoot,
                                                           const QDateTime& exportedAt) {
        return Exporter{}.exportPack(project, audioRoot, destinationParent, versionID, selectedTakeIDs, exportedAt);
    };
}

// The folder name of the earlier pack that the exporter's pack of `snapshot` would replace in `destinationParent`.
template <typename Exporter, typename VersionID>
std::optional<QString> packReplacedBy(const std::optional<StudioHandoff>& snapshot, const QString& destinationParent,
                                      const VersionID& versionID)
{
    if (!snapshot) return std::nullopt;
    try {
        // The place is asked for without any takes, since only the folder's path and whether it
        // replaces an earlier pack are read from the answer.
        const ExportPackPlace place = Exporter{}.place(exportProject(*snapshot, {}), destinationParent, versionID);
        if (place.replacesEarlierPack) return QFileInfo(place.path).fileName();
    } catch (const StudioError&) {
        // The export itself says what is wrong.
    }
    return std::nullopt;
}

}  // namespace

void SongWorkspaceModel::useExportWorker(SerialExecutor& worker)
{
    // The worker is not owned: it must outlive every export this workspace starts on it.
    d->m_exportWorker = &worker;
}

SerialExecutor& SongWorkspaceModel::exportWorker()
{
    // A worker handed in takes precedence. Otherwise one is made at the first export and kept, so
    // later exports share it.
    if (d->m_exportWorker) return *d->m_exportWorker;
    if (!d->m_ownExportWorker) d->m_ownExportWorker = std::make_unique<SerialExecutor>(QStringLiteral("song exports"));
    return *d->m_ownExportWorker;
}

std::optional<StudioHandoff> SongWorkspaceModel::handoff() const
{
    if (!d->m_song) return std::nullopt;
    // The handoff holds copies, so edits made afterwards do not reach it. Qt's lists share their
    // data until one side changes, which keeps this cheap.
    return StudioHandoff{*d->m_song, d->m_versions, d->m_takes, d->m_contributors, d->m_splitProposals, d->m_feedback};
}

QCoro::Task<QList<QString>> SongWorkspaceModel::exportFormats(QList<StudioExportFormat> formats,
                                                              QString destinationFolder, QSet<QUuid> selectedTakeIDs,
                                                              bool includeOriginalTakes, bool includePrivateFeedback)
{
    // Formats are written one after another, and the run stops at the first that fails or clashes.
    // The paths written before that are still returned, so a list shorter than `formats` means the
    // run broke off.
    const RunningOperation running(*this);
    QList<QString> written;
    if (!d->m_song) co_return written;
    // Every name of the run comes from the title as it was when the run began, whatever is edited meanwhile.
    const QString title = d->m_song->title;
    const QString audioRoot = d->m_audioStore->rootPath();
    QSet<QString> destinations;
    for (const StudioExportFormat format : formats) {
        const QString fileName = StudioExportService::suggestedFileName(title, format);
        const QString named = QDir(destinationFolder).filePath(fileName);
        // Each format sees the edits made while the ones before it were written.
        const std::optional<StudioHandoff> snapshot = handoff();
        // The song is looked up again after each await and may be gone by then.
        if (!snapshot) break;
        // Two formats can share a name (both JSON formats do); the second would replace the first's file
        // and both would be reported as written.
        if (destinations.contains(named)) {
            setErrorMessage(
                QStringLiteral("Two export formats in this run would write the same file: %1.").arg(fileName));
            break;
        }
        // A file that was there before the run is never replaced: the export takes the next free name.
        const QString destination = ExportNames::unusedPath(destinationFolder, fileName);
        // Only the selected takes enter the project, looked up among the takes of this snapshot,
        // so one deleted during the run drops out of the formats still to come.
        const ZoduzeProjectV1 project = exportProject(*snapshot, selectedTakes(snapshot->takes, selectedTakeIDs));
        // The lambda refers to this round's project and destination, so it is awaited before the
        // round ends.
        auto exportingOne = guarded([&]() -> QCoro::Task<> {
            const DefaultSongExporter exporter(format, exportWorker());
            auto exporting = exporter.exportProject(project, audioRoot, destination, includeOriginalTakes,
                                                    includePrivateFeedback);
            const SongExportResult result = co_await exporting;
            // The name asked for is remembered, not the one used. If Song.json was there before
            // the run, the first JSON format is written under another name; remembering that one
            // would let the second ask for Song.json without the clash being noticed.
            destinations.insert(named);
            written.append(result.destinationPath);
        });
        if (!co_await exportingOne) break;
    }
    co_return written;
}

QCoro::Task<std::optional<QString>>
SongWorkspaceModel::exportSingleFormat(StudioExportFormat format, QString destinationPath, QSet<QUuid> selectedTakeIDs,
                                       bool includeOriginalTakes, bool includePrivateFeedback)
{
    const RunningOperation running(*this);
    // One snapshot serves the whole export, so edits made while the file is written stay out of
    // it.
    const std::optional<StudioHandoff> snapshot = handoff();
    if (!snapshot) co_return std::nullopt;
    const ZoduzeProjectV1 project = exportProject(*snapshot, selectedTakes(snapshot->takes, selectedTakeIDs));
    const QString audioRoot = d->m_audioStore->rootPath();
    auto exporting = guarded([&]() -> QCoro::Task<std::optional<QString>> {
        const DefaultSongExporter exporter(format, exportWorker());
        // The destination is passed on as the caller gave it; unlike in exportFormats, no free
        // name is looked for.
        auto writing = exporter.exportProject(project, audioRoot, destinationPath, includeOriginalTakes,
                                              includePrivateFeedback);
        const SongExportResult result = co_await writing;
        co_return result.destinationPath;
    });
    std::optional<QString> written = co_await exporting;
    co_return written;
}

QList<StudioExportFormat> SongWorkspaceModel::allExportFormats()
{
    return allCases<StudioExportFormat>();
}

QString SongWorkspaceModel::exportFormatName(StudioExportFormat format)
{
    return ExportFormat::displayName(format);
}

const StudioExportFormatDescriptor& SongWorkspaceModel::exportFormatDescriptor(StudioExportFormat format)
{
    return ExportFormat::descriptor(format);
}

QString SongWorkspaceModel::exportFileExtension(StudioExportFormat format)
{
    return ExportFormat::fileExtension(format);
}

QString SongWorkspaceModel::suggestedExportFileName(const QString& title, StudioExportFormat format)
{
    // The same name exportFormats starts from, before it looks for a free one.
    return StudioExportService::suggestedFileName(title, format);
}

QString SongWorkspaceModel::rightsDisclaimer()
{
    return StudioExportService::rightsDisclaimer;
}

// Runs `exportPack` on the export worker with the project, the audio root and the time of export,
// and returns the folder it gives back, or null without a song. As the template is defined here,
// its uses belong in this source file.
template <typename ExportPack>
QCoro::Task<std::optional<QString>> SongWorkspaceModel::runPackExport(ExportPack exportPack)
{
    const RunningOperation running(*this);
    const std::optional<StudioHandoff> snapshot = handoff();
    // The project made below carries all the song's takes; the selected ids reach the exporter
    // separately, inside the closure from packExport.
    if (!snapshot) co_return std::nullopt;
    // The snapshot is taken now: edits made while the pack is written do not reach it.
    auto job = [exportPack = std::move(exportPack), project = exportProject(*snapshot, snapshot->takes),
                audioRoot = d->m_audioStore->rootPath(),
                exportedAt = QDateTime::currentDateTimeUtc()] { return exportPack(project, audioRoot, exportedAt); };
    auto exporting = guarded([&]() -> QCoro::Task<std::optional<QString>> {
        // The job is moved to the worker, so this lambda can run only once. The `running` declared
        // here is the worker's task and hides the operation of that name above.
        auto running = exportWorker().run(std::move(job));
        QString folder = co_await running;
        co_return folder;
    });
    std::optional<QString> folder = co_await exporting;
    co_return folder;
}

std::optional<QString> SongWorkspaceModel::localReviewPackToReplace(const QString& destinationParent,
                                                                    QUuid versionID) const
{
    // The answer holds for the moment of the call: the song or the folder may change before the
    // export itself runs.
    return packReplacedBy<LocalReviewPackExporter>(handoff(), destinationParent, versionID);
}

std::optional<QString> SongWorkspaceModel::producerPackToReplace(const QString& destinationParent,
                                                                 std::optional<QUuid> versionID) const
{
    return packReplacedBy<ProducerPackExporter>(handoff(), destinationParent, versionID);
}

QCoro::Task<std::optional<QString>>
SongWorkspaceModel::exportLocalReviewPack(QString destinationParent, QUuid versionID, QSet<QUuid> selectedTakeIDs)
{
    const RunningOperation running(*this);
    auto exporting = runPackExport(packExport<LocalReviewPackExporter>(destinationParent, versionID, selectedTakeIDs));
    std::optional<QString> folder = co_await exporting;
    co_return folder;
}

QCoro::Task<std::optional<QString>> SongWorkspaceModel::exportProducerPack(QString destinationParent,
                                                                           std::optional<QUuid> versionID,
                                                                           QSet<QUuid> selectedTakeIDs)
{
    const RunningOperation running(*this);
    // The version may be null here, while a review pack needs one. The shared template hands
    // either type to its exporter unchanged.
    auto exporting = runPackExport(packExport<ProducerPackExporter>(destinationParent, versionID, selectedTakeIDs));
    std::optional<QString> folder = co_await exporting;
    co_return folder;
}

}  // namespace zoduze

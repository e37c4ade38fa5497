#include "Models/AppModel/StudioAppModel.h"
#include "Models/StudioContentTypes.h"
#include "Navigation/AppNavigationModel.h"
#include "Shell/AppShellView.h"
#include "Views/Common/FilePanel.h"

#include <QTimer>

namespace zoduze {

namespace {

// The panel for `action`, titled after it and started where its last choice was made. Its choice, or nothing
// when it was cancelled or holds a path the request does not take: a panel that cannot check its choices
// itself must not hand on a file of the wrong kind.
std::optional<QStringList> choose(QWidget* parent, const QString& action, OpenPanelRequest request)
{
    request.title = action;
    request.folder = panelFolder(action);
    std::optional<QStringList> chosen = FilePanel::shared().open(parent, request);
    if (!chosen || chosen->isEmpty()) return std::nullopt;
    for (const QString& path : *chosen) {
        if (request.accepts && !request.accepts(path)) return std::nullopt;
    }
    rememberPanelChoice(action, chosen->constFirst());
    return chosen;
}

// A filter that still lets every file be seen, for what the extensions above it do not name.
QString allFiles()
{
    return QStringLiteral("All Files (*)");
}

}  // namespace

void AppShellView::scheduleImporter()
{
    if (m_importerScheduled || m_presentsImporter) return;
    if (!state().raisesImporter()) return;
    // Whoever raised the flag returns first: a panel runs its own event loop until it closes.
    m_importerScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_importerScheduled = false;
        presentRaisedImporter();
    });
}

void AppShellView::presentRaisedImporter()
{
    m_presentsImporter = true;
    if (state().isOpeningProject) {
        presentProjectImporter();
    } else if (state().isImporting) {
        presentSongImporter();
    } else if (state().isImportingCaptureIdea) {
        presentIdeaImporter();
    } else if (state().isSelectingArchive) {
        presentArchiveImporter();
    }
    m_presentsImporter = false;
    // A flag raised while the panel was open gets its panel now.
    scheduleImporter();
}

void AppShellView::presentProjectImporter()
{
    OpenPanelRequest request;
    request.kind = OpenPanelRequest::Kind::directories;
    request.nameFilters = {StudioContentTypes::nameFilter(QStringLiteral("Zoduze Project"),
                                                          StudioContentTypes::projectPackageExtensions())};
    request.acceptLabel = QStringLiteral("Open");
    request.accepts = StudioContentTypes::isProjectPackage;
    const std::optional<QStringList> chosen = choose(window(), QStringLiteral("Open Project"), request);
    setOpeningProject(false);
    if (!chosen) return;
    openProjectURL(QUrl::fromLocalFile(chosen->constFirst()));
}

void AppShellView::presentSongImporter()
{
    OpenPanelRequest request;
    request.kind = OpenPanelRequest::Kind::filesOrDirectories;
    request.acceptLabel = QStringLiteral("Import");
    request.nameFilters = {
        StudioContentTypes::nameFilter(QStringLiteral("Songs"),
                                       QStringList{StudioContentTypes::songPackageExtension(), QStringLiteral("txt"),
                                                   StudioContentTypes::markdownExtension()}
                                           + StudioContentTypes::chordProExtensions()),
        allFiles()};
    request.accepts = StudioContentTypes::isSongImport;
    const std::optional<QStringList> chosen = choose(window(), QStringLiteral("Import Song"), request);
    setImporting(false);
    if (!chosen) return;
    handleSongImportResult(QStringList{chosen->constFirst()});
}

void AppShellView::presentIdeaImporter()
{
    OpenPanelRequest request;
    request.kind = OpenPanelRequest::Kind::directories;
    request.nameFilters = {
        StudioContentTypes::nameFilter(QStringLiteral("Zoduze Idea"), {StudioContentTypes::ideaPackageExtension()})};
    request.acceptLabel = QStringLiteral("Import");
    request.accepts = StudioContentTypes::isIdeaPackage;
    const std::optional<QStringList> chosen = choose(window(), QStringLiteral("Import Capture Idea"), request);
    setImportingCaptureIdea(false);
    if (!chosen) return;
    m_controller->importIdeaPackage(chosen->constFirst());
}

void AppShellView::presentArchiveImporter()
{
    OpenPanelRequest request;
    request.kind = OpenPanelRequest::Kind::files;
    request.allowsMultiple = true;
    request.acceptLabel = QStringLiteral("Import");
    request.nameFilters = {
        StudioContentTypes::nameFilter(QStringLiteral("Audio and Text"),
                                       {QStringLiteral("m4a"), QStringLiteral("mp3"), QStringLiteral("wav"),
                                        QStringLiteral("aif"), QStringLiteral("aiff"), QStringLiteral("flac"),
                                        QStringLiteral("ogg"), QStringLiteral("opus"), QStringLiteral("caf"),
                                        QStringLiteral("txt"), StudioContentTypes::markdownExtension(),
                                        StudioContentTypes::chordProExtension()}),
        allFiles()};
    request.accepts = StudioContentTypes::isArchiveFile;
    const std::optional<QStringList> chosen = choose(window(), QStringLiteral("Import Archive"), request);
    setSelectingArchive(false);
    if (!chosen) return;
    m_controller->stageArchive(*chosen);
}

void AppShellView::setArchiveIntakeSession(std::optional<ArchiveIntakeSession> value)
{
    m_controller->setArchiveIntakeSession(std::move(value));
}

}  // namespace zoduze

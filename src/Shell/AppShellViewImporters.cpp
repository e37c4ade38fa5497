#include "Models/AppModel/StudioAppModel.h"
#include "Models/StudioContentTypes.h"
#include "Navigation/AppNavigationModel.h"
#include "Shell/AppShellView.h"
#include "Views/Common/FilePanel.h"

#include <QPointer>
#include <QTimer>

namespace zoduze {

namespace {

// The panel's choice, or nothing when it was cancelled or holds a path the request does not take: a panel
// that cannot check its choices itself must not hand on a file of the wrong kind.
std::optional<QStringList> choose(QWidget* parent, const OpenPanelRequest& request)
{
    std::optional<QStringList> chosen = FilePanel::shared().open(parent, request);
    if (!chosen || chosen->isEmpty()) return std::nullopt;
    for (const QString& path : *chosen) {
        if (request.accepts && !request.accepts(path)) return std::nullopt;
    }
    return chosen;
}

}  // namespace

void AppShellView::scheduleImporter()
{
    if (m_importerScheduled || m_presentsImporter) return;
    if (!m_isOpeningProject && !m_isImporting && !m_isImportingCaptureIdea && !m_isSelectingArchive) return;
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
    if (m_isOpeningProject) {
        presentProjectImporter();
    } else if (m_isImporting) {
        presentSongImporter();
    } else if (m_isImportingCaptureIdea) {
        presentIdeaImporter();
    } else if (m_isSelectingArchive) {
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
    request.accepts = StudioContentTypes::isProjectPackage;
    const std::optional<QStringList> chosen = choose(window(), request);
    setOpeningProject(false);
    if (!chosen) return;
    openProjectURL(QUrl::fromLocalFile(chosen->constFirst()));
}

void AppShellView::presentSongImporter()
{
    OpenPanelRequest request;
    request.kind = OpenPanelRequest::Kind::filesOrDirectories;
    request.accepts = StudioContentTypes::isSongImport;
    const std::optional<QStringList> chosen = choose(window(), request);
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
    request.accepts = StudioContentTypes::isIdeaPackage;
    const std::optional<QStringList> chosen = choose(window(), request);
    setImportingCaptureIdea(false);
    if (!chosen) return;
    importCaptureIdea(chosen->constFirst());
}

void AppShellView::presentArchiveImporter()
{
    OpenPanelRequest request;
    request.kind = OpenPanelRequest::Kind::files;
    request.allowsMultiple = true;
    request.accepts = StudioContentTypes::isArchiveFile;
    const std::optional<QStringList> chosen = choose(window(), request);
    setSelectingArchive(false);
    if (!chosen) return;
    stageArchive(*chosen);
}

QCoro::Task<> AppShellView::importCaptureIdea(QString packagePath)
{
    const QPointer<AppShellView> self(this);
    // The model reports a failure in its own message, which the window's alert shows.
    QCoro::Task<std::optional<ZoduzeIdeaImportResult>> importing = m_appModel.importPortableIdea(packagePath);
    const std::optional<ZoduzeIdeaImportResult> result = co_await importing;
    if (!self || !result) co_return;
    // Whether it came in anew, was there already or came in as a copy, the result names the idea to show.
    m_navigation->selectLibrary(LibraryRoute::ideas());
    openIdea(result->idea);
}

QCoro::Task<> AppShellView::stageArchive(QStringList paths)
{
    const QPointer<AppShellView> self(this);
    QCoro::Task<std::optional<ArchiveIntakeSession>> staging = m_appModel.stageArchiveIntake(paths);
    std::optional<ArchiveIntakeSession> session = co_await staging;
    if (!self) co_return;
    // A staging refused because a review is open leaves that review as it is.
    if (session || !m_archiveIntakeSession) setArchiveIntakeSession(std::move(session));
}

void AppShellView::setArchiveIntakeSession(std::optional<ArchiveIntakeSession> value)
{
    // An imported session's copies are gone already; discarding them again finds nothing.
    if (m_archiveIntakeSession && (!value || value->id != m_archiveIntakeSession->id))
        m_appModel.discardArchiveIntake(*m_archiveIntakeSession);
    assign(m_archiveIntakeSession, std::move(value), &AppShellView::archiveIntakeSessionChanged);
}

}  // namespace zoduze

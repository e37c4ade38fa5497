#include "Domain/Coding/JsonCoding.h"
#include "Domain/Coding/Text.h"
#include "Models/AppModel/SongImportSource.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Navigation/AppNavigationModel.h"
#include "Navigation/AppRoute.h"
#include "Shell/ShellController.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

// The actions that take the primary window from the library to a song or an idea. Every wait may outlive
// the window and its controller, so each coroutine checks afterwards that the controller is still there and
// otherwise ends quietly.

namespace zoduze {

namespace {

const QString createRefusal = QStringLiteral("Stop or discard the active recording before creating another project.");
const QString openRefusal = QStringLiteral("Stop or discard the active recording before opening another project.");
const QString notOpened = QStringLiteral("The project could not be opened.");
const QString notLoaded = QStringLiteral("The project could not be loaded.");

bool holdsText(const std::optional<QString>& message)
{
    return message && !message->isEmpty();
}

// The file name without its last extension: "Set List.final.cho" gives "Set List.final". A package folder
// may come with a closing "/".
QString nameWithoutLastExtension(const QString& path)
{
    const QString name = QFileInfo(QDir::cleanPath(path)).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

}  // namespace

bool ShellController::refusesWhileRecording(const QString& refusal)
{
    if (!m_appModel.isRecording()) return false;
    m_navigation.failOpeningProject(refusal);
    return true;
}

void ShellController::reportFailure(const QString& fallback)
{
    const std::optional<QString>& message = m_appModel.errorMessage();
    m_navigation.failOpeningProject(holdsText(message) ? *message : fallback);
}

void ShellController::openQuickCapture()
{
    if (refusesWhileRecording(QStringLiteral("Stop or save the active recording before starting Quick Capture.")))
        return;
    change(&ShellState::captureRequest, IdeaCaptureRequest{Text::newUuid(), std::nullopt});
}

std::optional<QString> ShellController::chooseDestination(const QString& suggestedTitle)
{
    return m_chooseDestination ? m_chooseDestination(suggestedTitle) : std::nullopt;
}

void ShellController::createSong()
{
    if (refusesWhileRecording(createRefusal)) return;
    const std::optional<QString> destination = chooseDestination(QStringLiteral("Untitled Song"));
    if (!destination) return;
    // The song's own title, whatever name the package was given.
    openThrough(
        [&model = m_appModel, path = *destination] { return model.createSong(QStringLiteral("Untitled song"), path); },
        QStringLiteral("The project could not be created."));
}

void ShellController::createDemoSong()
{
    if (refusesWhileRecording(QStringLiteral("Stop or discard the active recording before creating a demo project.")))
        return;
    const std::optional<QString> destination = chooseDestination(QStringLiteral("Northbound Demo"));
    if (!destination) return;
    openThrough([&model = m_appModel, path = *destination] { return model.createDemoSong(path); },
                QStringLiteral("The demo project could not be created."));
}

void ShellController::handleSongImportResult(const std::optional<QStringList>& paths)
{
    if (!paths || paths->isEmpty()) return;
    importSongFile(paths->constFirst());
}

QCoro::Task<> ShellController::importSongFile(QString source)
{
    // A new project would leave the recording song behind with no way back to it while it records.
    if (refusesWhileRecording(createRefusal)) co_return;
    QPointer<ShellController> self(this);
    // The file is read and checked before the writer is asked where to save it: one that will not import is
    // refused with its reason, and no save panel is shown for it.
    QFuture<std::optional<QString>> checking = m_appModel.exportWorker().run(
        [source] { return SongImportSource::refusal(source); });
    const std::optional<QString> refused = co_await checking;
    if (!self) co_return;
    if (refused) {
        m_navigation.failOpeningProject(*refused);
        co_return;
    }
    const std::optional<QString> destination = chooseDestination(nameWithoutLastExtension(source));
    if (!destination) co_return;
    QCoro::Task<std::optional<QUuid>> opening = openThrough(
        [&model = m_appModel, source, path = *destination] { return model.importSong(source, path); },
        QStringLiteral("The song could not be imported."));
    co_await opening;
}

void ShellController::beginIdeaConversion(const IdeaRecordV1& idea, const IdeaConversionOptions& options)
{
    // An empty title chosen in the sheet counts: the panel then proposes the fallback name.
    const QString title = options.title ? *options.title : idea.displayTitle();
    const std::optional<QString> destination = chooseDestination(title);
    if (!destination) return;
    convertIdea(idea, options, *destination);
}

QCoro::Task<> ShellController::convertIdea(IdeaRecordV1 idea, IdeaConversionOptions options, QString path)
{
    QPointer<ShellController> self(this);
    QCoro::Task<std::optional<QUuid>> opening = openThrough(
        [&model = m_appModel, idea, options, path] { return model.convertIdeaToSong(idea, options, path); },
        QStringLiteral("The Idea could not be converted."));
    const std::optional<QUuid> shown = co_await opening;
    if (self && shown) emit convertedSongEntered(*shown);
}

QCoro::Task<std::optional<QUuid>>
ShellController::openThrough(std::function<QCoro::Task<std::optional<QUuid>>()> operation, QString fallback)
{
    QPointer<ShellController> self(this);
    const quint64 announced = ++m_openingsAnnounced;
    m_navigation.beginOpeningProject();
    QCoro::Task<std::optional<QUuid>> opening = operation();
    const std::optional<QUuid> songID = co_await opening;
    if (!self) co_return std::nullopt;
    if (!songID) {
        reportFailure(fallback);
        co_return std::nullopt;
    }
    QCoro::Task<> entering = enterProject(*songID, announced);
    co_await entering;
    if (!self) co_return std::nullopt;
    // Another opening may have taken the window meanwhile.
    const AppRoute& route = m_navigation.route();
    const bool shown = route.isProject() && route.songID == *songID && m_workspaceModel
        && m_workspaceModel->songID() == *songID;
    co_return shown ? songID : std::nullopt;
}

QCoro::Task<> ShellController::openProjectURL(QUrl url)
{
    if (refusesWhileRecording(openRefusal)) co_return;
    // Only a file can be a package; a bare path counts as one.
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.scheme().isEmpty() ? url.path() : QString();
    QCoro::Task<std::optional<QUuid>> opening = openThrough(
        [&model = m_appModel, path] { return model.openProject(path); }, notOpened);
    co_await opening;
}

QCoro::Task<> ShellController::openIndexedSong(QUuid songID)
{
    if (refusesWhileRecording(openRefusal)) co_return;
    // The song entered is the one the opening gives back.
    QCoro::Task<std::optional<QUuid>> opening = openThrough(
        [&model = m_appModel, songID] { return model.openIndexedProject(songID); }, notOpened);
    co_await opening;
}

QCoro::Task<std::shared_ptr<SongWorkspaceModel>> ShellController::loadWorkspace(QUuid songID)
{
    QPointer<ShellController> self(this);
    const bool madeNow = !m_appModel.hasWorkspaceModel(songID);
    std::shared_ptr<SongWorkspaceModel> model = m_appModel.makeWorkspaceModel(songID);
    if (!model) {
        m_navigation.failOpeningProject(notLoaded);
        co_return std::shared_ptr<SongWorkspaceModel>();
    }
    // A model made just now began its load as it was made, after the opening wrote what it writes: that load
    // is the one awaited, not a second read of the same. A model that lived already loads again, and a
    // failed reload keeps what it held, an unsaved edit included.
    QCoro::Task<> loading = madeNow ? model->firstLoad() : model->load();
    co_await loading;
    if (!self) co_return std::shared_ptr<SongWorkspaceModel>();
    if (!model->song()) {
        m_navigation.failOpeningProject(holdsText(model->errorMessage()) ? *model->errorMessage() : notLoaded);
        co_return std::shared_ptr<SongWorkspaceModel>();
    }
    co_return model;
}

QCoro::Task<> ShellController::enterProject(QUuid songID, quint64 opening)
{
    QPointer<ShellController> self(this);
    QCoro::Task<std::shared_ptr<SongWorkspaceModel>> loading = loadWorkspace(songID);
    const std::shared_ptr<SongWorkspaceModel> model = co_await loading;
    // Null also when the window has gone: nothing here is touched then.
    if (!model) co_return;
    // The song's view is made in turns of its own, a part in each, and shown in the next, not in the one that
    // published what the load read: a key or a click that came meanwhile waits for one of them, never for all.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self) co_return;
    // A later opening decides what the window shows, and ends the opening the person sees, shown or failed.
    if (opening != m_openingsAnnounced) co_return;
    const ProjectRoute route = m_navigation.lastProjectRoute(songID);
    model->setMode(enumFromRaw<WorkspaceMode>(rawValue(route)).value_or(WorkspaceMode::write));
    // The model is in place before the route names its song.
    setWorkspaceModel(model);
    do {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self) co_return;
    } while (m_workspaceModel == model && m_prepareWorkspacePart && m_prepareWorkspacePart());
    // Another opening that took the window meanwhile names its own song when its view is made.
    if (m_workspaceModel && m_workspaceModel != model) co_return;
    m_navigation.completeOpeningProject(songID);
}

QCoro::Task<> ShellController::openSongInNewWindow(QUuid songID)
{
    QPointer<ShellController> self(this);
    if (refusesWhileRecording(
            QStringLiteral("Stop or discard the active recording before opening another project window.")))
        co_return;
    // The primary window shows no progress and keeps its route: the song opens beside it.
    QCoro::Task<std::optional<QUuid>> opening = m_appModel.openIndexedProject(songID);
    const std::optional<QUuid> openedID = co_await opening;
    if (!self) co_return;
    if (!openedID) {
        reportFailure(notOpened);
        co_return;
    }
    QCoro::Task<std::shared_ptr<SongWorkspaceModel>> loading = loadWorkspace(*openedID);
    if (!co_await loading) co_return;
    const ProjectWindowRequest request = m_navigation.makeAdditionalWindowRequest(*openedID);
    if (m_openWindow) m_openWindow(request);
}

void ShellController::openIdea(const IdeaRecordV1& idea)
{
    if (refusesWhileRecording(QStringLiteral("Stop or save the active recording before opening an Idea."))) return;
    presentStoredIdea(idea.id);
}

QCoro::Task<> ShellController::presentStoredIdea(QUuid ideaID)
{
    QPointer<ShellController> self(this);
    QCoro::Task<std::optional<IdeaRecordV1>> loading = m_appModel.loadIdea(ideaID);
    const std::optional<IdeaRecordV1> stored = co_await loading;
    // A failed load has put its sentence into the application model's message.
    if (!self || !stored) co_return;
    change(&ShellState::captureRequest, IdeaCaptureRequest{stored->id, *stored});
}

}  // namespace zoduze

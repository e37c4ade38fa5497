#pragma once

#include "Navigation/ProjectRoute.h"
#include "Shell/ShellState.h"

#include "Domain/Ideas/IdeaConversion.h"
#include "Domain/Ideas/IdeaRecord.h"
#include "Navigation/AppRoute.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zoduze {

class AppNavigationModel;
class SongWorkspaceModel;
class StudioAppModel;

// What the primary window's shell decides without a widget: the state of its presentations, the song model it
// holds, the project actions that take it from the library to a song or an idea, and the way back from a song
// to the library around the one recorder of the process. A song is not
// left while it records (the person decides what becomes of the recording, through the recording decision
// the state raises), nor while another song or an idea records, and a recording song stays in Takes.
class ShellController final : public QObject {
    Q_OBJECT
public:
    ShellController(StudioAppModel& appModel, AppNavigationModel& navigation, QObject* parent = nullptr);

    const ShellState& state() const { return m_state; }
    // Announces stateChanged() only when the value differs.
    void setState(ShellState state);
    template <typename T, typename U>
    void change(T ShellState::*member, U&& value)
    {
        ShellState next = m_state;
        next.*member = std::forward<U>(value);
        setState(std::move(next));
    }

    // The model of the song the window shows or last showed; the application model's registry owns it.
    const std::shared_ptr<SongWorkspaceModel>& workspaceModel() const { return m_workspaceModel; }
    // Announces workspaceModelChanged() while the controller still holds the previous model, so that what
    // shows it goes before it is let go of.
    void setWorkspaceModel(std::shared_ptr<SongWorkspaceModel> model);

    // Opens a song in a window of its own.
    using OpenWindow = std::function<void(const ProjectWindowRequest&)>;
    const OpenWindow& openWindow() const { return m_openWindow; }
    void setOpenWindow(OpenWindow openWindow) { m_openWindow = std::move(openWindow); }
    // Asks where a new project package goes, proposing a name from the title; nothing when none is chosen.
    // The window's panel; without one no project is created.
    using ChooseDestination = std::function<std::optional<QString>(const QString& suggestedTitle)>;
    void setChooseDestination(ChooseDestination choose) { m_chooseDestination = std::move(choose); }
    // Makes the next part of the view of a song that is opening, hidden, before the route shows it; false when
    // none is left. Each part is made in a turn of the event loop of its own.
    using PrepareWorkspacePart = std::function<bool()>;
    void setPrepareWorkspacePart(PrepareWorkspacePart prepare) { m_prepareWorkspacePart = std::move(prepare); }

    // ---- Project actions ----
    // From the library to a song or an idea. Each refuses with a fixed sentence while a take records (the idea
    // conversion never does), and reports a failure through the navigation model's open
    // error. The coroutines run in their caller's task; the others start a task of their own. No task is kept.
    void openQuickCapture();
    void createSong();
    void createDemoSong();
    // The song importer's result: the chosen files, or nothing when the importer failed. Every route that
    // imports a song text or package (the importer, the command line, a later launch) comes through here.
    void handleSongImportResult(const std::optional<QStringList>& paths);
    void beginIdeaConversion(const IdeaRecordV1& idea, const IdeaConversionOptions& options);
    QCoro::Task<> openProjectURL(QUrl url);
    QCoro::Task<> openIndexedSong(QUuid songID);
    QCoro::Task<> openSongInNewWindow(QUuid songID);
    void openIdea(const IdeaRecordV1& idea);

    // ---- Imports and outside events ----
    // Takes in an idea package and shows the idea from the Ideas library, whether it came in anew, was there
    // already or came in as a copy. A failure is the application model's message.
    QCoro::Task<> importIdeaPackage(QString packagePath);
    // Copies the chosen files into a staging for review, which the state then holds. A staging refused while
    // a review is open leaves that review as it is.
    QCoro::Task<> stageArchive(QStringList paths);
    // A session that leaves the state (its review closed, or another one in its place) takes its staged copies
    // along.
    void setArchiveIntakeSession(std::optional<ArchiveIntakeSession> value);
    // What an opened URL is, by its scheme and its file extension in any letter case.
    enum class OpenedURLKind { project, idea, reviewFeedback, songImport, signInRedirect, ignored };
    static OpenedURLKind openedURLKind(const QUrl& url);
    // A file or URL handed to the program, once start-up has ended: projects open, idea packages are imported
    // and shown, review feedback is imported into its song, sign-in redirects go to the account; anything
    // else is ignored, and so is everything while storage is blocked.
    QCoro::Task<> openURL(QUrl url);
    // Imports a returned review-feedback file into its song, opening the song first when it is not shown;
    // failures land in the application model's error message.
    QCoro::Task<> importOpenedReviewFeedback(QUrl url);
    // Brings the library up to date and opens its first song, if it has one.
    QCoro::Task<> openFirstSong();

    // ---- Leaving a song ----
    // Back to the library, unless a take records: for this song the recording decision is asked for, for any
    // other the return is refused with a sentence in the navigation model's open error.
    void requestReturnToLibrary();
    // Saves the song first; a failed save keeps the song shown with its edit and says why.
    QCoro::Task<> finishReturnToLibrary();
    // The recording decision's answers.
    void stopSaveAndReturn();
    void discardAndReturn();
    // Changes the song's mode; a song may not leave Takes while it records.
    void selectProjectRoute(ProjectRoute route);

signals:
    void stateChanged();
    void workspaceModelChanged();
    // A song made from an idea has been entered; the window puts the caret in its first line so that the
    // writer goes on writing at once.
    void convertedSongEntered(QUuid songID);

private:
    QCoro::Task<> stopRecordingAndReturn();
    std::optional<QString> chooseDestination(const QString& suggestedTitle);
    // The recording guard, asked once as an action starts: while a take records, `refusal` becomes the open
    // error and the action ends.
    bool refusesWhileRecording(const QString& refusal);
    // A failed operation of the application model: its own message, else `fallback`.
    void reportFailure(const QString& fallback);
    // Imports `source` into a project placed where the writer chooses, once the file is known to import.
    QCoro::Task<> importSongFile(QString source);
    // Announces the opening, runs `operation` and enters the song it gives, or reports `fallback`. Gives the
    // song shown at the end, if it is the one the operation gave.
    QCoro::Task<std::optional<QUuid>> openThrough(std::function<QCoro::Task<std::optional<QUuid>>()> operation,
                                                  QString fallback);
    QCoro::Task<> convertIdea(IdeaRecordV1 idea, IdeaConversionOptions options, QString path);
    // Loads the song's one workspace model and shows it in the mode the song was last left in, unless an opening
    // announced after `opening` (see m_openingsAnnounced) has taken the window's turn by then.
    QCoro::Task<> enterProject(QUuid songID, quint64 opening);
    // The song's workspace model once its own load has returned with a song; else null, with the failure
    // reported unless the controller has gone.
    QCoro::Task<std::shared_ptr<SongWorkspaceModel>> loadWorkspace(QUuid songID);
    // Opens an idea's stored version in the Quick Capture sheet.
    QCoro::Task<> presentStoredIdea(QUuid ideaID);

    StudioAppModel& m_appModel;
    AppNavigationModel& m_navigation;
    ShellState m_state;
    std::shared_ptr<SongWorkspaceModel> m_workspaceModel;
    // How many openings were announced: of two quick ones the last decides what the window shows.
    quint64 m_openingsAnnounced = 0;
    OpenWindow m_openWindow;
    ChooseDestination m_chooseDestination;
    PrepareWorkspacePart m_prepareWorkspacePart;
};

}  // namespace zoduze

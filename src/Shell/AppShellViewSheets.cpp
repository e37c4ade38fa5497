#include "Shell/AppShellView.h"

#include "Models/AppModel/StudioAppModel.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Navigation/AppNavigationModel.h"
#include "Views/Accounts/AuthenticationView.h"
#include "Views/Accounts/BetaFeedbackSheet.h"
#include "Views/Accounts/CollaborationSheet.h"
#include "Views/Accounts/LocalProfileOnboardingView.h"
#include "Views/Capture/IdeaAttachmentSheet.h"
#include "Views/Capture/IdeaConversionSheet.h"
#include "Views/Capture/QuickCaptureView.h"
#include "Views/Capture/RecordingRecoverySheet.h"
#include "Views/Common/ShellPresentation.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Library/ArchiveIntakeReviewSheet.h"

#include <QDialog>

namespace zoduze {

namespace {

// The key of a presentation of an item: the item's identity, so that a new item presents a fresh sheet.
template <typename Item>
std::optional<QString> itemKey(const std::optional<Item>& item)
{
    return item ? std::optional<QString>(item->id.toString()) : std::nullopt;
}

}  // namespace

void AppShellView::openQuickCapture()
{
    // A capture the writer is working on is not traded for an empty one.
    auto* open = m_capturePresentation ? qobject_cast<QuickCaptureView*>(m_capturePresentation->dialog()) : nullptr;
    if (open && open->holdsWork()) {
        open->raise();
        open->activateWindow();
        return;
    }
    m_controller->openQuickCapture();
}

QCoro::Task<bool> AppShellView::keepCaptureWork()
{
    QPointer<QuickCaptureView> open = m_capturePresentation
        ? qobject_cast<QuickCaptureView*>(m_capturePresentation->dialog())
        : nullptr;
    if (!open) co_return true;
    QCoro::Task<bool> keeping = open->keepUnsavedWork();
    co_return co_await keeping;
}

// One row per sheet: the state that raises it (its key), what builds it, what closing it by the person does, and
// whether the person may close it at all.
struct AppShellView::SheetRow {
    ShellPresentation::Key raisedBy;
    ShellPresentation::Make make;
    ShellPresentation::Dismissed dismissed;
    ShellPresentation::Options options{};
    QPointer<ShellPresentation>* kept = nullptr;
};

void AppShellView::presentationShell()
{
    presentAccountSheets();
    presentIdeaSheets();
}

void AppShellView::presentAccountSheets()
{
    const SheetRow rows[] = {
        // Only the application model ends the onboarding: the sheet ignores every other way of closing.
        {[this] { return ShellPresentation::whileRaised(profileOnboardingBinding()); },
         [this](QWidget* host) {
             return new LocalProfileOnboardingView(m_appModel, m_appModel.localProfile(),
                                                   m_appModel.localProfileAvatarData(), m_appModel.localWriterID(),
                                                   host);
         },
         [](QDialog*) {},
         {.closable = false}},
        {[this] { return ShellPresentation::whileRaised(state().isSigningIn); },
         [this](QWidget* host) {
             auto* sheet = new AuthenticationView(m_appModel, host);
             endWhenCloudSessionBegins(sheet, m_appModel, [this] { setSigningIn(false); });
             return sheet;
         },
         [this](QDialog*) { setSigningIn(false); }},
        {[this] { return ShellPresentation::whileRaised(state().showsBetaFeedback); },
         [this](QWidget* host) { return new BetaFeedbackSheet(m_appModel, host); },
         [this](QDialog*) { setShowsBetaFeedback(false); }},
        // A fresh sheet for each song the window holds: one never outlives the model it shows.
        {[this]() -> std::optional<QString> {
             if (!state().showsCollaborators) return std::nullopt;
             return workspaceModel() ? workspaceModel()->songID().toString() : QString();
         },
         [this](QWidget* host) -> QDialog* {
             if (SongWorkspaceModel* workspace = workspaceModel().get()) {
                 auto* sheet = new CollaborationSheet(*workspace, host);
                 connect(sheet, &CollaborationSheet::cloudAccountRequested, workspace,
                         &SongWorkspaceModel::cloudAccountRequested);
                 return sheet;
             }
             // The flag is raised only while a song is held; without one the sheet has nothing to show.
             auto* empty = new QDialog(host);
             empty->setObjectName(QStringLiteral("collaboration-sheet-empty"));
             return empty;
         },
         [this](QDialog*) { setShowsCollaborators(false); },
         {},
         &m_collaboratorsPresentation},
    };
    for (const SheetRow& row : rows) presentSheet(row);
}

void AppShellView::presentIdeaSheets()
{
    const SheetRow rows[] = {
        {[this] { return itemKey(state().captureRequest); },
         [this](QWidget* host) {
             return new QuickCaptureView(
                 m_appModel, state().captureRequest->idea,
                 [this](const IdeaRecordV1& idea) {
                     setConversionRequest(IdeaConversionRequest{QUuid::createUuid(), idea});
                 },
                 [this] { m_navigation->selectLibrary(LibraryRoute::ideas()); }, host);
         },
         [this](QDialog*) { setCaptureRequest(std::nullopt); },
         // What the writer typed or is recording is never dropped because another idea was asked for.
         {.holdsWork = [](QDialog* dialog) { return static_cast<QuickCaptureView*>(dialog)->holdsWork(); }},
         &m_capturePresentation},
        {[this] { return itemKey(state().conversionRequest); },
         [this](QWidget* host) {
             const IdeaRecordV1 idea = state().conversionRequest->idea;
             const std::optional<QUuid> songID = idea.convertedSongID;
             const bool canOpenExistingSong = songID && m_appModel.projectFileSongIDs().contains(*songID);
             return new IdeaConversionSheet(
                 idea, canOpenExistingSong,
                 [this, songID] {
                     if (songID) openIndexedSong(*songID);
                 },
                 [this, idea](const IdeaConversionOptions& options) { beginIdeaConversion(idea, options); }, host);
         },
         [this](QDialog*) { setConversionRequest(std::nullopt); }},
        {[this] { return itemKey(state().attachmentRequest); },
         [this](QWidget* host) {
             return new IdeaAttachmentSheet(
                 m_appModel, state().attachmentRequest->idea, [this](QUuid songID) { openIndexedSong(songID); }, host);
         },
         [this](QDialog*) { setAttachmentRequest(std::nullopt); }},
        {[this] { return itemKey(state().archiveIntakeSession); },
         [this](QWidget* host) {
             return new ArchiveIntakeReviewSheet(
                 m_appModel, *state().archiveIntakeSession,
                 [this](const QList<IdeaRecordV1>& ideas) {
                     m_navigation->selectLibrary(LibraryRoute::ideas());
                     if (!ideas.isEmpty()) openIdea(ideas.first());
                 },
                 host);
         },
         [this](QDialog*) { setArchiveIntakeSession(std::nullopt); }},
        {[this] { return ShellPresentation::whileRaised(state().showsRecordingRecovery); },
         [this](QWidget* host) { return new RecordingRecoverySheet(m_appModel, host); },
         [this](QDialog*) { setShowsRecordingRecovery(false); }},
    };
    for (const SheetRow& row : rows) presentSheet(row);
}

// Every sheet follows every change of what may raise one: the shell's state, and the onboarding's conditions in
// the application model. A sheet whose key stays the same is left as it is.
void AppShellView::presentSheet(const SheetRow& row)
{
    auto* sheet = new ShellPresentation(this, row.raisedBy, row.make, row.dismissed, row.options);
    if (row.kept) *row.kept = sheet;
    const auto refresh = [sheet] { sheet->refresh(); };
    connect(this, &AppShellView::stateChanged, sheet, refresh);
    connect(this, &AppShellView::workspaceModelChanged, sheet, refresh);
    bind(&m_appModel,
         {&StudioAppModel::shouldPresentProfileOnboardingChanged, &StudioAppModel::isLoadingChanged,
          &StudioAppModel::storageIsBlockedChanged},
         sheet, refresh);
}

}  // namespace zoduze

/*
 * Ties the window's error alert, its catalogue-recovered notice and the recording decision to
 * state that lives in the models and the shell's controller. Each presenter is given a callback
 * that reads that state afresh, and the change signals connected here only tell it to look again.
 * Closing one writes back to the same state, which is what lowers it. The presenters hold no
 * message of their own here, so code that wants an alert changes the state and never opens a
 * dialog itself.
 */
#include "Shell/AppShellView.h"

#include "Models/AppModel/StudioAppModel.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Navigation/AppNavigationModel.h"
#include "Views/Common/ErrorPresenter.h"
#include "Views/Common/ShellPresentation.h"
#include "Views/Common/ViewBinding.h"

#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace zoduze {

std::optional<QString> AppShellView::errorAlertMessage() const
{
    // The order is the priority. With "A" in the application model and "B" in the song's model,
    // "A" shows first; acknowledging it leaves "B", which differs from the shown text, to come
    // next.
    if (m_appModel.errorMessage()) return m_appModel.errorMessage();
    if (m_navigation->openError()) return m_navigation->openError();
    if (workspaceModel()) return workspaceModel()->errorMessage();
    return std::nullopt;
}

bool AppShellView::storageRecoveryBinding() const
{
    // A message that arrives during loading or over blocked storage is held back, not dropped: it
    // stays in the model until both conditions have cleared.
    return m_appModel.storageRecoveryMessage() && !m_appModel.isLoading() && !m_appModel.storageIsBlocked();
}

bool AppShellView::profileOnboardingBinding() const
{
    return m_appModel.shouldPresentProfileOnboarding() && !m_appModel.isLoading() && !m_appModel.storageIsBlocked();
}

void AppShellView::acknowledgeError(const QString& shown)
{
    // Compared and cleared before the window-wide sources: clearing those can refresh the alert,
    // which would then fall through to the same text still held by the song.
    if (workspaceModel() && workspaceModel()->errorMessage() == shown) workspaceModel()->setErrorMessage(std::nullopt);
    m_appModel.setErrorMessage(std::nullopt);
    m_navigation->clearOpenError();
}

void AppShellView::setUpPresentations()
{
    alertShell();
    presentationShell();
}

void AppShellView::alertShell()
{

    auto* error = new ErrorPresenter(
        this, [this] { return errorAlertMessage(); }, [this](const QString& shown) { acknowledgeError(shown); });
    const auto refreshError = [error] { error->refresh(); };
    bind(&m_appModel, &StudioAppModel::errorMessageChanged, error, refreshError);
    bind(m_navigation, &AppNavigationModel::openErrorChanged, error, refreshError);
    // The song's own messages reach this window too; a song window that acknowledges one closes it here.
    auto workspaceErrors = std::make_shared<QMetaObject::Connection>();
    // The shared connection outlives each call of this lambda, so a change of song first drops the
    // previous song's signal. Without that, every model shown before would go on refreshing the
    // alert. With no model left, the refresh withdraws a text that came from the old one.
    connect(this, &AppShellView::workspaceModelChanged, error, [this, error, workspaceErrors] {
        disconnect(*workspaceErrors);
        if (workspaceModel())
            *workspaceErrors = bind(workspaceModel().get(), &SongWorkspaceModel::errorMessageChanged, error,
                                    [error] { error->refresh(); });
        else error->refresh();
    });

    auto* recovery = new ShellPresentation(
        this, [this] { return storageRecoveryBinding() ? m_appModel.storageRecoveryMessage() : std::nullopt; },
        [this](QWidget* host) {
            return makeAlert(host, QStringLiteral("storage-recovery-alert"),
                             QStringLiteral("Local catalogue recovered"),
                             m_appModel.storageRecoveryMessage().value_or(QString()));
        },
        [this](QDialog*) { m_appModel.setStorageRecoveryMessage(std::nullopt); });
    const auto refreshRecovery = [recovery] { recovery->refresh(); };
    // One signal for each condition storageRecoveryBinding() reads; a condition added there needs
    // its signal here, or the notice appears late.
    bind(&m_appModel,
         {&StudioAppModel::storageRecoveryMessageChanged, &StudioAppModel::isLoadingChanged,
          &StudioAppModel::storageIsBlockedChanged},
         recovery, refreshRecovery);

    auto* decision = new ShellPresentation(
        this, [this] { return ShellPresentation::whileRaised(state().showsRecordingDecision); },
        [](QWidget* host) {
            const QString title = QStringLiteral("A take is still recording");
            auto* dialog = new QMessageBox(host);
            dialog->setObjectName(QStringLiteral("recording-decision"));
            dialog->setIcon(QMessageBox::Warning);
            // In the body as well, so the title shows whatever the window manager draws.
            dialog->setWindowTitle(title);
            dialog->setText(title);
            dialog->setInformativeText(QStringLiteral("Choose what should happen to the active recording before "
                                                      "returning to the project library."));
            // The object names are more than labels: the closing handler below tells the answers
            // apart by them.
            QPushButton* save = dialog->addButton(QStringLiteral("Stop, Save, and Return"), QMessageBox::AcceptRole);
            save->setObjectName(QStringLiteral("recording-decision-save"));
            QPushButton* discard = dialog->addButton(QStringLiteral("Discard Recording and Return"),
                                                     QMessageBox::DestructiveRole);
            discard->setObjectName(QStringLiteral("recording-decision-discard"));
            QPushButton* cancel = dialog->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
            cancel->setObjectName(QStringLiteral("recording-decision-cancel"));
            dialog->setDefaultButton(save);
            // Escape counts as Cancel, so dismissing the question leaves the take recording.
            dialog->setEscapeButton(cancel);
            return dialog;
        },
        [this](QDialog* dialog) {
            const QAbstractButton* clicked = static_cast<QMessageBox*>(dialog)->clickedButton();
            // The name is copied out before the flag falls, since lowering it refreshes this
            // presentation; nothing after that touches the dialog. With no button clicked the
            // choice is empty and neither action runs.
            const QString choice = clicked ? clicked->objectName() : QString();
            setShowsRecordingDecision(false);
            if (choice == u"recording-decision-save") stopSaveAndReturn();
            if (choice == u"recording-decision-discard") discardAndReturn();
        });
    connect(this, &AppShellView::stateChanged, decision, [decision] { decision->refresh(); });

    // State raised before these connections were made sent them no signal, so each presenter looks
    // once now.
    error->refresh();
    recovery->refresh();
    decision->refresh();
}

}  // namespace zoduze

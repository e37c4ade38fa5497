/*
 * Keeps one dialog in step with a state that is read as a key, and tells when a session turns into
 * a cloud one. `refresh` compares the current key with the shown one and leaves, replaces or
 * closes the dialog. When the dialog finishes by itself, `finished` lets the owner clear the state
 * and then refreshes again.
 */
#include "Views/Common/ShellPresentation.h"

#include "Models/AppModel/StudioAppModel.h"
#include "Views/Common/ViewBinding.h"

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>

namespace zoduze {

bool hasCloudSession(const StudioAppModel& appModel)
{
    return appModel.session() && !appModel.session()->isLocalDevelopment;
}

void endWhenCloudSessionBegins(QDialog* sheet, StudioAppModel& appModel, std::function<void()> end)
{
    // The model announces every assignment: only a change of the condition counts.
    auto wasCloud = std::make_shared<bool>(hasCloudSession(appModel));
    bind(&appModel, &StudioAppModel::sessionChanged, sheet, [&appModel, wasCloud, end = std::move(end)] {
        const bool isCloud = hasCloudSession(appModel);
        if (isCloud == *wasCloud) return;
        *wasCloud = isCloud;
        if (isCloud) end();
    });
}

ShellPresentation::ShellPresentation(QWidget* host, Key key, Make make, Dismissed dismissed, Options options)
    : QObject(host)
    , m_host(host)
    , m_key(std::move(key))
    , m_make(std::move(make))
    , m_dismissed(std::move(dismissed))
    , m_options(options)
{
}

ShellPresentation::~ShellPresentation()
{
    close();
}

void ShellPresentation::refresh()
{
    if (m_isDismissing) return;
    const std::optional<QString> key = m_key();
    if (m_dialog && key == m_shownKey) {
        m_askedToMakeWayFor.reset();
        return;
    }
    if (m_dialog && m_options.holdsWork && m_options.holdsWork(m_dialog)) {
        if (m_askedToMakeWayFor == key) return;
        m_askedToMakeWayFor = key;
        m_dialog->raise();
        m_dialog->activateWindow();
        m_dialog->close();
        return;
    }
    close();
    if (!key) return;
    m_shownKey = key;
    m_dialog = m_make(m_host);
    QDialog* dialog = m_dialog;
    if (!m_options.closable) dialog->installEventFilter(this);
    connect(dialog, &QDialog::finished, this, [this, dialog] { finished(dialog); });
    dialog->open();
}

void ShellPresentation::close()
{
    QDialog* dialog = m_dialog;
    // Cleared before the dialog is hidden, so that anything this sets off finds no dialog shown.
    m_dialog = nullptr;
    m_shownKey.reset();
    m_askedToMakeWayFor.reset();
    if (!dialog) return;
    // Closed by its state: nothing is left to clear.
    dialog->disconnect(this);
    dialog->removeEventFilter(this);
    dialog->hide();
    // Deleted later, as this may run inside one of the dialog's own signals.
    dialog->deleteLater();
}

void ShellPresentation::finished(QDialog* dialog)
{
    if (dialog != m_dialog) return;
    // Read before the shown key is reset. If "a" was shown and the state now says "b", `dismissed`
    // is skipped, so it cannot clear "b", and the refresh below opens it.
    const bool stateMovedOn = m_key() != m_shownKey;
    m_dialog = nullptr;
    m_shownKey.reset();
    m_askedToMakeWayFor.reset();
    dialog->disconnect(this);
    if (!stateMovedOn) {
        m_isDismissing = true;
        m_dismissed(dialog);
        m_isDismissing = false;
    }
    dialog->deleteLater();
    // State that still asks for the presentation shows it again.
    refresh();
}

bool ShellPresentation::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_dialog) {
        if (event->type() == QEvent::Close) {
            // Ignoring the event refuses the close, and returning true keeps it from the dialog's
            // own handler.
            event->ignore();
            return true;
        }
        // Otherwise QDialog would reject itself on Escape.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace zoduze

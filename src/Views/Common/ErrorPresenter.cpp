/*
 * Builds one-button alerts and keeps a window's error alert in step with the source of its
 * message. The presenter gives a ShellPresentation three callbacks: one reads the message, one
 * builds the alert from it, and one passes the alert's text on once it is acknowledged. For a
 * workspace, a change of the model's message leads to refresh(), and acknowledging clears that
 * message only while it still equals the text shown.
 */
#include "Views/Common/ErrorPresenter.h"

#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/ShellPresentation.h"
#include "Views/Common/ViewBinding.h"

#include <QMessageBox>
#include <QPushButton>

namespace zoduze {

QMessageBox* makeAlert(QWidget* host, const QString& objectName, const QString& title, const QString& message)
{
    auto* alert = new QMessageBox(host);
    alert->setObjectName(objectName);
    alert->setWindowTitle(title);
    alert->setTextFormat(Qt::PlainText);
    alert->setText(message);
    QPushButton* ok = alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    ok->setObjectName(objectName + QStringLiteral("-ok"));
    alert->setDefaultButton(ok);
    // Escape and closing the box count as pressing OK.
    alert->setEscapeButton(ok);
    return alert;
}

ErrorPresenter::ErrorPresenter(QWidget* host, Message message, Acknowledge acknowledge)
    : QObject(host)
{
    // Keyed by its text: a new text is a new alert.
    m_presentation = new ShellPresentation(
        host, message,
        [message](QWidget* alertHost) {
            return makeAlert(alertHost, QStringLiteral("error-alert"), QStringLiteral("Zazadu Vodoro"),
                             message().value_or(QString()));
        },
        [acknowledge = std::move(acknowledge)](QDialog* alert) {
            // The cast holds because the builder above makes the alert with makeAlert().
            acknowledge(static_cast<QMessageBox*>(alert)->text());
        });
    // The presentation goes when the presenter does, even if the host lives on.
    connect(this, &QObject::destroyed, m_presentation, &QObject::deleteLater);
}

ErrorPresenter* ErrorPresenter::forWorkspace(QWidget* host, SongWorkspaceModel& model)
{
    // Both callbacks hold the model by reference, so it must outlive the presenter.
    auto* presenter = new ErrorPresenter(
        host, [&model] { return model.errorMessage(); },
        [&model](const QString& shown) {
            // Another window of the song may have shown and cleared it already.
            if (model.errorMessage() == shown) model.setErrorMessage(std::nullopt);
        });
    bind(&model, &SongWorkspaceModel::errorMessageChanged, presenter, [presenter] { presenter->refresh(); });
    return presenter;
}

void ErrorPresenter::refresh()
{
    m_presentation->refresh();
}

}  // namespace zoduze

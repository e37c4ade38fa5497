#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QMessageBox;
class QWidget;

namespace zoduze {

class ShellPresentation;
class SongWorkspaceModel;

// An alert titled `title` over `host`, its message shown as written (never as markup), with the one button
// "OK", named "<objectName>-ok".
QMessageBox* makeAlert(QWidget* host, const QString& objectName, const QString& title, const QString& message);

// The error alert of a window root ("error-alert"): while `message` gives a text, that text shows in an alert
// over the window, a new text in a new alert; "OK" hands the shown text to `acknowledge`, which clears what it
// came from. The owner calls refresh() whenever a source of the message changes.
class ErrorPresenter final : public QObject {
    Q_OBJECT
public:
    using Message = std::function<std::optional<QString>()>;
    using Acknowledge = std::function<void(const QString& shown)>;

    ErrorPresenter(QWidget* host, Message message, Acknowledge acknowledge);

    // The error alert of a window showing one song: the song's workspace model's message, cleared by "OK".
    static ErrorPresenter* forWorkspace(QWidget* host, SongWorkspaceModel& model);

    void refresh();
    ShellPresentation& presentation() const { return *m_presentation; }

private:
    ShellPresentation* m_presentation;
};

}  // namespace zoduze

#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace zoduze {

class StudioAppModel;

// Whether a cloud account is signed in: a session that is not the local one.
bool hasCloudSession(const StudioAppModel& appModel);

// Calls `end` each time the application model's session turns into a cloud session while `sheet` lives. The
// session the sheet opened with does not count, nor a change that leaves or makes a local session.
void endWhenCloudSessionBegins(QDialog* sheet, StudioAppModel& appModel, std::function<void()> end);

// One modal presentation of a window (a sheet, an alert or a dialog), driven by state. While `key` gives a
// value, the dialog that `make` built for that value is open, window-modal over the host and opened with
// open(), so that no nested event loop runs; a different value closes it and opens a fresh one; no value closes
// it. When the person closes the dialog, `dismissed` gets it before it goes, to clear the state that presented
// it. A presentation that is not `closable` ignores Escape and its window's close button: only its state ends
// it. A dialog that `holdsWork` is never closed by its state alone: when the state moves on, the dialog comes
// forward and is asked to close as its own close button would (so it can ask the person first); once it has
// closed, the state as it then stands is shown, and `dismissed` is not called, as the state has moved on.
class ShellPresentation final : public QObject {
    Q_OBJECT
public:
    using Key = std::function<std::optional<QString>()>;
    using Make = std::function<QDialog*(QWidget* host)>;
    using Dismissed = std::function<void(QDialog* dialog)>;

    // The key of a presentation raised by a flag: one value while it is raised.
    static std::optional<QString> whileRaised(bool flag)
    {
        return flag ? std::optional<QString>(QString()) : std::nullopt;
    }

    struct Options {
        bool closable = true;
        std::function<bool(QDialog*)> holdsWork = {};
    };

    ShellPresentation(QWidget* host, Key key, Make make, Dismissed dismissed, Options options);
    ShellPresentation(QWidget* host, Key key, Make make, Dismissed dismissed)
        : ShellPresentation(host, std::move(key), std::move(make), std::move(dismissed), Options{})
    {
    }
    ~ShellPresentation() override;

    // Opens, replaces or closes the dialog to match the state. Call it on every change of that state.
    void refresh();
    QDialog* dialog() const { return m_dialog; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finished(QDialog* dialog);
    void close();

    QWidget* m_host;
    Key m_key;
    Make m_make;
    Dismissed m_dismissed;
    Options m_options;
    QPointer<QDialog> m_dialog;
    std::optional<QString> m_shownKey;
    // Set while `dismissed` clears state: that state may change in several steps, and only the last counts.
    bool m_isDismissing = false;
    // The state the shown dialog, holding work, was last asked to make way for; it is asked once per value.
    std::optional<std::optional<QString>> m_askedToMakeWayFor;
};

}  // namespace zoduze

#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <initializer_list>

class QAction;
class QKeyEvent;
class QWidget;

namespace zoduze {

// One window's commands: one action per row of the command table, which that window's menus and toolbar
// all show, so their title, shortcut and enabled state agree. Whatever in the window can carry out a command
// registers a handler for it; the action is enabled only while one of them can run, and a trigger runs the
// most recently registered one that can. A command no handler of this window takes stays disabled.
class CommandRegistry final : public QObject {
    Q_OBJECT
public:
    // The registry of the window `widget` is in, made with its actions on first use.
    static CommandRegistry& of(QWidget& widget);

    QWidget& window() const { return m_window; }
    QAction* action(const QString& id) const;
    QList<QAction*> actions() const { return m_actions; }

    // The handler goes with `owner`. Without `canRun` it can always run.
    void handle(const QString& id, QObject* owner, std::function<void()> run, std::function<bool()> canRun = {});
    bool canRun(const QString& id) const;
    // Whether any handler of this window takes `id`, whether or not it can run now.
    bool isHandled(const QString& id) const;
    // Asks every can-run test again; a handler calls it when what its test reads has changed. A test that would
    // ask another program (Paste asks the window system's clipboard, which waits for its owner) takes its answer
    // as possible here: such a question is put only where the items are about to show or be pressed.
    void refresh();
    // As `refresh`, with the questions to other programs put: a menu calls it as it opens.
    void refreshShowing();
    // Whether a can-run test may ask another program now (only during `refreshShowing` and a chord's check).
    bool asksOtherPrograms() const { return m_asksOtherPrograms; }
    // Asks only the tests of `ids`: for a change that can move no other command, such as a typed key.
    void refreshOnly(std::initializer_list<QString> ids);
    // Runs the command as its action would; false when no handler could.
    bool run(const QString& id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CommandRegistry(QWidget& window);

    struct Handler {
        QPointer<QObject> owner;
        std::function<void()> run;
        std::function<bool()> canRun;
    };
    const Handler* runnable(const QString& id) const;
    void refreshAction(const QString& id, QAction* action);
    // Brings the actions a key could fire up to date before the window's shortcuts are matched against it.
    void refreshForShortcut(const QKeyEvent& key);

    QWidget& m_window;
    QList<QAction*> m_actions;
    QHash<QString, QAction*> m_byID;
    QHash<QString, QList<Handler>> m_handlers;
    // The commands that have a shortcut, with the key of its last chord.
    struct Shortcut {
        QString id;
        QAction* action;
        int key;
    };
    QList<Shortcut> m_shortcuts;
    bool m_asksOtherPrograms = false;
};

}  // namespace zoduze

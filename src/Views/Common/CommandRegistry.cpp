#include "Views/Common/CommandRegistry.h"

#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "Views/Common/StudioCommandTable.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <utility>

namespace zoduze {

CommandRegistry& CommandRegistry::of(QWidget& widget)
{
    QWidget* window = widget.window();
    if (auto* existing = window->findChild<CommandRegistry*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
    return *new CommandRegistry(*window);
}

CommandRegistry::CommandRegistry(QWidget& window)
    : QObject(&window)
    , m_window(window)
{
    setObjectName(QStringLiteral("command-registry"));
    for (const StudioCommand& command : StudioCommandTable::all()) {
        auto* action = new QAction(command.title, this);
        action->setObjectName(QStringLiteral("command-") + command.id);
        action->setShortcut(command.shortcut);
        action->setIconText(StudioCommandTable::buttonText(command));
        action->setToolTip(StudioCommandTable::toolTip(command));
        if (!command.symbol.isEmpty())
            action->setIcon(StudioSymbols::icon(command.symbol, StudioPalette::manuscriptIvory()));
        // Menus show their items' own words, not the toolbar's symbols.
        action->setIconVisibleInMenu(false);
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, [this, id = command.id] { run(id); });
        m_actions.append(action);
        m_byID.insert(command.id, action);
        if (!command.shortcut.isEmpty())
            m_shortcuts.append(Shortcut{command.id, action, command.shortcut[command.shortcut.count() - 1].key()});
    }
    // On the window itself, so that the keys work whether or not a menu bar shows the actions.
    m_window.addActions(m_actions);
    // An action's enabled state is asked again where it shows (a menu about to open, a toolbar's own signals)
    // and here, as a key that may fire it comes in; typing does not ask every command again.
    qApp->installEventFilter(this);
}

QAction* CommandRegistry::action(const QString& id) const
{
    QAction* action = m_byID.value(id);
    Q_ASSERT_X(action, "CommandRegistry::action", qPrintable(id));
    return action;
}

void CommandRegistry::handle(const QString& id, QObject* owner, std::function<void()> run, std::function<bool()> canRun)
{
    Q_ASSERT_X(m_byID.contains(id), "CommandRegistry::handle", qPrintable(id));
    m_handlers[id].append(Handler{owner, std::move(run), std::move(canRun)});
    // A widget announces its end before its guards let go of it: the handlers go by the owner's address.
    connect(owner, &QObject::destroyed, this, [this, id](QObject* gone) {
        QList<Handler>& handlers = m_handlers[id];
        handlers.removeIf(
            [gone](const Handler& handler) { return handler.owner.isNull() || handler.owner.data() == gone; });
        if (QAction* action = m_byID.value(id)) action->setEnabled(runnable(id) != nullptr);
    });
    refresh();
}

const CommandRegistry::Handler* CommandRegistry::runnable(const QString& id) const
{
    const auto found = m_handlers.constFind(id);
    if (found == m_handlers.cend()) return nullptr;
    for (auto handler = found->crbegin(); handler != found->crend(); ++handler) {
        if (handler->owner && (!handler->canRun || handler->canRun())) return &*handler;
    }
    return nullptr;
}

bool CommandRegistry::canRun(const QString& id) const
{
    return runnable(id) != nullptr;
}

bool CommandRegistry::isHandled(const QString& id) const
{
    const auto found = m_handlers.constFind(id);
    if (found == m_handlers.cend()) return false;
    return std::any_of(found->cbegin(), found->cend(), [](const Handler& handler) { return !handler.owner.isNull(); });
}

void CommandRegistry::refresh()
{
    for (auto action = m_byID.cbegin(); action != m_byID.cend(); ++action) refreshAction(action.key(), action.value());
}

void CommandRegistry::refreshShowing()
{
    const bool asked = std::exchange(m_asksOtherPrograms, true);
    refresh();
    m_asksOtherPrograms = asked;
}

void CommandRegistry::refreshOnly(std::initializer_list<QString> ids)
{
    for (const QString& id : ids) refreshAction(id, action(id));
}

void CommandRegistry::refreshAction(const QString& id, QAction* action)
{
    action->setEnabled(runnable(id) != nullptr);
}

bool CommandRegistry::eventFilter(QObject* watched, QEvent* event)
{
    // The window's shortcut map is asked right after the focused widget has seen this event.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == &m_window)
        refreshForShortcut(*static_cast<QKeyEvent*>(event));
    return false;
}

void CommandRegistry::refreshForShortcut(const QKeyEvent& key)
{
    // A chord with Ctrl, Alt or Meta may fire any command (Shift changes the key a layout reports); a plain key
    // only the commands bound to that very key, which typed letters and editing keys almost never are.
    const bool chord = key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // A chord may be the one that pastes: its answer is the real one.
    const bool asked = std::exchange(m_asksOtherPrograms, chord);
    for (const Shortcut& shortcut : std::as_const(m_shortcuts)) {
        if (chord || shortcut.key == key.key()) refreshAction(shortcut.id, shortcut.action);
    }
    m_asksOtherPrograms = asked;
}

bool CommandRegistry::run(const QString& id)
{
    const Handler* handler = runnable(id);
    if (!handler) {
        // What the test read has changed since the action was last enabled.
        refresh();
        return false;
    }
    // A copy: the handler may register or drop handlers, which moves the list.
    const std::function<void()> runHandler = handler->run;
    runHandler();
    return true;
}

}  // namespace zoduze

/*
 * Makes the list of commands once and answers lookups and button wording from it. makeTable lays
 * down the fixed rows, appends one per workspace mode, and last rewrites two tooltips that quote
 * their own shortcut. all() keeps the result for the rest of the run, and command() reaches a row
 * through an index from id to position that is itself built from all(). Nothing changes the list
 * once it is made, so references to its rows stay good.
 */
#include "Views/Common/StudioCommandTable.h"

#include "Models/Workspace/WorkspaceMode.h"

#include <QHash>

namespace zoduze {

// makeTable gives the mode rows their ids through this too, from WorkspaceModeTexts::id, so a
// lookup finds a mode only with that same id.
QString CommandID::mode(const QString& rawMode)
{
    return QStringLiteral("mode-") + rawMode;
}

namespace StudioCommandTable {

namespace {

QList<StudioCommand> makeTable()
{
    // Titles and tooltips are read as UTF-8 because of characters such as "…", whose three bytes
    // fromLatin1 would turn into three letters. An empty shortcut text gives an empty key
    // sequence, which toolTip tests for.
    const auto row = [](const QString& id, const char* title, const char* shortcut, const char* symbol = "",
                        const char* toolTip = "") {
        return StudioCommand{id, QString::fromUtf8(title), QKeySequence(QString::fromLatin1(shortcut)),
                             QString::fromLatin1(symbol), QString::fromUtf8(toolTip)};
    };
    QList<StudioCommand> table{
        row(CommandID::newSong, "New Song", "Ctrl+N", "plus", "Create a new song"),
        row(CommandID::quickCapture, "Quick Capture…", "Ctrl+Shift+R", "waveform.badge.plus"),
        row(CommandID::openProject, "Open Project…", "Ctrl+O", "folder", "Open a Zoduze project"),
        // The library's selected song, or the song the window shows, in a window of its own.
        row(CommandID::openInNewWindow, "Open in New Window", "Ctrl+Shift+N"),
        row(CommandID::importSong, "Import Song…", "Ctrl+Shift+O", "square.and.arrow.down",
            "Import a song into a new Zoduze project"),
        row(CommandID::importCaptureIdea, "Import Capture Idea…", ""),
        row(CommandID::importArchive, "Import Archive…", ""),
        row(CommandID::closeWindow, "Close Window", "Ctrl+W"),
        row(CommandID::quit, "Quit", "Ctrl+Q"),
        row(CommandID::undo, "Undo", "Ctrl+Z"),
        row(CommandID::redo, "Redo", "Ctrl+Shift+Z"),
        row(CommandID::cut, "Cut", "Ctrl+X"),
        row(CommandID::copy, "Copy", "Ctrl+C"),
        row(CommandID::paste, "Paste", "Ctrl+V"),
        row(CommandID::selectAll, "Select All", "Ctrl+A"),
        row(CommandID::findInSong, "Find in Song…", "Ctrl+F", "magnifyingglass", ""),
        row(CommandID::settings, "Settings…", "Ctrl+,"),
        row(CommandID::toggleFocus, "Toggle Focus Mode", "Ctrl+Shift+F", "rectangle.center.inset.filled"),
        row(CommandID::backToLibrary, "Back to Library", "Ctrl+[", "chevron.left"),
        // The desktops' window managers take Ctrl+Alt and Alt+Shift with the arrows (switching and sending to
        // workspaces) and Ctrl+Alt+D (show the desktop) before a program sees them.
        row(CommandID::moveSectionEarlier, "Move Section Earlier", "Ctrl+Shift+Up"),
        row(CommandID::moveSectionLater, "Move Section Later", "Ctrl+Shift+Down"),
        row(CommandID::duplicateSection, "Duplicate Section", "Ctrl+Shift+D"),
        row(CommandID::preserveLineAlternate, "Preserve Focused Line as Alternate", "Ctrl+Alt+A"),
        row(CommandID::professionalSession, "Professional Session…", ""),
        row(CommandID::projectLibrary, "Project Library", "Ctrl+Shift+L"),
        row(CommandID::betaFeedback, "Send Beta Feedback…", ""),
    };
    // The cast needs the enumerators to run from 0 without gaps, in the order of the names.
    // Position 0 gets Ctrl+1 and position 5 Ctrl+6; past position 8 the number would no longer be
    // a single key.
    for (std::size_t position = 0; position < EnumTexts<WorkspaceMode>::names.size(); ++position) {
        const auto mode = static_cast<WorkspaceMode>(position);
        table.append(StudioCommand{CommandID::mode(WorkspaceModeTexts::id(mode)),
                                   WorkspaceModeTexts::title(mode),
                                   QKeySequence(QStringLiteral("Ctrl+%1").arg(position + 1)),
                                   WorkspaceModeTexts::symbol(mode),
                                   {}});
    }
    // The toolbar's longer tooltips that still name the key.
    for (StudioCommand& command : table) {
        // Done after the rows exist because the text quotes the row's shortcut: a key changed in
        // the table above changes here with it.
        if (command.id == CommandID::findInSong)
            command.toolTip = QStringLiteral("Find lyrics, chords, or sections (%1)")
                                  .arg(command.shortcut.toString(QKeySequence::NativeText));
        if (command.id == CommandID::backToLibrary)
            command.toolTip =
                QStringLiteral("Back to project library (%1)").arg(command.shortcut.toString(QKeySequence::NativeText));
    }
    return table;
}

}  // namespace

const QList<StudioCommand>& all()
{
    // makeTable must not call all() or command(): entering this initialiser again while it runs is
    // undefined.
    static const QList<StudioCommand> table = makeTable();
    return table;
}

const StudioCommand& command(const QString& id)
{
    // Should two rows share an id, the later one wins here, as insert replaces the earlier
    // position.
    static const QHash<QString, qsizetype> rows = [] {
        QHash<QString, qsizetype> result;
        for (qsizetype index = 0; index < all().size(); ++index) result.insert(all().at(index).id, index);
        return result;
    }();
    const auto found = rows.constFind(id);
    // The assertion is compiled out of release builds; there an unknown id gets row 0, "New Song",
    // so that the reference still names a row.
    Q_ASSERT_X(found != rows.cend(), "StudioCommandTable::command", qPrintable(id));
    return all().at(found != rows.cend() ? *found : 0);
}

QString buttonText(const StudioCommand& command)
{
    QString text = command.title;
    // The ellipsis is one character, so "Open Project…" becomes "Open Project"; three typed dots
    // would stay.
    if (text.endsWith(QChar(0x2026))) text.chop(1);
    return text;
}

QString toolTip(const StudioCommand& command)
{
    // "New Song" shows its own sentence, "Undo" its title with the key in brackets, and "Import
    // Archive…", which has neither, just "Import Archive".
    if (!command.toolTip.isEmpty()) return command.toolTip;
    const QString text = buttonText(command);
    if (command.shortcut.isEmpty()) return text;
    return QStringLiteral("%1 (%2)").arg(text, command.shortcut.toString(QKeySequence::NativeText));
}

}  // namespace StudioCommandTable

}  // namespace zoduze

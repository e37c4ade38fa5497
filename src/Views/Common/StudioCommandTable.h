#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

namespace zoduze {

// The program's commands: the one place each is described. Every window's registry makes one action per
// row, and its menus and its toolbar show that same action.
struct StudioCommand {
    // Also the action's object name after "command-".
    QString id;
    // As the menu shows it.
    QString title;
    QKeySequence shortcut;
    // The design-system symbol a toolbar button shows; empty for commands that only sit in a menu.
    QString symbol;
    // A toolbar button's tooltip, when it says more than the title and its shortcut.
    QString toolTip;
};

namespace CommandID {
inline constexpr auto newSong = "new-song";
inline constexpr auto quickCapture = "quick-capture";
inline constexpr auto openProject = "open-project";
inline constexpr auto importSong = "import-song";
inline constexpr auto importCaptureIdea = "import-capture-idea";
inline constexpr auto importArchive = "import-archive";
inline constexpr auto closeWindow = "close-window";
inline constexpr auto quit = "quit";
inline constexpr auto undo = "undo";
inline constexpr auto redo = "redo";
inline constexpr auto cut = "cut";
inline constexpr auto copy = "copy";
inline constexpr auto paste = "paste";
inline constexpr auto selectAll = "select-all";
inline constexpr auto findInSong = "find-in-song";
inline constexpr auto settings = "settings";
inline constexpr auto toggleFocus = "toggle-focus";
inline constexpr auto backToLibrary = "back-to-library";
inline constexpr auto moveSectionEarlier = "move-section-earlier";
inline constexpr auto moveSectionLater = "move-section-later";
inline constexpr auto duplicateSection = "duplicate-section";
inline constexpr auto preserveLineAlternate = "preserve-line-alternate";
inline constexpr auto professionalSession = "professional-session";
inline constexpr auto projectLibrary = "project-library";
inline constexpr auto betaFeedback = "beta-feedback";
// The six workspace modes, "mode-" and the mode's raw value.
QString mode(const QString& rawMode);
}  // namespace CommandID

namespace StudioCommandTable {
const QList<StudioCommand>& all();
// The row of `id`; an unknown id is a programming error.
const StudioCommand& command(const QString& id);
// The title a toolbar button shows: the menu's title without its closing ellipsis.
QString buttonText(const StudioCommand& command);
// The toolbar tooltip: the row's own, else the button text with the shortcut as this desktop writes it.
QString toolTip(const StudioCommand& command);
}  // namespace StudioCommandTable

}  // namespace zoduze

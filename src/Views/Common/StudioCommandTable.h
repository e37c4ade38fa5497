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

// A command's id: the one type every registry, menu, toolbar and table of ids takes.
namespace CommandID {
inline const QString newSong = QStringLiteral("new-song");
inline const QString quickCapture = QStringLiteral("quick-capture");
inline const QString openProject = QStringLiteral("open-project");
inline const QString openInNewWindow = QStringLiteral("open-in-new-window");
inline const QString importSong = QStringLiteral("import-song");
inline const QString importCaptureIdea = QStringLiteral("import-capture-idea");
inline const QString importArchive = QStringLiteral("import-archive");
inline const QString closeWindow = QStringLiteral("close-window");
inline const QString quit = QStringLiteral("quit");
inline const QString undo = QStringLiteral("undo");
inline const QString redo = QStringLiteral("redo");
inline const QString cut = QStringLiteral("cut");
inline const QString copy = QStringLiteral("copy");
inline const QString paste = QStringLiteral("paste");
inline const QString selectAll = QStringLiteral("select-all");
inline const QString findInSong = QStringLiteral("find-in-song");
inline const QString settings = QStringLiteral("settings");
inline const QString toggleFocus = QStringLiteral("toggle-focus");
inline const QString backToLibrary = QStringLiteral("back-to-library");
inline const QString moveSectionEarlier = QStringLiteral("move-section-earlier");
inline const QString moveSectionLater = QStringLiteral("move-section-later");
inline const QString duplicateSection = QStringLiteral("duplicate-section");
inline const QString preserveLineAlternate = QStringLiteral("preserve-line-alternate");
inline const QString professionalSession = QStringLiteral("professional-session");
inline const QString projectLibrary = QStringLiteral("project-library");
inline const QString betaFeedback = QStringLiteral("beta-feedback");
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

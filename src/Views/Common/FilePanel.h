#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace zoduze {

// What a save panel shows: where a new file or package goes.
struct SavePanelRequest {
    QString title;
    QString acceptLabel;
    // Qt name filters ("Zoduze Project (*.vtr)"); the first is selected.
    QStringList nameFilters;
    // Added to a typed name that lacks it, without its full stop ("vtr").
    QString defaultSuffix;
    QString proposedName;
    bool allowsCreatingFolders = true;
    // Where the panel starts; see `panelFolder`.
    QString folder = {};
};

// What an open panel shows: which files or package directories the user may choose.
struct OpenPanelRequest {
    enum class Kind { files, directories, filesOrDirectories };

    QString title;
    QString acceptLabel;
    Kind kind = Kind::files;
    bool allowsMultiple = false;
    QStringList nameFilters;
    // Whether a chosen path may be taken; a choice with a path it refuses keeps the panel open.
    std::function<bool(const QString& path)> accepts;
    // Where the panel starts; see `panelFolder`.
    QString folder = {};
};

// Where a panel for one action (opening a project, importing a song, saving a new project) starts: the folder
// of the last choice made for that action while the program runs, else the user's documents folder (their
// home folder when there is none). Never the program's working directory, which the user did not choose.
QString panelFolder(const QString& action);
// Makes the folder that holds `chosenPath` (a file, or a package folder) where the next panel for `action`
// starts.
void rememberPanelChoice(const QString& action, const QString& chosenPath);

// The program's file panels. Views and the shell ask through this interface so that tests can answer in
// place of the user; the program's panels are Qt's own dialogs.
class FilePanel {
public:
    virtual ~FilePanel() = default;

    // Modal: returns when the user closes the panel, with the confirmed path or nothing.
    virtual std::optional<QString> save(QWidget* parent, const SavePanelRequest& request) = 0;
    // Modal: the chosen paths, each one taken by the request; nothing when the user cancels.
    virtual std::optional<QStringList> open(QWidget* parent, const OpenPanelRequest& request) = 0;
    // Modal: a yes-or-no question about a choice just made in a panel, such as replacing a package that is
    // already there. True only for "Yes"; "No" is the default button.
    virtual bool confirm(QWidget* parent, const QString& question);

    // The panels in use: Qt's dialogs unless a test has set its own.
    static FilePanel& shared();
    // Makes `panel` the one in use until it is reset with nullptr; the caller keeps ownership.
    static void setShared(FilePanel* panel);
};

}  // namespace zoduze

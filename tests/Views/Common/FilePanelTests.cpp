/*
 * Checks which folder a file panel starts in for each action, and that the program's own open and
 * save panels show the title, filters and folder of their request. A helper opens each panel for
 * real, reads the dialog from a timer while the panel waits for an answer, then cancels it. The
 * test builds its state in order: first no documents folder, then that folder, then remembered
 * choices, which the first open request reads back through panelFolder.
 */
#include "Views/Common/FilePanel.h"
#include "common/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

// What the program's own panel shows once it is up; the panel is then cancelled.
struct ShownPanel {
    QString title;
    QString folder;
    QStringList nameFilters;
};

// `open` is expected to block in a modal panel, so the timer is queued before it and fires inside
// the panel's event loop. Rejecting the dialog there is what lets `open` return. If the modal
// widget is no QFileDialog, every field stays empty and the comparisons fail.
ShownPanel shownBy(const std::function<void()>& open)
{
    ShownPanel shown;
    QTimer::singleShot(0, [&shown] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        shown = {dialog->windowTitle(), dialog->directory().absolutePath(), dialog->nameFilters()};
        dialog->reject();
    });
    open();
    return shown;
}

TEST(FilePanel, APanelStartsWhereItsActionWasLastUsedElseInTheDocumentsFolder)
{
    TestHome home;
    QTemporaryDir workingDirectory;
    // The working directory belongs to the whole process, so it is kept here and put back at the
    // end.
    const QString startedIn = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(workingDirectory.path()));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);

    // Without a documents folder the home folder stands in; never the working directory.
    EXPECT_EQ(panelFolder(QStringLiteral("Import Song")), QDir::homePath());
    // Only this mkpath lies between the two expectations, so the answer must depend on the folder
    // existing at the time of the call.
    ASSERT_TRUE(QDir().mkpath(documents));
    EXPECT_EQ(panelFolder(QStringLiteral("Import Song")), documents);

    const QString chosenFolder = home.filePath(QStringLiteral("Songs/Drafts"));
    ASSERT_TRUE(QDir().mkpath(chosenFolder + QStringLiteral("/Harbour.vtr")));
    rememberPanelChoice(QStringLiteral("Import Song"), chosenFolder + QStringLiteral("/lyrics.txt"));
    // The trailing slash matters: cutting at the last slash would give Songs/Drafts/Harbour.vtr,
    // the package itself, where Songs/Drafts is expected.
    rememberPanelChoice(QStringLiteral("Open Project"), chosenFolder + QStringLiteral("/Harbour.vtr/"));
    EXPECT_EQ(panelFolder(QStringLiteral("Import Song")), chosenFolder);
    EXPECT_EQ(panelFolder(QStringLiteral("Open Project")), chosenFolder) << "a package's folder, not the package";
    EXPECT_EQ(panelFolder(QStringLiteral("Import Archive")), documents) << "each action keeps its own";

    // The program's panels show the request's title, filters and folder.
    OpenPanelRequest open;
    open.title = QStringLiteral("Import Song");
    open.kind = OpenPanelRequest::Kind::filesOrDirectories;
    open.nameFilters = {QStringLiteral("Songs (*.txt *.TXT)"), QStringLiteral("All Files (*)")};
    // The title is also the key the choice was remembered under, so this gives Songs/Drafts and
    // not the documents folder.
    open.folder = panelFolder(open.title);
    const ShownPanel opened = shownBy([&] { FilePanel::shared().open(nullptr, open); });
    EXPECT_EQ(opened.title, open.title);
    EXPECT_EQ(opened.folder, chosenFolder);
    EXPECT_EQ(opened.nameFilters, open.nameFilters);

    OpenPanelRequest directories;
    directories.title = QStringLiteral("Open Project");
    directories.kind = OpenPanelRequest::Kind::directories;
    directories.folder = documents;
    const ShownPanel openedFolders = shownBy([&] { FilePanel::shared().open(nullptr, directories); });
    EXPECT_EQ(openedFolders.title, directories.title) << "not Qt's own \"Find Directory\"";
    EXPECT_EQ(openedFolders.folder, documents);

    SavePanelRequest save;
    save.title = QStringLiteral("Save Zoduze Project");
    save.nameFilters = {QStringLiteral("Zoduze Project (*.vtr)")};
    save.defaultSuffix = QStringLiteral("vtr");
    save.proposedName = QStringLiteral("Harbour.vtr");
    save.folder = documents;
    const ShownPanel saved = shownBy([&] { FilePanel::shared().save(nullptr, save); });
    EXPECT_EQ(saved.title, save.title);
    EXPECT_EQ(saved.folder, documents);

    QDir::setCurrent(startedIn);
}

}  // namespace
}  // namespace zoduze::testing

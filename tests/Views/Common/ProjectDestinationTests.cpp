/*
 * Checks how a project's file name is made from its title, how the destination is asked for, and
 * how the real save and open dialogs treat project packages, which are folders ending in .vtr. The
 * destination tests use a scripted panel that supplies answers and records requests and questions,
 * so no dialog is needed. The dialog tests do the reverse: they queue steps on a timer, then call
 * the shared panel, which blocks until those steps accept the dialog or the helper cancels it.
 */
#include "DesignSystem/StudioAppearance.h"
#include "Domain/Coding/Text.h"
#include "Domain/Song/SongTitle.h"
#include "Views/Common/FilePanel.h"
#include "Views/Common/ProjectDestination.h"
#include "common/DarkAppearance.h"
#include "common/Screenshot.h"
#include "common/ScriptedFilePanel.h"
#include "common/TestHome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace zoduze::testing {
namespace {

QString repeated(const QString& piece, int count)
{
    QString text;
    for (int index = 0; index < count; ++index) text += piece;
    return text;
}

// A project is named after its title by the rule that names every file and folder from a title.
TEST(SafeProjectName, NamesATitleAsEveryPlaceNamesIt)
{
    // The titles cover separators, an invisible direction mark before a leading dot, a tab, and
    // sheer length. U+66F2 takes 3 bytes in UTF-8, so 120 of them make 360 bytes and must be cut:
    // with 4 bytes for ".vtr", at most 83 whole characters (249 bytes) fit into 255.
    for (const QString& title : {QStringLiteral("Night/Day: Live"), QStringLiteral("\u202E .38 Special"),
                                 QStringLiteral("Verse\tTwo"), repeated(QStringLiteral(u"\u66F2"), 120)}) {
        SCOPED_TRACE(title.toStdString());
        const QString name = safeProjectName(title);
        EXPECT_EQ(name, SongTitle::fileName(title, QString()));
        EXPECT_LE((name + QStringLiteral(".vtr")).toUtf8().size(), 255);
    }
    // The slash and the colon each become a hyphen, and the space after the colon stays.
    EXPECT_EQ(safeProjectName(QStringLiteral("Night/Day: Live")), QStringLiteral("Night-Day- Live"));
    // U+3164 is a letter by its Unicode category but looks blank, so a name made of it would seem
    // empty; the fallback name is expected, as for plain white space below.
    EXPECT_EQ(safeProjectName(QStringLiteral(". \u3164")), QStringLiteral("Untitled Song"));
    EXPECT_EQ(safeProjectName(QStringLiteral(" \n\t\u2028 ")), QStringLiteral("Untitled Song"));
}

// chooseProjectDestination is handed no panel; the fixture's `panel` answers it and keeps what it
// was asked.
class ProjectDestinationTest : public ::testing::Test {
protected:
    TestHome home;
    ScriptedFilePanel panel;
};

TEST_F(ProjectDestinationTest, ProposesTheSafeNameInTheProjectPanelAndGivesTheConfirmedPath)
{
    // The chosen name differs from the proposed one, so the result can only match if it comes from
    // the panel's answer.
    const QString chosen = home.filePath(QStringLiteral("Renamed.vtr"));
    panel.saveTo(chosen);

    EXPECT_EQ(chooseProjectDestination(nullptr, QStringLiteral("Night/Day: Live")), chosen);

    ASSERT_EQ(panel.saveRequests.size(), 1);
    const SavePanelRequest& request = panel.saveRequests.constFirst();
    EXPECT_EQ(request.title, u"Save Zoduze Project");
    EXPECT_EQ(request.acceptLabel, u"Create Project");
    EXPECT_EQ(request.nameFilters, QStringList{QStringLiteral("Zoduze Project (*.vtr)")});
    EXPECT_EQ(request.defaultSuffix, u"vtr");
    EXPECT_EQ(request.proposedName, u"Night-Day- Live.vtr");
    EXPECT_TRUE(request.allowsCreatingFolders);
    EXPECT_TRUE(panel.questions.isEmpty()) << "nothing is there to replace";
}

TEST_F(ProjectDestinationTest, GivesNothingUnlessAPathIsConfirmedAndAnExistingPackageIsReplacedOnlyOnYes)
{
    panel.answerSave = {};
    EXPECT_EQ(chooseProjectDestination(nullptr, QStringLiteral("Song")), std::nullopt) << "cancelled";
    // A confirmed answer can still carry no path; it must end as nullopt too, so a caller has one
    // case to test for.
    panel.saveTo(QString());
    EXPECT_EQ(chooseProjectDestination(nullptr, QStringLiteral("Song")), std::nullopt) << "no path";

    const QString existing = home.filePath(QStringLiteral("Harbour.vtr"));
    // The package is made as a directory, so the check for something to replace must notice
    // folders as well as files.
    ASSERT_TRUE(QDir().mkpath(existing));
    panel.saveTo(existing);
    // `confirms` has not been set to true yet, so the question about replacing counts as declined
    // and the path is withheld.
    EXPECT_EQ(chooseProjectDestination(nullptr, QStringLiteral("Harbour")), std::nullopt);
    EXPECT_EQ(panel.questions, QStringList{QStringLiteral("Replace \u201CHarbour.vtr\u201D?")});
    panel.confirms = true;
    EXPECT_EQ(chooseProjectDestination(nullptr, QStringLiteral("Harbour")), existing);
}

// Qt's own dialogs, driven as a person would once they show.
class DialogFilePanelTest : public testing::DarkAppearanceTest {
protected:
    // Runs `steps` on the modal dialog once it shows, then cancels it if it is still open.
    static void whenShown(std::function<void(QFileDialog&)> steps)
    {
        // The timer has no parent and repeats every 5 ms until a file dialog is up, then deletes
        // itself. `steps` is captured by copy because whenShown returns before the dialog exists.
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [poll, steps] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            // Deletion is deferred because the timer is still emitting the signal that runs this
            // lambda, and the lambda holds `steps`.
            poll->deleteLater();
            steps(*dialog);
            // An accepted dialog is hidden by now. One still open would keep the blocked save or
            // open call waiting, also when a failed ASSERT has left `steps` early.
            if (dialog->isVisible()) dialog->reject();
        });
        poll->start(5);
    }

    // `folder` is initialised from home.path(), so `home` has to be declared before it.
    TestHome home;
    QDir folder{home.path()};
};

TEST_F(DialogFilePanelTest, TheSavePanelTakesAPackageAsAFileAndAddsTheSuffix)
{
    // Both entries are directories; only the .vtr ending tells the package, which is saved over,
    // from the folder, which is entered.
    ASSERT_TRUE(folder.mkpath(QStringLiteral("Harbour.vtr")));
    ASSERT_TRUE(folder.mkpath(QStringLiteral("Sets")));
    const SavePanelRequest request{.title = QStringLiteral("Save Zoduze Project"),
                                   .acceptLabel = QStringLiteral("Create Project"),
                                   .nameFilters = {QStringLiteral("Zoduze Project (*.vtr)")},
                                   .defaultSuffix = QStringLiteral("vtr"),
                                   .proposedName = QStringLiteral("Untitled Song.vtr")};
    struct Row {
        const char* typed;
        std::optional<QString> chosen;
    };
    // QFileDialog adds its default suffix only to a name without a dot. "Fresh" would get it that
    // way, but "Live.take2" would not, and must still become Live.take2.vtr. "Harbour.vtr" must
    // not get a second suffix.
    const Row rows[] = {
        {"Harbour.vtr", folder.filePath(QStringLiteral("Harbour.vtr"))},
        {"Fresh", folder.filePath(QStringLiteral("Fresh.vtr"))},
        {"Live.take2", folder.filePath(QStringLiteral("Live.take2.vtr"))},
        // An ordinary folder is entered; the panel stays open.
        {"Sets", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        bool stayedOpen = false;
        QString enteredFolder;
        whenShown([&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), request.title);
            EXPECT_EQ(dialog.labelText(QFileDialog::Accept), request.acceptLabel);
            // The steps below look up child widgets by name and type, which a native dialog would
            // not offer.
            EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
            dialog.setDirectory(folder);
            // Typed into the name field: selectFile leaves a focused field alone, so it would depend on
            // whether the window was active yet.
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromUtf8(row.typed));
            if (&row == &rows[0]) {
                // A package is named as what it is saved as, not as a folder to open.
                auto* buttons = dialog.findChild<QDialogButtonBox*>();
                ASSERT_NE(buttons, nullptr);
                // The button is found by its role, since its text is the thing under test.
                for (QAbstractButton* button : buttons->buttons()) {
                    if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
                        EXPECT_EQ(button->text(), request.acceptLabel);
                    }
                }
                saveScreenshot(&dialog, QStringLiteral("save-panel"));
            }
            // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the
            // file dialog's own handling still runs.
            static_cast<QDialog&>(dialog).accept();
            stayedOpen = dialog.isVisible();
            enteredFolder = dialog.directory().absolutePath();
        });
        EXPECT_EQ(FilePanel::shared().save(nullptr, request), row.chosen);
        // A cancelled panel also gives nullopt, so the result alone cannot show that "Sets" was
        // entered; the state noted before the cancel does.
        if (!row.chosen) {
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(enteredFolder, folder.filePath(QStringLiteral("Sets")));
        }
    }
}

TEST_F(DialogFilePanelTest, TheOpenPanelTakesPackageFoldersAndStaysOpenOnARefusedChoice)
{
    ASSERT_TRUE(folder.mkpath(QStringLiteral("Harbour.vtr")));
    // The file really exists, so its refusal cannot be put down to a missing file.
    QFile text(folder.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();
    const OpenPanelRequest request{
        .title = QStringLiteral("Open Project"),
        .acceptLabel = QStringLiteral("Open"),
        .kind = OpenPanelRequest::Kind::filesOrDirectories,
        .nameFilters = {QStringLiteral("Zoduze Project (*.vtr)")},
        .accepts = [](const QString& path) { return path.endsWith(QStringLiteral(".vtr")); },
    };

    bool stayedOpen = false;
    whenShown([&](QFileDialog& dialog) {
        dialog.setDirectory(folder);
        dialog.selectFile(QStringLiteral("notes.txt"));
        static_cast<QDialog&>(dialog).accept();
        // Noted between the two attempts, because the second accept closes the dialog.
        stayedOpen = dialog.isVisible();
        dialog.selectFile(QStringLiteral("Harbour.vtr"));
        static_cast<QDialog&>(dialog).accept();
    });
    EXPECT_EQ(FilePanel::shared().open(nullptr, request), QStringList{folder.filePath(QStringLiteral("Harbour.vtr"))});
    EXPECT_TRUE(stayedOpen) << "a refused file closed the panel";
}

}  // namespace
}  // namespace zoduze::testing

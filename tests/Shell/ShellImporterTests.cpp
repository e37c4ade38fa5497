/*
 * Checks the four importers of an AppShellView (project, song, idea and archive) by raising each
 * one's flag and answering its file panel from a script. A test first builds the shell, then
 * queues the panel's answer, then calls present, because present uses the shell and the answer
 * must be ready when the panel opens. The panel leaves its request in a shared list, which the
 * tests read for title, kind and filter. A lowered flag only means that the panel has closed;
 * opening, importing and staging finish later, so the tests wait again for the route, the error
 * message, the capture request or the archive session.
 */
#include "Audio/ArchiveIntakeStore.h"
#include "Domain/Coding/Text.h"
#include "Navigation/AppNavigationModel.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "Shell/AppShellView.h"
#include "common/MemoryNavigationStore.h"
#include "common/ScriptedFilePanel.h"
#include "common/StudioTestFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

// One importer: how a caller raises it and how the test sees it.
struct Importer {
    const char* name;
    // Setter and getter are held as member pointers, so one loop can drive all four importers
    // through the same steps.
    void (AppShellView::*raise)(bool);
    bool (AppShellView::*raised)() const;
};

const Importer projectImporter{"project", &AppShellView::setOpeningProject, &AppShellView::isOpeningProject};
const Importer songImporter{"song", &AppShellView::setImporting, &AppShellView::isImporting};
const Importer ideaImporter{"idea", &AppShellView::setImportingCaptureIdea, &AppShellView::isImportingCaptureIdea};
const Importer archiveImporter{"archive", &AppShellView::setSelectingArchive, &AppShellView::isSelectingArchive};

// Holds one shell with its model and scripted panels for each test. The shell is not built in the
// constructor, so a test can put files in place before the model loads.
class ShellImporterTest : public ::testing::Test {
protected:
    AppShellView& makeShell()
    {
        // Start-up ends before the shell exists, so the tests begin with a loaded library.
        fixture.loadedAppModel();
        shell = std::make_unique<AppShellView>(fixture.appModel(), std::make_shared<MemoryNavigationStore>());
        return *shell;
    }

    // Raises the importer's flag as a menu command would, and waits until its panel has closed.
    void present(const Importer& importer)
    {
        (shell.get()->*importer.raise)(true);
        // The flag must still be up when the setter returns, so the panel has to open later, from
        // the event loop. A panel run inside the setter would already have lowered it.
        ASSERT_TRUE((shell.get()->*importer.raised)());
        // A failed ASSERT here leaves only this helper; the calling test carries on with its next
        // line.
        ASSERT_TRUE(StudioTestFixture::waitFor([&] { return !(shell.get()->*importer.raised)(); }))
            << importer.name << " panel never closed";
    }

    // Makes a real directory, with its parents, since packages are directories and the panels tell
    // them from plain files. An existing directory is fine.
    QString folder(const QString& name) const
    {
        const QString path = fixture.home.filePath(QStringLiteral("Candidates/") + name);
        // EXPECT is used because an ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }
    QString file(const QString& name, const QByteArray& bytes) const
    {
        return StudioTestFixture::placeFile(fixture.home.filePath(QStringLiteral("Candidates/") + name), bytes);
    }

    // Members are destroyed from last to first, so the shell goes before the panels and before the
    // fixture whose model it was given.
    StudioTestFixture fixture;
    ScriptedFilePanel panels;
    std::unique_ptr<AppShellView> shell;
};

// Crosses every importer with every candidate path, so a kind taken by the wrong panel fails as
// surely as one that is refused by the right panel.
TEST_F(ShellImporterTest, EachPanelTakesItsKindsOfFile)
{
    makeShell();
    // A path with one column per importer, telling whether that panel must take it.
    struct Candidate {
        QString path;
        bool project, song, idea, archive;
    };
    // Name and nature both count: Song.vtr passes as a directory but not as a plain file, SONG.VTR
    // passes despite its case, and missing.txt, never created, is refused although lyrics.txt is
    // taken.
    const Candidate candidates[] = {
        {folder("Song.vtr"), true, false, false, false},
        {folder("SONG.VTR"), true, false, false, false},
        {folder("Legacy.zoduze"), true, false, false, false},
        {file("plain/Song.vtr", "plain words"), false, false, false, false},
        {folder("Idea.zoduzeidea"), false, false, true, false},
        {folder("Mix.zoduzesong"), false, true, false, false},
        {file("lyrics.txt", "first verse"), false, true, false, true},
        {file("demo.m4a", QByteArray(64, '\0')), false, false, false, true},
        {file("notes.md", "# Hook"), false, true, false, true},
        {file("chart.cho", "{title: Harbour}\n[C]Words"), false, true, false, true},
        {file("scan.pdf", "%PDF-1.4\n"), false, false, false, false},
        {fixture.home.filePath(QStringLiteral("Candidates/missing.txt")), false, false, false, false},
    };
    struct Row {
        Importer importer;
        const char* title;
        OpenPanelRequest::Kind kind;
        bool several;
        // Points at the Candidate column that belongs to this importer, so the inner loop reads
        // the expected answer as candidate.*row.accepted.
        bool Candidate::*accepted;
    };
    const Row rows[] = {
        {projectImporter, "Open Project", OpenPanelRequest::Kind::directories, false, &Candidate::project},
        {songImporter, "Import Song", OpenPanelRequest::Kind::filesOrDirectories, false, &Candidate::song},
        {ideaImporter, "Import Capture Idea", OpenPanelRequest::Kind::directories, false, &Candidate::idea},
        {archiveImporter, "Import Archive", OpenPanelRequest::Kind::files, true, &Candidate::archive},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.importer.name);
        present(row.importer);
        ASSERT_FALSE(panels.openRequests.isEmpty());
        // Taking the request out keeps the list empty between rows, which the last check of the
        // test relies on.
        const OpenPanelRequest request = panels.openRequests.takeLast();
        EXPECT_EQ(request.kind, row.kind);
        EXPECT_EQ(request.allowsMultiple, row.several);
        // Titled after its action, started away from the working directory, its first filter naming what it takes.
        EXPECT_EQ(request.title, QString::fromLatin1(row.title));
        EXPECT_EQ(request.folder, panelFolder(request.title));
        EXPECT_NE(request.folder, QDir::currentPath());
        ASSERT_FALSE(request.nameFilters.isEmpty());
        const QString filter = request.nameFilters.constFirst();
        // Cuts the patterns out of the brackets: "Name (*.a *.b)" gives "*.a *.b)" after the
        // bracket, loses its last character, and splits into "*.a" and "*.b".
        const QStringList patterns = filter.mid(filter.indexOf(u'(') + 1).chopped(1).split(u' ');
        ASSERT_TRUE(request.accepts);
        for (const Candidate& candidate : candidates) {
            EXPECT_EQ(request.accepts(candidate.path), candidate.*row.accepted) << candidate.path.toStdString();
            // The filter is checked in one direction only. A name pattern cannot tell a directory
            // from a file, so it may show plain/Song.vtr, which accepts then refuses. What must
            // not happen is that an acceptable file is hidden.
            if (candidate.*row.accepted) {
                EXPECT_TRUE(QDir::match(patterns, QFileInfo(candidate.path).fileName()))
                    << candidate.path.toStdString() << " is not shown by " << filter.toStdString();
            }
        }
    }
    EXPECT_TRUE(panels.openRequests.isEmpty()) << "one panel per raise";
}

// Runs each importer twice, once cancelled and once with a file that none of them takes, and
// compares everything an import could have touched.
TEST_F(ShellImporterTest, CancellingOrARefusedChoiceClearsTheFlagAndChangesNothingElse)
{
    makeShell();
    // Has the project suffix but is a plain file, so all four panels refuse it.
    const QString stray = file("plain/Song.vtr", "plain words");
    const AppRoute route = shell->navigation().route();
    for (const Importer& importer : {projectImporter, songImporter, ideaImporter, archiveImporter}) {
        SCOPED_TRACE(importer.name);
        for (const bool chooses : {false, true}) {
            // Drops the answer left by the previous pass; otherwise the cancelled pass of the next
            // importer would still choose the stray file.
            panels.answerOpen = {};
            if (chooses) panels.choose({stray});
            present(importer);
            EXPECT_EQ(shell->navigation().route(), route);
            EXPECT_FALSE(shell->navigation().isOpeningProject());
            EXPECT_EQ(shell->navigation().openError(), std::nullopt);
            EXPECT_EQ(fixture.appModel().errorMessage(), std::nullopt);
            EXPECT_EQ(shell->archiveIntakeSession(), std::nullopt);
            EXPECT_EQ(shell->captureRequest(), std::nullopt);
        }
    }
    // Four importers with two passes each make eight panels; a refused choice does not bring up a
    // second one.
    EXPECT_EQ(panels.openRequests.size(), 8);
}

TEST_F(ShellImporterTest, ChoosingAProjectPackageOpensIt)
{
    const SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    // Written before the shell is made, so the package is already on disk when the model loads.
    const QString package = fixture.writeSongPackage(song);
    makeShell();
    panels.choose({package});
    present(projectImporter);
    // The panel has closed by now, but the project opens afterwards, so the route is waited for.
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return !shell->navigation().route().isLibrary(); }));
    EXPECT_EQ(shell->navigation().route().songID, song.id);
}

// Importing an idea for the second time must count as success: no error, and the idea that is
// already there is shown.
TEST_F(ShellImporterTest, AnIdeaAlreadyInTheInboxStillSelectsIdeasAndPresentsIt)
{
    makeShell();
    // A store in its own directory writes the package, so it reaches the model only by being
    // imported.
    QTemporaryDir elsewhere;
    ZoduzeIdeaPackageStore outside(elsewhere.path());
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch(), Qt::UTC);
    const IdeaRecordV1 idea = outside
                                  .write(IdeaRecordV1::make(zoduzeIdeaSchemaVersion, Text::newUuid(), now, now,
                                                            QStringLiteral("Gift"), QStringLiteral("from a friend"), {},
                                                            {}, std::nullopt, {}, IdeaSource::imported),
                                         {}, {})
                                  .result();
    const QString package = outside.packagePath(idea.id);
    // This first import puts the idea in the inbox, which makes the one through the panel a
    // repeat.
    ASSERT_TRUE(StudioTestFixture::run(fixture.appModel().importPortableIdea(package)));

    panels.choose({package});
    present(ideaImporter);
    ASSERT_TRUE(StudioTestFixture::waitFor(
        [&] { return shell->navigation().activeLibraryRoute().kind == LibraryRoute::Kind::ideas; }));
    EXPECT_EQ(fixture.appModel().errorMessage(), std::nullopt);
    // The ideas route can be selected before the capture request is set, so each has its own wait.
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return shell->captureRequest().has_value(); }));
    ASSERT_TRUE(shell->captureRequest()->idea);
    EXPECT_EQ(shell->captureRequest()->idea->id, idea.id);
}

TEST_F(ShellImporterTest, AFailedIdeaImportKeepsTheRouteAndLeavesTheModelsMessage)
{
    makeShell();
    // An empty directory with the right suffix gets past the panel, so the failure comes from the
    // import itself.
    panels.choose({folder("Broken.zoduzeidea")});
    present(ideaImporter);
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return fixture.appModel().errorMessage().has_value(); }));
    EXPECT_EQ(shell->navigation().activeLibraryRoute(), LibraryRoute::recent());
    EXPECT_EQ(shell->captureRequest(), std::nullopt);
}

// Follows one archive review from staging through a refused second choice to closing, then makes
// staging itself fail.
TEST_F(ShellImporterTest, SeveralArchiveFilesStageAsOneSessionAndAFailedStagingLeavesNone)
{
    makeShell();
    const QStringList chosen{file("lyrics.txt", "first verse"), file("notes.md", "# Hook"),
                             file("chart.cho", "{title: Harbour}")};
    panels.choose(chosen);
    present(archiveImporter);
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return shell->archiveIntakeSession().has_value(); }))
        << fixture.appModel().errorMessage().value_or(QString()).toStdString();
    QStringList staged;
    for (const ArchiveIntakeCandidate& candidate : shell->archiveIntakeSession()->candidates) {
        staged.append(candidate.originalFileName);
    }
    // The candidates keep the order in which the files were chosen.
    EXPECT_EQ(staged, (QStringList{"lyrics.txt", "notes.md", "chart.cho"}));

    // While the review is open another staging is refused, and the open review stays.
    const ArchiveIntakeSession open = *shell->archiveIntakeSession();
    panels.choose({file("other.txt", "another verse")});
    present(archiveImporter);
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return fixture.appModel().errorMessage().has_value(); }));
    EXPECT_EQ(fixture.appModel().errorMessage(),
              u"An archive is already open for review. Import from it or close it "
              u"before choosing another archive.");
    EXPECT_EQ(shell->archiveIntakeSession(), open);
    // Cleared so that the later wait for an error cannot be met by this old message.
    fixture.appModel().setErrorMessage(std::nullopt);

    // Closing the review discards its staged copies.
    shell->setArchiveIntakeSession(std::nullopt);
    // The copy in open still holds the staging path after the shell has let the session go.
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return !QFileInfo::exists(open.stagingDirectoryPath); }));

    // The intake's folder is taken by a file: the next staging fails and leaves no session.
    panels.choose(chosen);
    const QString root = TestAccess::archiveIntakeStore(fixture.appModel())->rootPath();
    // The directory has to go first, because a file cannot be placed at a path that a directory
    // holds.
    ASSERT_TRUE(QDir(root).removeRecursively());
    StudioTestFixture::placeFile(root, "not a folder");
    present(archiveImporter);
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return fixture.appModel().errorMessage().has_value(); }));
    EXPECT_FALSE(shell->archiveIntakeSession().has_value());
}

}  // namespace
}  // namespace zoduze::testing

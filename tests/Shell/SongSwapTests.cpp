#include "Domain/Coding/Text.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "ProjectActionsFixture.h"
#include "Views/Accounts/CollaborationSheet.h"
#include "Views/Versions/VersionsStudioView.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "common/ModelIdle.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace zoduze::testing {
namespace {

using SongSwapTest = ProjectActionsTest;

// Every sheet open over a song in the primary window, when another song takes the window: a sheet of the
// song's view goes with it, the window's own collaborators sheet turns to the song now shown, and the song
// that went is let go of only once nothing shows it any more.
TEST_F(SongSwapTest, AnotherSongOpenedUnderAnOpenSheetLeavesNoSheetOnTheSongThatWent)
{
    const SongRecord first = fixture.addSong(QStringLiteral("Harbour"));
    const SongRecord second = fixture.addSong(QStringLiteral("Meadow"));
    // A writer with a profile, so that no onboarding sheet comes first.
    ASSERT_TRUE(StudioTestFixture::run(
        model().saveLocalProfile(StudioTestFixture::makeProfile(QStringLiteral("Ada"), std::nullopt), std::nullopt)));
    makeShell();

    const auto versionsView = [](SongWorkspaceView& view) {
        view.model().setMode(WorkspaceMode::versions);
        auto* versions = qobject_cast<VersionsStudioView*>(view.modeView());
        EXPECT_NE(versions, nullptr);
        return versions;
    };
    struct Row {
        const char* sheet;
        std::function<void(SongWorkspaceView&)> raise;
        // The sheet is the window's own and stays up, for the song now shown.
        bool followsTheSong = false;
    };
    const Row rows[] = {
        {"collaboration-sheet", [](SongWorkspaceView& view) { view.setShowsCollaborators(true); }},
        {"song-search-sheet", [](SongWorkspaceView& view) { view.setShowsSongSearch(true); }},
        {"session-summary-sheet", [](SongWorkspaceView& view) { view.setShowsSessionSummary(true); }},
        {"version-comparison-sheet",
         [&](SongWorkspaceView& view) {
             SongVersion version;
             version.id = Text::newUuid();
             version.songID = view.model().songID();
             version.name = QStringLiteral("Demo cut");
             if (VersionsStudioView* versions = versionsView(view)) versions->setVersionToCompare(version);
         }},
        {"conflict-resolution-sheet",
         [&](SongWorkspaceView& view) {
             ConflictDraft conflict;
             conflict.id = Text::newUuid();
             conflict.songID = view.model().songID();
             if (VersionsStudioView* versions = versionsView(view)) versions->setConflictToResolve(conflict);
         }},
        {"collaboration-sheet", [&](SongWorkspaceView&) { shell->setShowsCollaborators(true); }, true},
    };
    const auto openSheets = [&] {
        QList<QDialog*> open;
        for (QDialog* dialog : shell->findChildren<QDialog*>())
            if (dialog->isVisible()) open.append(dialog);
        return open;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sheet);
        enter(first.id);
        auto* view = shell->findChild<SongWorkspaceView*>(QStringLiteral("song-workspace-content"));
        ASSERT_NE(view, nullptr);
        row.raise(*view);
        ASSERT_EQ(openSheets().size(), 1);
        ASSERT_EQ(openSheets().constFirst()->objectName(), QString::fromLatin1(row.sheet));
        const QPointer<SongWorkspaceModel> went = shell->workspaceModel().get();

        enter(second.id);
        const std::shared_ptr<SongWorkspaceModel> shown = shell->workspaceModel();
        ASSERT_TRUE(waitForIdle(*shown));
        QTest::qWait(0);

        // Whatever is still up takes typing, as the writer would go on in it.
        for (QDialog* dialog : openSheets())
            for (QLineEdit* field : dialog->findChildren<QLineEdit*>())
                if (field->isVisible()) {
                    QTest::keyClicks(field, QStringLiteral("ada@example.com"));
                    QTest::keyClick(field, Qt::Key_Return);
                }
        EXPECT_TRUE(went.isNull());
        const QList<QDialog*> open = openSheets();
        if (row.followsTheSong) {
            ASSERT_EQ(open.size(), 1);
            auto* collaboration = qobject_cast<CollaborationSheet*>(open.constFirst());
            ASSERT_NE(collaboration, nullptr);
            EXPECT_EQ(&collaboration->model(), shown.get());
            shell->setShowsCollaborators(false);
        } else {
            EXPECT_TRUE(open.isEmpty());
        }
        EXPECT_TRUE(openSheets().isEmpty());
    }
}

}  // namespace
}  // namespace zoduze::testing

#include "Models/Workspace/WorkspaceMode.h"
#include "Views/Workspace/SaveStateLabel.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

TEST(SongWorkspaceViewTest, ShowsTheSongsTitleAndTheModeItIsIn)
{
    StudioTestFixture fixture;
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour Lights"));
    std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->song().has_value(); }));
    SongWorkspaceView view(*workspace, false, false, false);
    view.resize(640, 360);
    auto* title = control<QLabel>(&view, QStringLiteral("song-workspace-title"));
    auto* mode = control<QLabel>(&view, QStringLiteral("song-workspace-mode"));
    EXPECT_EQ(title->text(), u"Harbour Lights");
    EXPECT_EQ(mode->text(), u"Write");

    const std::pair<WorkspaceMode, const char16_t*> modes[] = {
        {WorkspaceMode::takes, u"Takes"},     {WorkspaceMode::versions, u"Versions"},
        {WorkspaceMode::review, u"Review"},   {WorkspaceMode::credits, u"Credits"},
        {WorkspaceMode::handoff, u"Handoff"}, {WorkspaceMode::write, u"Write"},
    };
    for (const auto& [chosen, shown] : modes) {
        workspace->setMode(chosen);
        EXPECT_EQ(mode->text(), QString::fromUtf16(shown));
    }
    workspace->setMode(WorkspaceMode::credits);
    saveScreenshot(&view, QStringLiteral("credits"));
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST(SaveStateLabelTest, NamesEachSaveStateAndGivesAFailedSavesSentenceAsItsTip)
{
    const QString localFirst = QStringLiteral("Local edits are saved before cloud sync.");
    struct Row {
        LocalSaveState state;
        QString text;
        QString toolTip;
    };
    const Row rows[] = {
        {LocalSaveState::saved(12), QStringLiteral("r12"), localFirst},
        {LocalSaveState::failed(QStringLiteral("The disk is full.")), QStringLiteral("Save failed"),
         QStringLiteral("The disk is full.")},
        {LocalSaveState::failed(QString()), QStringLiteral("Save failed"), QString()},
        {LocalSaveState::unsaved(), QStringLiteral("Edited"), localFirst},
        {LocalSaveState::saving(), QStringLiteral("Saving"), localFirst},
    };
    SaveStateLabel label(LocalSaveState::saved(1));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        label.setState(row.state);
        EXPECT_EQ(control<QLabel>(&label, QStringLiteral("save-state-text"))->text(), row.text);
        EXPECT_EQ(label.toolTip(), row.toolTip);
    }
    label.setState(LocalSaveState::failed(QStringLiteral("The disk is full.")));
    saveScreenshot(&label, QStringLiteral("failed"));
}

}  // namespace
}  // namespace zoduze::testing

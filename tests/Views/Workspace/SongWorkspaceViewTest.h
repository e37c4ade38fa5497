/*
 * Groundwork for tests of the song workspace: a two-section ChordPro song, a helper that reads
 * section ids in document order, and a test class that turns the text into a loaded model or a
 * shown window. A test either takes a model from loadedSong and builds its own view on it, or
 * calls openActiveWindow when it needs a real, focused window. Both wait for loading to end, so
 * once they succeed sectionIDs can be called.
 */
#pragma once

#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/StudioAccessibility.h"
#include "DesignSystem/StudioAppearance.h"
#include "Domain/Coding/Text.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Views/Accounts/CollaborationSheet.h"
#include "Views/Common/CommandRegistry.h"
#include "Views/Common/SongNameLabel.h"
#include "Views/Common/StudioCommandTable.h"
#include "Views/Inspector/WritingInspectorView.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/LyricLineTextView.h"
#include "Views/Workspace/ManuscriptEditorView.h"
#include "Views/Workspace/ManuscriptSectionButton.h"
#include "Views/Workspace/ManuscriptSectionView.h"
#include "Views/Workspace/SaveStateLabel.h"
#include "Views/Workspace/SectionOutlineView.h"
#include "Views/Workspace/SongWindowRoot.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "Views/Workspace/WorkspaceInspector.h"
#include "common/DarkAppearance.h"
#include "common/HarbourSong.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <limits>

namespace zoduze::testing {

// Three lyric lines in all, two in the verse and one in the chorus. Tests count on these numbers
// and on the chorus standing at index 1.
inline const QString twoSections = QStringLiteral(
    "{start_of_verse: Verse 1}\n[C]Salt on the [G]window\nTide in the hall\n"
    "{end_of_verse}\n{start_of_chorus}\n[F]Hold the [C]light\n{end_of_chorus}\n");

// Dereferences song() unchecked, so the model must already hold a song.
inline QList<QUuid> sectionIDs(const SongWorkspaceModel& model)
{
    QList<QUuid> ids;
    for (const SongSection& section : model.song()->document.sections()) ids.append(section.id);
    return ids;
}

class SongWorkspaceViewTest : public testing::DarkAppearanceTest {
protected:
    void TearDown() override
    {
        // Set through a static call, so a test's choice would otherwise carry over into the next
        // one.
        StudioAccessibility::setReduceMotion(false);
        DarkAppearanceTest::TearDown();
    }

    // A loaded song of two sections and its one workspace model.
    std::shared_ptr<SongWorkspaceModel> loadedSong(const QString& title = QStringLiteral("Harbour Lights"))
    {
        const SongRecord song = fixture.addChordProSong(title, twoSections);
        std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
        // A fatal ASSERT cannot stand in a function that returns a value, so a timeout is recorded
        // and the model is returned all the same.
        EXPECT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
        return workspace;
    }

    // The two-section song's window at 1300x800, shown, active and loaded; null when it did not get there.
    SongWindowRoot* openActiveWindow(std::shared_ptr<SongWorkspaceModel>& workspace)
    {
        const SongRecord song = fixture.addChordProSong(QStringLiteral("Harbour Lights"), twoSections);
        SongWindowRoot* window = fixture.openSong(song.id);
        if (!fixture.waitFor([&] { return window->model()->song() && !window->model()->isLoading(); })) return nullptr;
        // Assigned only once loading has ended; an early null leaves the caller's pointer
        // untouched.
        workspace = fixture.workspaceModel(song.id);
        window->resize(1300, 800);
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window) ? window : nullptr;
    }

    // A member, so it outlives the views and model pointers a test body holds as locals.
    StudioTestFixture fixture;
};

}  // namespace zoduze::testing

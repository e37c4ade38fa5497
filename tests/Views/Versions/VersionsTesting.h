#pragma once

#include "DesignSystem/StudioAppearance.h"
#include "Domain/Coding/Text.h"
#include "Domain/Song/ChordPro.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Persistence/LocalStudioRepository.h"
#include "Views/Versions/ConflictResolutionSheet.h"
#include "Views/Versions/VersionsStudioView.h"
#include "Views/Workspace/SongWindowRoot.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "common/DarkAppearance.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace zoduze::testing {

// A verse of three lines and a chorus of one.
inline const QString verseAndChorus = QStringLiteral(
    "{start_of_verse: Verse 1}\n[C]Salt on the [G]window\nTide in the hall\nLanterns low\n{end_of_verse}\n"
    "{start_of_chorus: Chorus}\n[F]Hold the [C]light\n{end_of_chorus}\n");

// The songs, windows and conflict drafts the tests of the Versions page start from.
class VersionsTest : public testing::DarkAppearanceTest {
protected:
    // A song read from ChordPro `text`, written as its package with `takes` (see StudioTestFixture::placeTake),
    // and its loaded workspace model.
    std::shared_ptr<SongWorkspaceModel> loadedSong(const QString& text = verseAndChorus,
                                                   const std::function<QList<SongTake>(const SongRecord&)>& takes = {})
    {
        SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour Lights"));
        song.document = ChordPro::parse(text).document;
        fixture.writeSongPackage(song, takes ? takes(song) : QList<SongTake>{});
        return loaded(song.id);
    }

    // A song shared with the writer as a viewer: only in the catalogue, as a pulled song arrives.
    std::shared_ptr<SongWorkspaceModel> viewerSong()
    {
        SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Shared Song"));
        song.document = ChordPro::parse(verseAndChorus).document;
        song.currentRole = SongRole::viewer;
        TestAccess::repository(fixture.loadedAppModel())->saveSong(song, false).waitForFinished();
        return loaded(song.id);
    }

    std::shared_ptr<SongWorkspaceModel> loaded(QUuid songID)
    {
        std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(songID);
        EXPECT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
        EXPECT_TRUE(waitForIdle(*workspace));
        return workspace;
    }

    // The song's window showing the Versions mode.
    VersionsStudioView* openVersions(const std::shared_ptr<SongWorkspaceModel>& workspace)
    {
        window = fixture.openSong(workspace->songID());
        workspace->setMode(WorkspaceMode::versions);
        auto* view = qobject_cast<VersionsStudioView*>(window->workspace()->modeView());
        EXPECT_NE(view, nullptr);
        return view;
    }

    // Versions of the song, with the conflict sheet of `draft` presented from it; null when either is missing.
    struct PresentedConflict {
        VersionsStudioView* view = nullptr;
        ConflictResolutionSheet* sheet = nullptr;
    };
    PresentedConflict presentConflict(const std::shared_ptr<SongWorkspaceModel>& workspace, const ConflictDraft& draft)
    {
        PresentedConflict shown;
        shown.view = openVersions(workspace);
        if (!shown.view) return shown;
        shown.view->setConflictToResolve(draft);
        shown.sheet = qobject_cast<ConflictResolutionSheet*>(presented(window));
        return shown;
    }

    // A named version of the working draft as the model makes it.
    static SongVersion createVersion(SongWorkspaceModel& workspace, const QString& name,
                                     std::optional<QString> note = std::nullopt, QList<QUuid> takeIDs = {})
    {
        StudioTestFixture::run(workspace.createVersion(name, std::move(note), std::move(takeIDs)));
        EXPECT_FALSE(workspace.versions().isEmpty());
        return workspace.versions().first();
    }

    // A conflict draft of `conflicts` overlapping edits stored as the sync engine leaves one, then loaded.
    ConflictDraft storeConflict(SongWorkspaceModel& workspace, const QString& local, const QString& remote,
                                int conflicts = 1, long long baseRevision = 12)
    {
        ConflictDraft draft;
        draft.id = Text::newUuid();
        draft.songID = workspace.songID();
        draft.baseRevision = baseRevision;
        draft.localDocument = ChordPro::parse(local).document;
        draft.remoteDocument = ChordPro::parse(remote).document;
        for (int index = 0; index < conflicts; ++index) {
            MergeConflict conflict;
            conflict.id = Text::newUuid();
            draft.conflicts.append(conflict);
        }
        draft.createdAt = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch(), Qt::UTC);
        TestAccess::repository(fixture.loadedAppModel())->saveConflict(draft).waitForFinished();
        StudioTestFixture::run(workspace.load());
        return draft;
    }

    StudioTestFixture fixture;
    SongWindowRoot* window = nullptr;
};

}  // namespace zoduze::testing

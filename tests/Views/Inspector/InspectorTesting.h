/*
 * Gives inspector tests a saved song and its loaded workspace model. The record is built in
 * memory, adjusted by the test, saved to the fixture's repository and only then opened through the
 * fixture, so the model has gone through a real save and load. The static helpers work on such a
 * model and expect its song to be loaded.
 */
#pragma once

#include "DesignSystem/StudioAppearance.h"
#include "Domain/Song/SongDocumentEditor.h"
#include "Persistence/LocalStudioRepository.h"
#include "common/DarkAppearance.h"
#include "common/ModelIdle.h"
#include "common/StudioTestFixture.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>

namespace zoduze::testing {

// A dark-appearance test over a song whose first section holds the lines the test gives.
class InspectorTest : public testing::DarkAppearanceTest {
protected:
    // A song whose first section holds `lines` (inline-chord texts), kept in the catalogue after `adjust` has
    // changed what else it needs, and its loaded model.
    std::shared_ptr<SongWorkspaceModel> songWith(const QStringList& lines, std::optional<QString> key = std::nullopt,
                                                 SongRole role = SongRole::owner,
                                                 const QHash<int, SongLineWritingAidOverrides>& overrides = {},
                                                 const std::function<void(SongRecord&)>& adjust = {})
    {
        SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour Lights"));
        song.currentRole = role;
        song.document.properties.key = std::move(key);
        const QUuid sectionID = song.document.sections().first().id;
        song.document = SongDocumentEditor::replacingSection(song.document, sectionID, [&](SongSection& section) {
            section.lines.clear();
            for (qsizetype index = 0; index < lines.size(); ++index) {
                std::optional<SongLineWritingAidOverrides> corrections;
                // `overrides` is keyed by the index in `lines`, from 0, so key 2 corrects the
                // third line. A line without a key keeps no overrides at all.
                if (overrides.contains(int(index))) corrections = overrides.value(int(index));
                section.lines.append(SongLine::make(QUuid::createUuid(), {}, corrections));
            }
        });
        // The lines exist by now with their IDs and corrections but no text; the editor fills each
        // one in from its inline-chord form.
        for (qsizetype index = 0; index < lines.size(); ++index) {
            const QUuid lineID = song.document.sections().first().lines.at(index).id;
            song.document = SongDocumentEditor::replacingLineText(song.document, sectionID, lineID, lines.at(index));
        }
        // Runs last before the save, so it sees the finished lines and what it changes is stored
        // too.
        if (adjust) adjust(song);
        // Blocks until the save is done, since the model below is opened by the song's ID.
        TestAccess::repository(fixture.loadedAppModel())->saveSong(song, false).waitForFinished();
        std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
        EXPECT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
        return workspace;
    }

    static QList<QUuid> lineIDs(const SongWorkspaceModel& model)
    {
        QList<QUuid> ids;
        // Held in a local so the lines outlive the loop even if `sections()` returns a temporary.
        const QList<SongSection> sections = model.song()->document.sections();
        for (const SongLine& line : sections.first().lines) ids.append(line.id);
        return ids;
    }

    static void changeKey(SongWorkspaceModel& model, std::optional<QString> key)
    {
        ZoduzeSongDocumentV1 document = model.song()->document;
        document.properties.key = std::move(key);
        model.updateDocument(document);
    }

    StudioTestFixture fixture;
};

}  // namespace zoduze::testing

/*
 * Checks when a song counts as the one already drawn: a newer revision number and update time are
 * overlooked, while a difference in content or role is not. One song is recorded with shows, then
 * isShown is asked about altered copies of it. Recording no song at all comes last, since it
 * replaces what the copies are compared with.
 */
#include "Domain/Song/SongDocumentEditor.h"
#include "Views/Common/ShownSong.h"
#include "common/StudioTestFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace zoduze {
namespace {

// A save hands the pages the song it wrote, numbered anew: a page that drew the song before draws nothing
// again for it. Any other change, however small, is drawn.
TEST(ShownSong, OnlyTheSongASaveNumberedAnewCountsAsShown)
{
    const SongRecord song = testing::StudioTestFixture::makeSong(QStringLiteral("Harbour Lights"));
    ShownSong shown;
    EXPECT_FALSE(shown.isShown(song)) << "nothing drawn yet";
    EXPECT_FALSE(shown.isShown(std::nullopt)) << "nothing drawn yet";
    shown.shows(song);
    EXPECT_TRUE(shown.isShown(song));
    EXPECT_FALSE(shown.isShown(std::nullopt));

    SongRecord saved = song;
    saved.revision += 1;
    saved.updatedAt = song.updatedAt.addSecs(3);
    EXPECT_TRUE(shown.isShown(saved));

    const struct {
        const char* change;
        std::function<void(SongRecord&)> apply;
    } changes[] = {
        {"the title", [](SongRecord& s) { s.title = QStringLiteral("Harbour Light"); }},
        {"a line",
         [](SongRecord& s) {
             const SongSection section = s.document.sections().first();
             s.document = SongDocumentEditor::replacingLineText(s.document, section.id, section.lines.first().id,
                                                                QStringLiteral("[G]Hold"));
         }},
        {"the key", [](SongRecord& s) { s.document.properties.key = QStringLiteral("Am"); }},
        {"the role", [](SongRecord& s) { s.currentRole = SongRole::viewer; }},
        {"a decision note",
         [](SongRecord& s) {
             s.decisionNotes = QList<SongDecisionNote>{
                 SongDecisionNote{QUuid::createUuid(), QStringLiteral("Slower bridge"), s.updatedAt, {}, {}, {}}};
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.change);
        // Each round starts from a fresh copy of the saved song, so it carries one change on top
        // of the new revision and time. Overlooking those two must not hide the change.
        SongRecord changed = saved;
        change.apply(changed);
        EXPECT_FALSE(shown.isShown(changed));
    }
    // Having drawn "no song" is a state of its own: nullopt counts as shown now, though it did not
    // before the first call to shows.
    shown.shows(std::nullopt);
    EXPECT_TRUE(shown.isShown(std::nullopt));
    EXPECT_FALSE(shown.isShown(song));
}

}  // namespace
}  // namespace zoduze

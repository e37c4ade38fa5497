/*
 * Checks the demo song that seedIfEmpty puts into a library: its content, its owner, and when it
 * is added at all. Each test starts from an in-memory repository and waits for every change to
 * finish before looking. A song that is merely archived does not stop the seeding.
 */
#include "CatalogueTestSupport.h"

#include <gtest/gtest.h>

using namespace zoduze;
using CatalogueTest::column;

namespace {

// Joins two listings, since the one for all songs leaves archived songs out.
QList<SongRecord> everySong(LocalStudioRepository& repository)
{
    QList<SongRecord> songs;
    for (const auto& filter : {SongLibraryFilter::all(), SongLibraryFilter::archived()}) {
        SongLibraryQuery query;
        query.filter = filter;
        songs += repository.listSongs(query).result();
    }
    return songs;
}

}  // namespace

TEST(DemoSong, SeedsAnEmptyLibraryOnce)
{
    LocalStudioRepository repository(LocalStudioRepository::InMemory{});
    const QUuid owner = QUuid::createUuid();
    repository.seedIfEmpty(owner).waitForFinished();
    // Seeds with a different owner, so a second seeding would show either as another song or as a
    // changed ownerID.
    repository.seedIfEmpty(QUuid::createUuid()).waitForFinished();

    const auto songs = everySong(repository);
    ASSERT_EQ(songs.size(), 1);
    const SongRecord& demo = songs[0];
    EXPECT_EQ(demo.title, QStringLiteral("Northbound"));
    EXPECT_EQ(demo.ownerID, owner);
    EXPECT_EQ(demo.status, SongStatus::writing);
    EXPECT_EQ(demo.revision, 12);
    EXPECT_EQ(demo.document.properties,
              (SongProperties{QStringLiteral("G"), 2, 92.0, QStringLiteral("4/4"), std::nullopt}));

    const auto sections = demo.document.sections();
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].label, QStringLiteral("Verse 1"));
    EXPECT_EQ(sections[1].sectionType, SongSectionType::chorus);
    EXPECT_EQ(sections[0].lines.size() + sections[1].lines.size(), 6);
    const SongSegment& opening = sections[0].lines[0].segments.at(0);
    EXPECT_EQ(opening.chord, QStringLiteral("G"));
    EXPECT_EQ(opening.lyric, QStringLiteral("The last train moves like a memory"));
    EXPECT_EQ(sections[1].lines[1].plainText(), QStringLiteral("Over every mile apart"));

    LocalStudioRepositoryTestAccess::onConnection(repository, [](SQLite::Database& db) {
        // Three counts joined as text, not the number one hundred: one row in the search index,
        // nothing queued in the outbox and no project location.
        EXPECT_EQ(column(db,
                         "SELECT (SELECT count(*) FROM songs_fts) || (SELECT count(*) FROM outbox) || "
                         "(SELECT count(*) FROM project_locations)"),
                  QStringList{"100"});
    });
}

TEST(DemoSong, SeedsALibraryOfArchivedSongsOnly)
{
    LocalStudioRepository repository(LocalStudioRepository::InMemory{});
    SongRecord archived = CatalogueTest::song(QStringLiteral("Shelved"), {}, {}, 0);
    // Must be set before saving, so that the library holds no active song when it is seeded.
    archived.status = SongStatus::archived;
    repository.saveSong(archived, false).waitForFinished();

    repository.seedIfEmpty(QUuid::createUuid()).waitForFinished();
    // The archived song and the newly seeded demo.
    EXPECT_EQ(everySong(repository).size(), 2);
}

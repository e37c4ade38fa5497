#include "CatalogueTestSupport.h"

#include "Persistence/CatalogueRecordError.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace zoduze;
using CatalogueTest::date;

namespace {

class ProjectLocations : public ::testing::Test {
protected:
    ProjectLocations() { repository.saveSong(song, false).waitForFinished(); }

    void registerAt(double seconds, const QString& path, std::optional<bool> isPinned)
    {
        LocalStudioRepositoryTestAccess::setNow(repository, date(seconds));
        repository.registerProjectLocation(song.id, path, isPinned).waitForFinished();
    }

    QStringList rows(const char* sql) { return CatalogueTest::rows(repository, sql); }

    LocalStudioRepository repository{LocalStudioRepository::InMemory{}};
    SongRecord song = CatalogueTest::song(QStringLiteral("Harbour"), {}, {}, 100);
};

}  // namespace

TEST_F(ProjectLocations, AnAbsentPinKeepsTheStoredFlag)
{
    const struct {
        std::optional<bool> isPinned;
        const char* stored;
    } steps[] = {{std::nullopt, "0"}, {true, "1"}, {std::nullopt, "1"}, {false, "0"}};
    double seconds = 10;
    for (const auto& step : steps) {
        registerAt(seconds++, QStringLiteral("/songs/Harbour"), step.isPinned);
        EXPECT_EQ(rows("SELECT is_pinned FROM project_locations"), QStringList{step.stored});
    }
    EXPECT_EQ(rows("SELECT coalesce(bookmark, 'NULL') FROM project_locations"), QStringList{"NULL"});
}

TEST_F(ProjectLocations, PathIsStandardisedWithoutResolvingLinks)
{
    QTemporaryDir temporary;
    const QString real = temporary.filePath(QStringLiteral("real"));
    ASSERT_TRUE(QDir().mkpath(real + QStringLiteral("/Harbour.zoduze")));
    ASSERT_TRUE(QFile::link(real, temporary.filePath(QStringLiteral("link"))));

    registerAt(10, temporary.filePath(QStringLiteral("link/./x/../Harbour.zoduze/")), std::nullopt);
    const QString expected = temporary.filePath(QStringLiteral("link/Harbour.zoduze"));
    EXPECT_EQ(rows("SELECT package_path FROM project_locations"), QStringList{expected});
    EXPECT_EQ(repository.projectPath(song.id).result(), expected);
}

TEST_F(ProjectLocations, ListsMostRecentlySeenFirstAndForgets)
{
    const SongRecord other = CatalogueTest::song(QStringLiteral("Other"), {}, {}, 50);
    repository.saveSong(other, false).waitForFinished();
    registerAt(10, QStringLiteral("/songs/Old"), true);
    LocalStudioRepositoryTestAccess::setNow(repository, date(20));
    repository.registerProjectLocation(other.id, QStringLiteral("/songs/Other"), std::nullopt).waitForFinished();
    registerAt(30, QStringLiteral("/songs/Harbour"), std::nullopt);

    EXPECT_EQ(repository.projectLocations().result(),
              (QList<LocalProjectLocation>{{song.id, QStringLiteral("/songs/Harbour"), true, date(30)},
                                           {other.id, QStringLiteral("/songs/Other"), false, date(20)}}));

    repository.setProjectPinned(other.id, true).waitForFinished();
    repository.removeProjectLocation(other.id).waitForFinished();
    repository.removeProjectLocation(other.id).waitForFinished();
    EXPECT_EQ(repository.projectPath(other.id).result(), std::nullopt);

    repository.deleteSong(song.id).waitForFinished();
    EXPECT_TRUE(repository.projectLocations().result().isEmpty());
}

TEST_F(ProjectLocations, PinningOrRegisteringAnUnknownSongIsReported)
{
    try {
        repository.setProjectPinned(song.id, true).waitForFinished();
        FAIL() << "pinning a song without a location reported success";
    } catch (const CatalogueRecordError& error) {
        EXPECT_EQ(error.kind(), CatalogueRecordError::Kind::projectLocationMissing);
    }
    EXPECT_TRUE(rows("SELECT song_id FROM project_locations").isEmpty());

    EXPECT_THROW(repository.registerProjectLocation(QUuid::createUuid(), QStringLiteral("/x"), true).waitForFinished(),
                 DatabaseError);
}

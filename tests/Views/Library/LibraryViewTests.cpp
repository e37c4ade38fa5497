#include "Navigation/AppNavigationModel.h"
#include "Views/Library/LibraryView.h"
#include "common/MemoryNavigationStore.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

TEST(LibraryViewTest, ListsTheSongsByTitleAndOpensTheActivatedOne)
{
    StudioTestFixture fixture;
    fixture.addSong(QStringLiteral("Anchor"));
    AppNavigationModel navigation(std::make_shared<MemoryNavigationStore>());
    QList<QUuid> opened;
    LibraryView library(fixture.appModel(), navigation,
                        LibraryActions{.onOpenSong = [&](const SongRecord& song) { opened.append(song.id); }});
    auto* songs = library.findChild<QListWidget*>("library-songs");
    ASSERT_EQ(songs->count(), 1);

    // A song that arrives later is listed as well.
    const SongRecord later = fixture.addSong(QStringLiteral("Beacon"));
    ASSERT_EQ(songs->count(), 2);
    const QList<QListWidgetItem*> found = songs->findItems(later.title, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    emit songs->itemActivated(found.front());
    EXPECT_EQ(opened, QList<QUuid>{later.id});
}

TEST(LibraryViewTest, KeepsEachSongsRowWithItsSelectionAndFocusAcrossARefresh)
{
    StudioTestFixture fixture;
    const SongRecord anchor = fixture.addSong(QStringLiteral("Anchor"));
    fixture.addSong(QStringLiteral("Cedar"));
    StudioAppModel& model = fixture.loadedAppModel();
    AppNavigationModel navigation(std::make_shared<MemoryNavigationStore>());
    LibraryView library(model, navigation, LibraryActions{});
    library.resize(420, 300);
    library.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&library));
    auto* songs = control<QListWidget>(&library, QStringLiteral("library-songs"));
    ASSERT_EQ(songs->count(), 2);

    // The writer picks "Anchor" with the keyboard: the list has the focus and the row is current and selected.
    songs->setFocus();
    QListWidgetItem* const anchorRow = songs->findItems(anchor.title, Qt::MatchExactly).value(0);
    ASSERT_NE(anchorRow, nullptr);
    songs->setCurrentItem(anchorRow);
    ASSERT_TRUE(anchorRow->isSelected());

    // The same list again announces nothing; a new song comes in without rebuilding the other rows.
    QSignalSpy songsChanged(&model, &StudioAppModel::songsChanged);
    fixture.run(model.refreshLibrary());
    EXPECT_EQ(songsChanged.count(), 0);
    fixture.addSong(QStringLiteral("Beacon"));
    ASSERT_EQ(songs->count(), 3);
    EXPECT_EQ(songs->findItems(anchor.title, Qt::MatchExactly).value(0), anchorRow) << "the row was made again";
    EXPECT_EQ(songs->currentItem(), anchorRow);
    EXPECT_TRUE(anchorRow->isSelected());
    EXPECT_EQ(songs->selectedItems().size(), 1);
    EXPECT_EQ(library.focusWidget(), songs);
    QStringList titles;
    for (int row = 0; row < songs->count(); ++row) titles.append(songs->item(row)->text());
    QStringList expected;
    for (const SongRecord& song : model.songs()) expected.append(song.title);
    EXPECT_EQ(titles, expected) << "the rows are not in the model's order";
    saveScreenshot(&library, QStringLiteral("after-refresh"));
}

}  // namespace
}  // namespace zoduze::testing

#include "Navigation/AppNavigationModel.h"
#include "Views/Library/LibraryView.h"
#include "common/StudioTestFixture.h"

#include <QListWidget>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

class NoStore final : public AppNavigationStateStoring {
public:
    std::optional<QByteArray> load() override { return std::nullopt; }
    void save(const QByteArray&) override {}
};

TEST(LibraryViewTest, ListsTheSongsByTitleAndOpensTheActivatedOne)
{
    StudioTestFixture fixture;
    fixture.addSong(QStringLiteral("Anchor"));
    AppNavigationModel navigation(std::make_shared<NoStore>());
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

}  // namespace
}  // namespace zoduze::testing

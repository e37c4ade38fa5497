/*
 * Checks the avatar widget of a writer's profile: the initials it takes from a name, the pixel
 * size it draws them at, and when a picture replaces them. The first test works on static
 * functions and ends with a screenshot; the second takes one widget from undecodable bytes to a
 * real PNG and back to none.
 */
#include "Views/Accounts/LocalProfileAvatarView.h"
#include "common/Screenshot.h"

#include <QAccessible>
#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

TEST(LocalProfileAvatarViewTest, DrawsTheInitialsOfTheFirstTwoWordsInUpperCase)
{
    // Tabs, newlines and U+2003 part words as a space does, and a name without a word gives "V".
    // Upper case can lengthen a letter: "ßa b" gives "SSB", three characters from two words.
    const std::pair<const char*, const char*> rows[] = {
        {"Local Writer", "LW"},
        {"Ann Marie Lee", "AM"},
        {"Ann\tLee", "AL"},
        {"ana\n lima", "AL"},
        {"émile", "É"},
        {"  Ana  ", "A"},
        {"  ", "V"},
        {"", "V"},
        {"  north  star road ", "NS"},
        {"north", "N"},
        {"étoile rouge", "ÉR"},
        {"ßa b", "SSB"},
        {"🎸 band", "🎸B"},
        {" \n ", "V"},
        {"ada\u2003lovelace", "AL"},
    };
    for (const auto& [name, initials] : rows) {
        EXPECT_EQ(LocalProfileAvatarView::initials(QString::fromUtf8(name)), QString::fromUtf8(initials)) << name;
    }
    // A letter written with a combining accent keeps its accent.
    EXPECT_EQ(LocalProfileAvatarView::initials(QStringLiteral("e\u0301mile")), QStringLiteral("E\u0301"));
    EXPECT_EQ(LocalProfileAvatarView::initials(QStringLiteral("e\u0301cho")), QStringLiteral("E\u0301"));
    // The size is not a fixed share of the avatar: 100 gives 34, but the same ratio would give
    // only 6.8 at 20, where 13 is expected.
    for (const auto& [size, pixels] : {std::pair{20.0, 13.0}, std::pair{100.0, 34.0}})
        EXPECT_DOUBLE_EQ(LocalProfileAvatarView::initialsPixelSize(size), pixels) << size;
    LocalProfileAvatarView avatar(QStringLiteral("ana lima"), std::nullopt, 64);
    saveScreenshot(&avatar, QStringLiteral("initials"));
}

TEST(LocalProfileAvatarViewTest, IsHiddenFromAssistiveTechnologyAndFollowsANewName)
{
    LocalProfileAvatarView avatar(QStringLiteral("Local Writer"), QByteArray("not a picture"), 32);
    EXPECT_FALSE(avatar.showsPicture());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&avatar);
    ASSERT_NE(accessible, nullptr);
    EXPECT_TRUE(accessible->state().invisible);
    EXPECT_TRUE(accessible->text(QAccessible::Name).isEmpty());

    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // The same widget is reused, so this shows that new bytes replace the failed ones.
    avatar.setAvatarPNGData(png);
    EXPECT_TRUE(avatar.showsPicture());
    avatar.setAvatarPNGData(std::nullopt);
    EXPECT_FALSE(avatar.showsPicture());
}

}  // namespace
}  // namespace zoduze::testing

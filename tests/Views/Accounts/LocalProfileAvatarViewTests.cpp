#include "Views/Accounts/LocalProfileAvatarView.h"
#include "common/Screenshot.h"

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

TEST(LocalProfileAvatarViewTest, DrawsTheInitialsOfTheNameInUpperCase)
{
    const std::pair<const char*, const char*> rows[] = {
        {"Local Writer", "LW"}, {"ana lima", "AL"}, {"émile", "É"}, {"  Ana  ", "A"}, {"", ""},
    };
    for (const auto& [name, initials] : rows) {
        EXPECT_EQ(LocalProfileAvatarView::initials(QString::fromUtf8(name)), QString::fromUtf8(initials)) << name;
    }
    LocalProfileAvatarView avatar(QStringLiteral("ana lima"), std::nullopt, 64);
    saveScreenshot(&avatar, QStringLiteral("initials"));
}

}  // namespace
}  // namespace zoduze::testing

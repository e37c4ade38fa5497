#include "Views/Common/AdaptiveGridLayout.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

TEST(AdaptiveGridLayoutTest, FitsAsManyEqualColumnsAsTheWidthAllowsAndGivesHiddenItemsNoCell)
{
    QWidget host;
    auto* grid = new AdaptiveGridLayout(50, 6, &host);
    // (width + 6) / (50 + 6), never fewer than one.
    const struct {
        int width;
        int columns;
    } cases[] = {{0, 1}, {105, 1}, {106, 2}, {161, 2}, {162, 3}, {330, 6}};
    for (const auto& row : cases) EXPECT_EQ(grid->columnCount(row.width), row.columns) << row.width;

    QList<QWidget*> items;
    for (int index = 0; index < 7; ++index) {
        items.append(new QWidget(&host));
        items.last()->setFixedHeight(20 + (index == 4 ? 10 : 0));
        grid->addWidget(items.last());
    }
    items.at(2)->hide();
    // Six shown items in three columns of 50: two rows, the second as high as its tallest item.
    EXPECT_EQ(grid->heightForWidth(162), 20 + 6 + 30);
    // The minimum is one column of the tallest item, not the height of the narrowest arrangement.
    EXPECT_EQ(grid->minimumSize(), QSize(50, 30));
    grid->setGeometry(QRect(0, 0, 162, 56));
    EXPECT_EQ(items.at(3)->geometry(), QRect(112, 0, 50, 20)) << "the hidden item left no gap";
    EXPECT_EQ(items.at(4)->geometry(), QRect(0, 26, 50, 30));
    EXPECT_EQ(items.at(6)->x(), 112);
    EXPECT_EQ(items.at(6)->geometry().center().y(), items.at(4)->geometry().center().y()) << "level in its row";
}

}  // namespace
}  // namespace zoduze

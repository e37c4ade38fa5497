#include "Views/Common/ViewBinding.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <utility>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

struct NamedRecord {
    int id;
    QString name;
};

// A list of editable names under a fixed header, as a view shows a model's records.
class KeyedListTest : public ::testing::Test {
protected:
    KeyedListTest()
        : layout(new QVBoxLayout(&host))
    {
        layout->addWidget(new QWidget(&host));  // a header the rows stand under
        layout->addStretch();
        host.show();
        QApplication::setActiveWindow(&host);
    }

    QLineEdit* field(int id) const { return list.row(id); }
    QStringList shownOrder() const
    {
        QStringList names;
        for (int index = 1; index < layout->count() - 1; ++index)
            names.append(static_cast<QLineEdit*>(layout->itemAt(index)->widget())->text());
        return names;
    }

    QWidget host;
    QVBoxLayout* layout;
    int made = 0;
    KeyedList<NamedRecord, QLineEdit, int> list{layout,
                                                1,
                                                {[](const NamedRecord& record) { return record.id; },
                                                 [this](const NamedRecord& record) {
                                                     ++made;
                                                     return new QLineEdit(record.name, &host);
                                                 },
                                                 [this](QLineEdit& row, const NamedRecord& record) {
                                                     if (!row.hasFocus()) row.setText(record.name);
                                                     if (onUpdate) std::exchange(onUpdate, {})();
                                                 }}};
    // Runs once, inside the next row update.
    std::function<void()> onUpdate;
};

TEST_F(KeyedListTest, ARowKeepsItsWidgetFocusAndCaretWhileOtherRowsChangeComeAndMove)
{
    list.sync({{1, QStringLiteral("Ada")}, {2, QStringLiteral("Bo")}, {3, QStringLiteral("Cy")}});
    ASSERT_EQ(made, 3);
    QLineEdit* bo = field(2);
    bo->setFocus();
    bo->setCursorPosition(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bo->hasFocus(); }));

    // One row renamed, one gone, one new before the focused row, the order turned round.
    list.sync({{4, QStringLiteral("Di")}, {3, QStringLiteral("Cyd")}, {2, QStringLiteral("Bo")}});
    EXPECT_EQ(made, 4) << "only the new record made a row";
    EXPECT_EQ(field(2), bo);
    EXPECT_TRUE(bo->hasFocus());
    EXPECT_EQ(bo->cursorPosition(), 1);
    EXPECT_EQ(field(3)->text(), QStringLiteral("Cyd"));
    EXPECT_TRUE(field(4)->isVisible()) << "a new row shows at once, not only from the event loop";
    EXPECT_EQ(field(1), nullptr);
    EXPECT_EQ(shownOrder(), (QStringList{QStringLiteral("Di"), QStringLiteral("Cyd"), QStringLiteral("Bo")}));
    EXPECT_EQ(list.count(), 3);
}

TEST_F(KeyedListTest, TheFocusOfARowThatGoesPassesToTheRowInItsPlace)
{
    list.sync({{1, QStringLiteral("Ada")}, {2, QStringLiteral("Bo")}, {3, QStringLiteral("Cy")}});
    field(2)->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field(2)->hasFocus(); }));
    QPointer<QLineEdit> gone = field(2);

    list.sync({{1, QStringLiteral("Ada")}, {3, QStringLiteral("Cy")}});
    EXPECT_TRUE(field(3)->hasFocus()) << "the next row takes the focus";
    EXPECT_TRUE(gone.isNull() || !gone->isVisible());

    list.sync({{1, QStringLiteral("Ada")}});
    EXPECT_TRUE(field(1)->hasFocus()) << "without a next row, the one before";

    list.sync({});
    EXPECT_TRUE(host.hasFocus()) << "an empty list leaves the focus with the list's widget";
    EXPECT_EQ(shownOrder(), QStringList());

    // While a menu opened over the row holds the keyboard, the row that goes hands on what the window gives back.
    list.sync({{1, QStringLiteral("Ada")}, {2, QStringLiteral("Bo")}, {3, QStringLiteral("Cy")}});
    field(2)->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field(2)->hasFocus(); }));
    QLineEdit menu;
    menu.show();
    QApplication::setActiveWindow(&menu);
    menu.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.hasFocus(); }));
    list.sync({{1, QStringLiteral("Ada")}, {3, QStringLiteral("Cy")}});
    EXPECT_EQ(host.focusWidget(), field(3));
}

// Rows made between others take their places in Tab's order, the others staying where they are in it.
TEST_F(KeyedListTest, TabWalksTheRowsInTheirOrderAfterRowsComeBetweenOthers)
{
    list.sync({{1, QStringLiteral("Ada")}, {3, QStringLiteral("Cy")}});
    list.sync(
        {{1, QStringLiteral("Ada")}, {2, QStringLiteral("Bo")}, {4, QStringLiteral("Di")}, {3, QStringLiteral("Cy")}});
    EXPECT_EQ(field(1)->nextInFocusChain(), field(2));
    EXPECT_EQ(field(2)->nextInFocusChain(), field(4));
    EXPECT_EQ(field(4)->nextInFocusChain(), field(3));
}

TEST_F(KeyedListTest, ASyncAskedForInsideARowUpdateRunsAfterTheOneUnderWayWithEachRowOnce)
{
    list.sync({{1, QStringLiteral("Ada")}, {2, QStringLiteral("Bo")}, {3, QStringLiteral("Cy")}});
    QLineEdit* ada = field(1);
    QLineEdit* bo = field(2);
    // Updating Ada's row makes the model announce its next list, which drops Cy and adds Di.
    onUpdate = [&] { list.sync({{2, QStringLiteral("Bob")}, {1, QStringLiteral("Adah")}, {4, QStringLiteral("Di")}}); };

    list.sync({{1, QStringLiteral("Ada")}, {2, QStringLiteral("Bo")}, {3, QStringLiteral("Cy")}});
    EXPECT_EQ(shownOrder(), (QStringList{QStringLiteral("Bob"), QStringLiteral("Adah"), QStringLiteral("Di")}))
        << "the later list stands, each of its records once";
    EXPECT_EQ(layout->count(), 2 + 3) << "the header, the three rows and the stretch; no row left behind";
    EXPECT_EQ(field(1), ada);
    EXPECT_EQ(field(2), bo);
    EXPECT_EQ(field(3), nullptr);
    EXPECT_EQ(made, 4) << "only Di made a row";
    EXPECT_EQ(list.count(), 3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(host.findChildren<QLineEdit*>().size(), 3);
}

// A view's list is a plain member made before the view's layout; it follows any of its model's signals, and what
// the view binds after it to the same signals sees the rows already following.
TEST(BoundKeyedListTest, AListPlacedAfterItIsMadeFollowsEachSignalBeforeWhatIsBoundAfterIt)
{
    QWidget host;
    KeyedList<NamedRecord, QLineEdit, int> names;
    auto* layout = new QVBoxLayout(&host);
    names.place(layout, 0,
                {[](const NamedRecord& record) { return record.id; },
                 [&host](const NamedRecord& record) { return new QLineEdit(record.name, &host); },
                 [](QLineEdit& row, const NamedRecord& record) { row.setText(record.name); }});
    QAction model;  // two change signals: `changed` and `hovered`
    QList<NamedRecord> records{{1, QStringLiteral("Ada")}};
    bindList(&model, {&QAction::changed, &QAction::hovered}, &host, names, [&records] { return records; });
    QStringList seenAfter;
    bind(&model, {&QAction::changed, &QAction::hovered}, &host, [&] {
        seenAfter.clear();
        for (const QLineEdit* row : names.rows()) seenAfter.append(row->text());
    });
    EXPECT_EQ(seenAfter, QStringList{QStringLiteral("Ada")}) << "shown at once";

    records.append({2, QStringLiteral("Bo")});
    model.setText(QStringLiteral("changed"));
    EXPECT_EQ(seenAfter, (QStringList{QStringLiteral("Ada"), QStringLiteral("Bo")}));

    records = {{2, QStringLiteral("Bob")}};
    model.hover();
    EXPECT_EQ(seenAfter, QStringList{QStringLiteral("Bob")});
    EXPECT_EQ(names.row(1), nullptr);
    EXPECT_EQ(layout->count(), 1);
}

}  // namespace
}  // namespace zoduze

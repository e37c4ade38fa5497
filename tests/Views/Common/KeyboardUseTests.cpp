// How the keyboard shows and presses: the focus ring on whatever the keyboard reaches, and Return on buttons.
#include "DesignSystem/StudioButtonStyle.h"
#include "Views/Common/FocusRegions.h"
#include "Views/Common/StudioLabels.h"
#include "common/DarkAppearance.h"
#include "common/PageChecks.h"
#include "common/Screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

class KeyboardUseTest : public DarkAppearanceTest {
protected:
    // follow() is called before a test makes its first window, so the focus changes of that window
    // come after it.
    void SetUp() override
    {
        DarkAppearanceTest::SetUp();
        KeyboardUse::follow();
    }
};

QPushButton* primaryButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    StudioPrimaryButtonStyle::apply(button);
    return button;
}

// No Tab is pressed here: setFocus() without an argument means Qt::OtherFocusReason, the same
// reason the hand-over below gives. The ring must therefore not depend on Qt::TabFocusReason, and
// it must leave the first button when the second gets it.
TEST_F(KeyboardUseTest, AControlTheKeyboardReachesWithoutTabShowsItsRing)
{
    StudioSheet sheet(QStringLiteral("Sheet"), QStringLiteral("sheet"));
    auto* column = new QVBoxLayout(&sheet);
    QPushButton* first = primaryButton(QStringLiteral("Continue"), QStringLiteral("first"), &sheet);
    QPushButton* second = primaryButton(QStringLiteral("Enter Studio"), QStringLiteral("second"), &sheet);
    column->addWidget(first);
    column->addWidget(second);
    first->setFocus();
    // The dialog opening gives the keyboard to its first button.
    sheet.show();
    // The focus set before showing takes effect only once the window is active, so the ring is not
    // looked at earlier.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    ASSERT_EQ(QApplication::focusWidget(), first);
    EXPECT_TRUE(drawsFocusRing(first));
    EXPECT_FALSE(drawsFocusRing(second));
    // The program hands it on, as a sheet's step does.
    second->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(drawsFocusRing(second));
    EXPECT_FALSE(drawsFocusRing(first));
    saveScreenshot(&sheet, QStringLiteral("handed-on"));
}

// A button of a page that is pressed anywhere on it, like a card.
class CardButton final : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    // QAbstractButton leaves paintEvent pure virtual, so the class needs this empty body to be
    // created at all.
    void paintEvent(QPaintEvent*) override {}
};

// The page is a plain QWidget, so no dialog's default button can answer Return for the focused
// one. The sheet at the end is the opposite case, where the default button does answer.
TEST_F(KeyboardUseTest, ReturnPressesTheFocusedButtonOfAPageButTurnsNoCheckBox)
{
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* push = new QPushButton(QStringLiteral("Export"), &page);
    auto* tool = new QToolButton(&page);
    tool->setText(QStringLiteral("Refine"));
    tool->setFocusPolicy(Qt::StrongFocus);
    auto* card = new CardButton(&page);
    card->setFocusPolicy(Qt::StrongFocus);
    // CardButton gives no size hint of its own, so the layout needs a fixed size for it.
    card->setFixedSize(80, 40);
    auto* box = new QCheckBox(QStringLiteral("Include"), &page);
    for (QWidget* widget : std::initializer_list<QWidget*>{push, tool, card, box}) column->addWidget(widget);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{push, tool, card}) {
        // CardButton has no Q_OBJECT, so its trace reads QAbstractButton.
        SCOPED_TRACE(button->metaObject()->className());
        int presses = 0;
        QObject::connect(button, &QAbstractButton::clicked, &page, [&presses] { ++presses; });
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Return);
        // The keypad's Enter is a key code of its own and arrives with KeypadModifier, which must
        // not count as a modifier that stops the press. Return and Enter together make 2 presses,
        // and Control with Return leaves it at 2.
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(presses, 2);
        // With a modifier it is another key, for a shortcut.
        QTest::keyClick(button, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(presses, 2);
        // The connected lambda refers to `presses`, which ends with this round of the loop, while
        // the button lives on.
        QObject::disconnect(button, &QAbstractButton::clicked, &page, nullptr);
    }
    // A check box is a QAbstractButton too, so being one must not be enough for Return to press
    // it.
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_FALSE(box->isChecked());

    // In a sheet Return stays the sheet's: its default button answers it.
    StudioSheet sheet(QStringLiteral("Sheet"), QStringLiteral("sheet"));
    auto* rows = new QVBoxLayout(&sheet);
    auto* other = new QPushButton(QStringLiteral("Later"), &sheet);
    // An auto-default button becomes the dialog's default while it has the focus. With that off,
    // `save` remains the default although `other` is focused, so one Return gives 1 save and 0
    // laters.
    other->setAutoDefault(false);
    auto* save = new QPushButton(QStringLiteral("Save"), &sheet);
    save->setDefault(true);
    rows->addWidget(other);
    rows->addWidget(save);
    int saves = 0;
    int laters = 0;
    QObject::connect(save, &QPushButton::clicked, &sheet, [&saves] { ++saves; });
    QObject::connect(other, &QPushButton::clicked, &sheet, [&laters] { ++laters; });
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    other->setFocus(Qt::TabFocusReason);
    QTest::keyClick(other, Qt::Key_Return);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(laters, 0);
}

}  // namespace
}  // namespace zoduze::testing

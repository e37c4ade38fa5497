#include "Views/Common/CommandRegistry.h"
#include "Views/Common/StudioCommandTable.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

// A window with a field holding the keyboard and one handler of Find in Song (Ctrl+F) whose test reads a flag
// that the test changes without telling the registry, as a key or the focus changes what a test reads.
class CommandRegistryTest : public ::testing::Test {
protected:
    CommandRegistryTest()
        : field(new QLineEdit(&window))
    {
        (new QVBoxLayout(&window))->addWidget(field);
        window.show();
        QApplication::setActiveWindow(&window);
        field->setFocus();
        commands.handle(
            CommandID::findInSong, &window, [this] { ++runs; },
            [this] {
                ++asked;
                return allowed;
            });
    }

    QWidget window;
    QLineEdit* field;
    CommandRegistry& commands = CommandRegistry::of(window);
    QAction* find = commands.action(CommandID::findInSong);
    bool allowed = false;
    int runs = 0;
    int asked = 0;
};

TEST_F(CommandRegistryTest, AShortcutAsksItsTestAsItsKeyComesInAndTypingAsksNoOther)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_FALSE(find->isEnabled());

    // Allowed since the last question: the shortcut still runs the command.
    allowed = true;
    QTest::keyClick(field, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(find->isEnabled());

    // Allowed while Ctrl was already held down, a moment before F comes through the window as the window system
    // gives it: only a question asked as F comes in, before the window's shortcuts are matched against it, lets
    // the command run; one asked after F, or on Ctrl alone, would find it refused.
    allowed = false;
    commands.refresh();
    ASSERT_FALSE(find->isEnabled());
    QTest::keyPress(window.windowHandle(), Qt::Key_Control, Qt::ControlModifier);
    allowed = true;
    QTest::keyPress(window.windowHandle(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyRelease(window.windowHandle(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyRelease(window.windowHandle(), Qt::Key_Control);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(field->text(), QString());

    // The same keys given to the field itself, each as it comes while Ctrl stays down: Ctrl, then F.
    allowed = false;
    commands.refresh();
    QTest::simulateEvent(field, true, Qt::Key_Control, Qt::ControlModifier, QString(), false);
    allowed = true;
    QTest::simulateEvent(field, true, Qt::Key_F, Qt::ControlModifier, QString(), false);
    QTest::simulateEvent(field, false, Qt::Key_F, Qt::ControlModifier, QString(), false);
    QTest::simulateEvent(field, false, Qt::Key_Control, Qt::NoModifier, QString(), false);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(field->text(), QString());
    runs = 1;

    // Refused since: the key runs nothing and the item shows it.
    allowed = false;
    QTest::keyClick(field, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(find->isEnabled());

    // Keys no command is bound to ask nothing; the command's own key, typed plain, asks its test only.
    asked = 0;
    QTest::keyClicks(field, QStringLiteral("harbour lights"));
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(asked, 0);
    QTest::keyClick(field, Qt::Key_F);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(field->text(), u"harbour lightf");

    // A refresh of other commands leaves this one as it was; a refresh of this one asks it.
    allowed = true;
    commands.refreshOnly({CommandID::undo});
    EXPECT_FALSE(find->isEnabled());
    commands.refreshOnly({CommandID::findInSong});
    EXPECT_TRUE(find->isEnabled());
}

}  // namespace
}  // namespace zoduze

// Where the keyboard is once a file panel closes, when Qt's record of the active window is lost after it.
#include "Views/Common/DialogPlacement.h"
#include "Views/Common/FilePanel.h"
#include "common/StudioTestFixture.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace zoduze::testing {
namespace {

// The window the window system reports as holding the keyboard, as the X server does.
QWidget* keyboardHeldBySystem = nullptr;
QWidget* reportKeyboardHeldBySystem()
{
    return keyboardHeldBySystem;
}

QString windowName(const QWidget* window)
{
    return window ? window->objectName() : QStringLiteral("nothing");
}

// Under a window manager that gave the keyboard back to the window as the panel closed, X reports no new focus
// to it, and Qt, which saw the panel lose the focus, drops its active window a moment later. Every file panel
// of the program ends this way (Import Audio, Import Song, Open Project, Locate, the exports' save panels).
TEST(DialogPlacement, TheWindowTheSystemKeepsTheKeyboardOnIsActiveAgainWhenQtLosesItAfterAPanelCloses)
{
    DialogPlacement::follow();
    DialogPlacement::setKeyboardWindowSource(reportKeyboardHeldBySystem);
    enum class Holder { window, sheet, anotherProgram };
    struct Case {
        const char* what;
        bool overSheet;
        Holder holder;
        const char* expectedWindow;  // empty: none
        const char* expectedFocus;
    };
    const Case cases[] = {
        {"a panel over the window", false, Holder::window, "song-window", "import-button"},
        {"a panel over a sheet, the system on the window it blocks", true, Holder::window, "sheet", "sheet-field"},
        {"a panel over a sheet, the system on the sheet", true, Holder::sheet, "sheet", "sheet-field"},
        {"the writer turned to another program", false, Holder::anotherProgram, "", ""},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        QWidget window;
        window.setObjectName(QStringLiteral("song-window"));
        auto* layout = new QVBoxLayout(&window);
        auto* title = new QLineEdit(&window);
        auto* import = new QPushButton(QStringLiteral("Import Audio"), &window);
        import->setObjectName(QStringLiteral("import-button"));
        layout->addWidget(title);
        layout->addWidget(import);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        import->setFocus();

        std::unique_ptr<QDialog> sheet;
        QWidget* panelParent = &window;
        if (each.overSheet) {
            sheet = std::make_unique<QDialog>(&window);
            sheet->setObjectName(QStringLiteral("sheet"));
            sheet->setWindowModality(Qt::WindowModal);
            auto* field = new QLineEdit(sheet.get());
            field->setObjectName(QStringLiteral("sheet-field"));
            sheet->show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
            field->setFocus();
            panelParent = sheet.get();
        }

        QTimer::singleShot(0, [] {
            if (auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) panel->reject();
        });
        OpenPanelRequest request;
        request.title = QStringLiteral("Import Audio");
        FilePanel::shared().open(panelParent, request);
        QTest::qWait(50);  // what follows the panel's closing is done

        switch (each.holder) {
        case Holder::window: keyboardHeldBySystem = &window; break;
        case Holder::sheet: keyboardHeldBySystem = sheet.get(); break;
        case Holder::anotherProgram: keyboardHeldBySystem = nullptr; break;
        }

        QApplication::setActiveWindow(nullptr);

        const QString expectedWindow = QString::fromLatin1(each.expectedWindow);
        const auto settled = [&] {
            const QWidget* focus = QApplication::focusWidget();
            return windowName(QApplication::activeWindow()) == expectedWindow && focus
                && focus->objectName() == QLatin1String(each.expectedFocus);
        };
        if (expectedWindow.isEmpty()) {
            QTest::qWait(200);
            EXPECT_EQ(QApplication::activeWindow(), nullptr) << "the keyboard is not taken from another program";
        } else {
            EXPECT_TRUE(StudioTestFixture::waitFor(settled))
                << "active: " << windowName(QApplication::activeWindow()).toStdString()
                << ", focus: " << windowName(QApplication::focusWidget()).toStdString();
        }
        keyboardHeldBySystem = nullptr;
    }
    DialogPlacement::setKeyboardWindowSource(nullptr);
}

}  // namespace
}  // namespace zoduze::testing

/*
 * Shows a small window with a coloured label, saves it with saveScreenshot and reads the picture
 * back to check its path, size and colour.
 */
#include "common/Screenshot.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

TEST(Screenshot, SavesWhatAWidgetShowsUnderTheTestsName)
{
    // Widget tests get a QApplication from the shared main.
    ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("Zazadu Vodoro"));
    // Without this the label would let the window's background show through, and the colour check
    // below would fail.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(0x0d, 0x0c, 0x0a));
    label->setPalette(palette);
    layout->addWidget(label);
    window.resize(240, 80);
    window.show();

    const QString path = testing::saveScreenshot(&window, QStringLiteral("first-state"));
    EXPECT_EQ(path,
              QString::fromUtf8(testing::screenshotDirectory())
                  + QStringLiteral("/Screenshot.SavesWhatAWidgetShowsUnderTheTestsName.first-state.png"));
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    // The picture is in device pixels: at a ratio of 2 it would be 480 by 160, which divides back
    // to 240 by 80.
    EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(240, 80));
    // Beside its text the label shows its own background.
    EXPECT_EQ(image.pixelColor(image.width() * 9 / 10, image.height() / 2).rgb() & 0xffffff, 0x0d0c0aU);
    QFile::remove(path);

    // With no state given, the name ends right after the test's own name.
    EXPECT_TRUE(testing::saveScreenshot(&window).endsWith(
        QStringLiteral("/Screenshot.SavesWhatAWidgetShowsUnderTheTestsName.png")));
}

}  // namespace
}  // namespace zoduze

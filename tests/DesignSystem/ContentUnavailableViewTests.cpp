/*
 * Checks a placeholder view made of a symbol, a title, an optional description and action buttons.
 * The labels are found by object name through findChild, so those names are part of what is
 * tested. One test clicks an action and then changes the description in place, the other starts
 * from a title alone and swaps palettes to see the symbol redrawn. Both show the view before
 * asking isVisible, since a child reports false until its window is shown.
 */
#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/StudioSymbols.h"

#include "common/Screenshot.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

// The symbol test compares against this WindowText value written out again, so the two must change
// together.
QPalette darkWindowPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x0D, 0x0C, 0x0A));
    palette.setColor(QPalette::WindowText, QColor(0xF2, 0xEB, 0xDF));
    palette.setColor(QPalette::Button, QColor(0x2A, 0x27, 0x22));
    palette.setColor(QPalette::ButtonText, QColor(0xF2, 0xEB, 0xDF));
    return palette;
}

// Antialiased edges are only partly opaque, so the pixel with the highest alpha is taken as the
// colour the symbol was drawn in. The first of equal pixels wins, and rgb() leaves the alpha out
// of the comparison.
QRgb drawnColour(const QLabel* label)
{
    const QImage image = label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    QColor strongest(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() > strongest.alpha()) strongest = image.pixelColor(x, y);
        }
    }
    return strongest.rgb();
}

TEST(ContentUnavailableView, ShowsSymbolTitleDescriptionAndActions)
{
    ContentUnavailableView view(QStringLiteral("externaldrive.badge.exclamationmark"),
                                QStringLiteral("Local storage is unavailable"),
                                QStringLiteral("Zazadu Vodoro cannot safely open its local storage."));
    view.setPalette(darkWindowPalette());
    view.setAutoFillBackground(true);
    view.resize(640, 420);
    QPushButton* quit = view.addAction(QStringLiteral("Quit Zazadu Vodoro"));
    // The spy has to exist before the click, as it records only signals sent after it is
    // connected.
    QSignalSpy clicked(quit, &QPushButton::clicked);
    view.show();

    auto* title = view.findChild<QLabel*>(QStringLiteral("content-unavailable-title"));
    auto* description = view.findChild<QLabel*>(QStringLiteral("content-unavailable-description"));
    auto* symbol = view.findChild<QLabel*>(QStringLiteral("content-unavailable-symbol"));
    // Stops the test here if a name finds nothing, before the pointers are used below.
    ASSERT_TRUE(title && description && symbol);
    EXPECT_EQ(title->text(), view.title());
    EXPECT_EQ(view.title(), u"Local storage is unavailable");
    EXPECT_TRUE(description->isVisible());
    EXPECT_EQ(description->text(), u"Zazadu Vodoro cannot safely open its local storage.");
    EXPECT_FALSE(symbol->pixmap().isNull());
    EXPECT_TRUE(quit->isVisible());
    QTest::mouseClick(quit, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    testing::saveScreenshot(&view);

    // A long one wraps inside one column and keeps every line.
    view.setDescription(QStringLiteral("Zazadu Vodoro could not open its local storage and is using a temporary "
                                       "folder for this session. Quit, free some space, and open it again."));
    // The view is 640 wide, so this limit has to come from the text column and not from the
    // window. The size is read straight after the setter, with no event loop turn between, so
    // setDescription must leave the layout up to date.
    EXPECT_LE(description->width(), 420);
    EXPECT_GE(description->height(), 2 * description->fontMetrics().lineSpacing());
    testing::saveScreenshot(&view, QStringLiteral("wrapped"));

    // A description is shown as given, markup included; taking it away hides it.
    view.setDescription(QStringLiteral("<b>Disk full</b>"));
    EXPECT_EQ(description->text(), u"<b>Disk full</b>");
    // A QLabel guesses the format by default and would take the tags for rich text, so the plain
    // format has to be set.
    EXPECT_EQ(description->textFormat(), Qt::PlainText);
    view.setDescription(std::nullopt);
    EXPECT_FALSE(description->isVisible());
    EXPECT_EQ(view.description(), std::nullopt);
}

TEST(ContentUnavailableView, ATitleAloneInTheWindowsOwnPalette)
{
    ContentUnavailableView view(QStringLiteral("music.note"), QStringLiteral("Song unavailable"));
    view.resize(480, 320);
    view.show();
    // The window is already shown, so false here means the label itself is hidden.
    EXPECT_FALSE(view.findChild<QLabel*>(QStringLiteral("content-unavailable-description"))->isVisible());
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("content-unavailable-actions"))->isVisible());

    // The symbol follows the palette the window has, not a fixed colour.
    auto* symbol = view.findChild<QLabel*>(QStringLiteral("content-unavailable-symbol"));
    QPalette light;
    light.setColor(QPalette::WindowText, Qt::black);
    view.setPalette(light);
    // The pixmap is read right after setPalette, so the view has to redraw the symbol while it
    // handles the palette change, not at a later paint.
    EXPECT_EQ(drawnColour(symbol), QColor(Qt::black).rgb());
    view.setPalette(darkWindowPalette());
    EXPECT_EQ(drawnColour(symbol), QColor(0xF2, 0xEB, 0xDF).rgb());
    view.setPalette(light);
    testing::saveScreenshot(&view);
}

}  // namespace
}  // namespace zoduze

/*
 * Checks the symbol set through its four entry points: the list of names, the lookup, and drawing
 * as a pixmap or an icon. Drawings are judged by their most opaque pixel, which carries the
 * requested colour without the fading of antialiased edges. The tests cover known and unknown
 * names, sharpness at higher densities, the disabled look, and the sharing of repeated drawings.
 * The sharing test compares cache keys, which are equal when two pixmaps have the same data.
 */
#include "DesignSystem/StudioSymbols.h"

#include <QImage>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

// The most opaque pixel of a drawing, unpremultiplied.
QColor strongestPixel(const QPixmap& pixmap)
{
    // This format keeps colour and alpha apart, so a half-covered pixel does not read as a darker
    // colour.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QColor strongest(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor color = image.pixelColor(x, y);
            // Strictly greater, so the first of equally opaque pixels is kept. A null pixmap has
            // no pixels to visit and gives the fully transparent start colour.
            if (color.alpha() > strongest.alpha()) strongest = color;
        }
    }
    return strongest;
}

TEST(StudioSymbols, DrawsEveryNamedSymbolInTheGivenColour)
{
    // The names the library, the song workspace and the window shell show.
    const char* const named[] = {
        "clock",
        "clock.arrow.circlepath",
        "curlybraces",
        "doc.richtext",
        "doc.text",
        "lightbulb",
        "pin",
        "music.note.list",
        "pencil",
        "pin.fill",
        "pin.slash",
        "person.2",
        "text.bubble",
        "archivebox",
        "tag",
        "book.pages",
        "waveform",
        "point.3.connected.trianglepath.dotted",
        "shippingbox",
        "slider.horizontal.3",
        "minus.circle",
        "square.and.arrow.up",
        "tablecells",
        "text.alignleft",
        "music.note",
        "externaldrive.badge.exclamationmark",
        "chevron.down",
        "chevron.left",
        "chevron.up",
        "waveform.badge.plus",
        "arrow.up.arrow.down",
        "arrow.down",
        "arrow.up",
        "folder",
        "square.and.arrow.down",
        "square.stack.3d.up",
        "plus",
        "magnifyingglass",
        "sidebar.left",
        "sidebar.right",
        "rectangle.center.inset.filled",
        "rectangle.split.3x1",
        "checkmark",
        "ellipsis",
        "checkmark.circle",
        "checkmark.shield",
        "exclamationmark.triangle",
        "circle.fill",
        "arrow.triangle.2.circlepath",
        "arrow.triangle.branch",
        "cloud",
        "internaldrive",
        "checkmark.circle.fill",
        "line.3.horizontal.decrease.circle",
        "line.3.horizontal.decrease.circle.fill",
        "icloud.slash",
        "info.circle",
        "arrow.right.circle",
        "checkmark.seal",
        "link",
        "link.badge.plus",
        "lock.fill",
        "lock.shield",
        "tray.and.arrow.down",
        "mappin.and.ellipse",
        "eye",
        "globe",
        "text.cursor",
        "music.mic",
        "music.mic.circle.fill",
        "pause.fill",
        "play.fill",
        "rectangle.stack",
        "stop.fill",
        "text.magnifyingglass",
        "book.closed",
        "bookmark.fill",
        "flag",
        "mic",
        "repeat",
        "repeat.circle.fill",
        "text.quote",
        "arrow.counterclockwise",
        "checklist",
        "lifepreserver",
        "mic.fill",
        "trash",
        "link.circle",
        "waveform.badge.exclamationmark",
        "arrow.up.right",
        "exclamationmark.circle",
        "hourglass",
        "xmark.circle.fill",
        "cursorarrow.click.2",
        "guitars",
        "return",
        "metronome",
        "minus.rectangle",
        "pencil.line",
        "person",
        "plus.rectangle",
        "record.circle",
        "desktopcomputer",
        "key",
        "lock",
        "text.document",
    };
    // The three channels differ, so a drawing with swapped channels or a plain grey cannot pass
    // for the right colour.
    const QColor bronze(0xB0, 0x8D, 0x57);
    const QStringList names = StudioSymbols::names();
    for (const char* name : named) {
        SCOPED_TRACE(name);
        const QString symbol = QString::fromLatin1(name);
        // The list and the lookup are asked separately, so that they cannot disagree about which
        // names exist.
        EXPECT_TRUE(names.contains(symbol));
        EXPECT_TRUE(StudioSymbols::contains(symbol));
        const QPixmap drawn = StudioSymbols::pixmap(symbol, QSize(32, 32), bronze);
        // A null pixmap has another size and fails here, which ends the test before its pixels are
        // read.
        ASSERT_EQ(drawn.size(), QSize(32, 32));
        const QColor strongest = strongestPixel(drawn);
        // Comes before the colour check because only a fully opaque pixel is sure to keep the
        // exact colour; a partly covered one can lose some to rounding.
        EXPECT_EQ(strongest.alpha(), 255) << "a drawing with no solid stroke";
        EXPECT_EQ(strongest.rgb(), bronze.rgb());
        EXPECT_FALSE(StudioSymbols::icon(symbol, bronze).isNull());
    }
    // Callers get the names in ascending order, by QString's case-sensitive comparison.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

TEST(StudioSymbols, AnUnknownNameGivesNothing)
{
    // Names must match exactly: capitals, a file ending, a path, a trailing slash or a leading
    // space are not tidied up into the known name clock.
    for (const char* name : {"", "no.such.symbol", "Clock", "clock.svg", "../symbols/clock", "clock/", " clock"}) {
        SCOPED_TRACE(name);
        const QString symbol = QString::fromLatin1(name);
        EXPECT_FALSE(StudioSymbols::contains(symbol));
        EXPECT_TRUE(StudioSymbols::icon(symbol, Qt::white).isNull());
        EXPECT_TRUE(StudioSymbols::pixmap(symbol, QSize(16, 16), Qt::white).isNull());
    }
}

TEST(StudioSymbols, IconsAreSharpAtEveryScaleAndFaintWhenDisabled)
{
    const QIcon icon = StudioSymbols::icon(QStringLiteral("music.note"), Qt::white);
    // A 24 by 24 icon at ratio 2 must be drawn with 48 by 48 real pixels, not scaled up from the
    // smaller picture.
    const QPixmap retina = icon.pixmap(QSize(24, 24), 2.0);
    EXPECT_EQ(retina.size(), QSize(48, 48));
    EXPECT_EQ(retina.devicePixelRatio(), 2.0);
    EXPECT_EQ(strongestPixel(icon.pixmap(QSize(24, 24))).alpha(), 255);
    // Even the strongest pixel of the disabled icon stays below half opacity, while the normal one
    // reaches 255.
    EXPECT_LT(strongestPixel(icon.pixmap(QSize(24, 24), QIcon::Disabled)).alpha(), 128);
}

TEST(StudioSymbols, ARepeatedDrawingIsSharedAndNeverMixedWithAnother)
{
    const QString note = QStringLiteral("music.note");
    const QColor bronze(0xB0, 0x8D, 0x57);
    const QPixmap first = StudioSymbols::pixmap(note, QSize(20, 20), bronze);
    // The same name, size and colour must return the stored drawing, not an equal copy drawn
    // again.
    EXPECT_EQ(StudioSymbols::pixmap(note, QSize(20, 20), bronze).cacheKey(), first.cacheKey());

    // Each part of the request still gives its own drawing.
    const QPixmap white = StudioSymbols::pixmap(note, QSize(20, 20), Qt::white);
    EXPECT_EQ(strongestPixel(white).rgb(), QColor(Qt::white).rgb());
    // Read again after the white request, which shows that the shared bronze drawing was not
    // recoloured.
    EXPECT_EQ(strongestPixel(first).rgb(), bronze.rgb());
    // Differs from the first request in alpha alone. If the stored drawing were looked up by red,
    // green and blue only, the opaque one would come back.
    const QPixmap faint = StudioSymbols::pixmap(note, QSize(20, 20), QColor(0xB0, 0x8D, 0x57, 100));
    EXPECT_LT(strongestPixel(faint).alpha(), 255);
    // Only the height differs, so both sides of the size have to be part of the lookup.
    EXPECT_EQ(StudioSymbols::pixmap(note, QSize(20, 24), bronze).size(), QSize(20, 24));
    // The size is in logical pixels, so 20 at ratio 2 gives 40 real ones and must not return the
    // drawing made for ratio 1.
    const QPixmap retina = StudioSymbols::pixmap(note, QSize(20, 20), bronze, 2.0);
    EXPECT_EQ(retina.size(), QSize(40, 40));
    EXPECT_EQ(retina.devicePixelRatio(), 2.0);
    // Same size and colour under another name, the last part of the request to be told apart.
    EXPECT_NE(StudioSymbols::pixmap(QStringLiteral("clock"), QSize(20, 20), bronze).cacheKey(), first.cacheKey());
}

}  // namespace
}  // namespace zoduze

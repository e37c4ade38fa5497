#include "Views/Common/StudioBrandLogo.h"

#include "DesignSystem/StudioAppearance.h"

#include "common/Screenshot.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

// The resource macros name global functions: they cannot be used inside a namespace.
static void removeBrandArtwork()
{
    Q_CLEANUP_RESOURCE(brand);
}

static void restoreBrandArtwork()
{
    Q_INIT_RESOURCE(brand);
}

namespace zoduze {
namespace {

// What the artwork `file` looks like drawn into `size` the way the logo fits it: scaled, proportions kept,
// centred, over the logo's own backdrop; at the screen's scale, as the logo's own picture is.
QImage artwork(const QString& file, const QPalette& palette, QSize size)
{
    const qreal scale = qApp->devicePixelRatio();
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(palette.color(QPalette::Window));
    QSvgRenderer renderer(file);
    EXPECT_TRUE(renderer.isValid()) << file.toStdString();
    QSizeF fitted = renderer.defaultSize();
    fitted.scale(QSizeF(size), Qt::KeepAspectRatio);
    QRectF target(QPointF(), fitted);
    target.moveCenter(QRectF(QPoint(), size).center());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, target);
    return image;
}

QImage shown(QWidget& logo)
{
    return logo.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QPalette lightPalette()
{
    QPalette palette(Qt::white);
    palette.setColor(QPalette::Window, QColor(0xf4, 0xf2, 0xee));
    palette.setColor(QPalette::WindowText, Qt::black);
    return palette;
}

TEST(StudioBrandLogo, ShowsTheArtworkOfItsColourSchemeAndSwitchesWithThePalette)
{
    StudioBrandLogo logo;
    logo.setAutoFillBackground(true);
    logo.resize(252, 180);  // taller than the artwork: it is centred, not stretched
    EXPECT_EQ(logo.accessibleName(), u"Zazadu Vodoro");

    struct Row {
        const char* scheme;
        QPalette palette;
        QString file;
        QString other;
    };
    const Row rows[] = {
        {"dark", StudioAppearance::darkPalette(), QStringLiteral(":/brand/zoduze-studio-drk.svg"),
         QStringLiteral(":/brand/zoduze-studio-lte.svg")},
        {"light", lightPalette(), QStringLiteral(":/brand/zoduze-studio-lte.svg"),
         QStringLiteral(":/brand/zoduze-studio-drk.svg")},
        {"dark", StudioAppearance::darkPalette(), QStringLiteral(":/brand/zoduze-studio-drk.svg"),
         QStringLiteral(":/brand/zoduze-studio-lte.svg")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scheme);
        logo.setPalette(row.palette);
        const QImage image = shown(logo);
        EXPECT_EQ(image, artwork(row.file, row.palette, logo.size()));
        EXPECT_NE(image, artwork(row.other, row.palette, logo.size()));
        testing::saveScreenshot(&logo, QString::fromUtf8(row.scheme));
    }

    // Each scheme's artwork is read once and kept: it goes on showing after the resources are gone.
    const QImage dark = shown(logo);
    const QImage light = artwork(QStringLiteral(":/brand/zoduze-studio-lte.svg"), lightPalette(), logo.size());
    removeBrandArtwork();
    logo.setPalette(lightPalette());
    EXPECT_EQ(shown(logo), light);
    logo.setPalette(StudioAppearance::darkPalette());
    EXPECT_EQ(shown(logo), dark);
    restoreBrandArtwork();
}

TEST(StudioBrandLogo, WithoutTheArtworkShowsTheNameWhiteInTheDarkScheme)
{
    removeBrandArtwork();
    StudioBrandLogo logo;
    logo.setAutoFillBackground(true);
    logo.resize(200, 40);
    EXPECT_EQ(logo.accessibleName(), u"Zazadu Vodoro");

    struct Row {
        const char* scheme;
        QPalette palette;
        QColor text;
    };
    const Row rows[] = {
        {"dark", StudioAppearance::darkPalette(), Qt::white},
        {"light", lightPalette(), Qt::black},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scheme);
        logo.setPalette(row.palette);
        const QImage image = shown(logo);
        // The name's strokes are drawn in the text colour: it is the colour farthest from the backdrop.
        const QColor backdrop = row.palette.color(QPalette::Window);
        QColor farthest = backdrop;
        auto distance = [&backdrop](QColor c) { return std::abs(c.lightness() - backdrop.lightness()); };
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (distance(image.pixelColor(x, y)) > distance(farthest)) farthest = image.pixelColor(x, y);
        EXPECT_EQ(farthest.rgb(), row.text.rgb());
        testing::saveScreenshot(&logo, QString::fromUtf8(row.scheme));
    }
    QFont expected = QApplication::font();
    expected.setPixelSize(17);
    expected.setWeight(QFont::DemiBold);
    EXPECT_EQ(logo.sizeHint(), QFontMetrics(expected).size(Qt::TextSingleLine, QStringLiteral("Zazadu Vodoro")));
    restoreBrandArtwork();
}

}  // namespace
}  // namespace zoduze

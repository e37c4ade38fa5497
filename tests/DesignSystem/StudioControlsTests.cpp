/*
 * Renders the studio buttons, check boxes, panels, shapes and eyebrow label off a dark backdrop
 * and compares single pixels with the palette. Most tests place a control on a Backdrop, grab the
 * whole window and read a point given in the control's own coordinates, so a translucent fill is
 * judged as it blends with what lies behind. Sample points are chosen where only one thing is
 * painted, such as the padding beside a label. The check box test also changes the application's
 * palette and has to put it back at its end.
 */
#include "DesignSystem/StudioAppearance.h"
#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioEyebrow.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "DesignSystem/StudioShapes.h"

#include "common/PageChecks.h"
#include "common/Screenshot.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

// A known backdrop behind the controls, in the dark window palette.
class Backdrop : public QWidget {
public:
    // The palette is set on the widget itself, so the backdrop keeps its colour whatever palette
    // the application has at the time.
    Backdrop()
    {
        setPalette(StudioAppearance::darkPalette());
        setAutoFillBackground(true);
    }
    // Each call renders the window and its children afresh, so a state change just before it is
    // already in the picture. The mapped point is used directly as an image pixel, which fits a
    // device pixel ratio of 1.
    QColor pixel(const QWidget* child, QPoint at) { return grab().toImage().pixelColor(child->mapTo(this, at)); }
};

// With the default tolerance of 0 the channels must match exactly. Alpha is not compared; a
// failure prints the colour that was found.
void expectColour(const QColor& shown, const QColor& expected, int tolerance = 0)
{
    EXPECT_NEAR(shown.red(), expected.red(), tolerance) << shown.name().toStdString();
    EXPECT_NEAR(shown.green(), expected.green(), tolerance) << shown.name().toStdString();
    EXPECT_NEAR(shown.blue(), expected.blue(), tolerance) << shown.name().toStdString();
}

// `over` seen through white at `opacity`.
QColor whiteOver(const QColor& over, double opacity)
{
    // Moves each channel towards 255 by the given share and rounds: 13 at 0.08 gives 13 + 242 *
    // 0.08 = 32.36, so 32, and at 0.025 it gives 19.
    auto mix = [opacity](int channel) { return int(std::lround(channel + (255 - channel) * opacity)); };
    return {mix(over.red()), mix(over.green()), mix(over.blue())};
}

// A button with the given look at its own size on `backdrop`, shown.
QPushButton* placeButton(Backdrop& backdrop, const QString& label, void (*look)(QPushButton*))
{
    // The layout is installed on the backdrop, so addWidget makes the backdrop the button's parent
    // and owner. The stretch takes the spare width; without it the button could grow and the width
    // checks would measure the layout instead of the look.
    auto* layout = new QHBoxLayout(&backdrop);
    auto* button = new QPushButton(label);
    look(button);
    layout->addWidget(button);
    layout->addStretch();
    backdrop.resize(400, 80);
    backdrop.show();
    return button;
}

// The label's width as Qt lays out a single line of it.
int labelWidth(const QPushButton* button)
{
    // The mnemonic flag keeps an ampersand that marks a shortcut from being counted as a drawn
    // character.
    return QFontMetrics(button->font()).size(Qt::TextShowMnemonic, button->text()).width();
}

TEST(StudioButtonStyle, PrimaryFitsItsLabelAndDarkensWhilePressed)
{
    Backdrop backdrop;
    auto* button = placeButton(backdrop, QStringLiteral("Export"), &StudioPrimaryButtonStyle::apply);

    EXPECT_EQ(button->font().pixelSize(), 13);
    EXPECT_EQ(button->font().weight(), QFont::DemiBold);
    EXPECT_GE(button->height(), 38);
    // 32 is the left and right padding together, 16 on each side, which puts x = 8 below in the
    // middle of the left one.
    EXPECT_EQ(button->width(), labelWidth(button) + 32);

    // The middle of the left padding: fill only, no text.
    const QPoint fill(8, button->height() / 2);
    expectColour(backdrop.pixel(button, fill), StudioPalette::patinaBronzeBright());
    // A press without a release keeps the button down, so the next grab catches the pressed look.
    QTest::mousePress(button, Qt::LeftButton);
    expectColour(backdrop.pixel(button, fill), StudioPalette::patinaBronze());
    QTest::mouseRelease(button, Qt::LeftButton);
    expectColour(backdrop.pixel(button, fill), StudioPalette::patinaBronzeBright());
    // Outside the rounded corner the backdrop shows.
    expectColour(backdrop.pixel(button, QPoint(0, 0)), StudioPalette::scoreBlack());

    // No look of its own when disabled.
    button->setEnabled(false);
    expectColour(backdrop.pixel(button, fill), StudioPalette::patinaBronzeBright());
    button->setEnabled(true);

    // A tint takes the fill's place, darker while pressed.
    StudioPrimaryButtonStyle::setTint(button, StudioPalette::signalRed());
    expectColour(backdrop.pixel(button, fill), StudioPalette::signalRed());
    QTest::mousePress(button, Qt::LeftButton);
    // darker(115) divides the brightness by 1.15, so the red channel of 194 falls to about 169.
    expectColour(backdrop.pixel(button, fill), StudioPalette::signalRed().darker(115));
    QTest::mouseRelease(button, Qt::LeftButton);
}

TEST(StudioButtonStyle, SecondaryShowsAFaintFillThatRisesWhilePressedAndAStrongHairline)
{
    Backdrop backdrop;
    auto* button = placeButton(backdrop, QStringLiteral("Later"), &StudioSecondaryButtonStyle::apply);

    EXPECT_EQ(button->font().weight(), QFont::Medium);
    EXPECT_EQ(button->height(), 36);
    // 26 is 13 of padding on each side, so the sample at x = 6 stays clear of the label.
    EXPECT_EQ(button->width(), labelWidth(button) + 26);

    const QPoint fill(6, button->height() / 2);
    const QColor& behind = StudioPalette::scoreBlack();
    // The fill is white at a low opacity, so the expected colour is worked out over the backdrop.
    // The tolerance of 1 leaves room for rounding when the opacity is stored and blended.
    expectColour(backdrop.pixel(button, fill), whiteOver(behind, 0.025), 1);
    QTest::mousePress(button, Qt::LeftButton);
    expectColour(backdrop.pixel(button, fill), whiteOver(behind, 0.08), 1);
    QTest::mouseRelease(button, Qt::LeftButton);
    expectColour(backdrop.pixel(button, fill), whiteOver(behind, 0.025), 1);
    // The edge pixel carries the fill and half of the stroke's coverage.
    const QColor edge = backdrop.pixel(button, QPoint(0, button->height() / 2));
    // The fill alone gives a red of 19 over the backdrop's 13, so the edge must be above 24 to
    // show that a stroke lies on it.
    EXPECT_GT(edge.red(), whiteOver(behind, 0.025).red() + 5);
}

TEST(StudioButtonStyle, EitherLookCanBeGivenAndTakenBackByTheSameButton)
{
    QPushButton button(QStringLiteral("Save"));
    StudioPrimaryButtonStyle::apply(&button);
    StudioSecondaryButtonStyle::apply(&button);
    // The second apply has to replace the first style, not stack on it: the button's own style
    // must now be the secondary one.
    EXPECT_NE(qobject_cast<StudioSecondaryButtonStyle*>(button.style()), nullptr);
    // The height is that of the secondary look, so nothing of the primary's larger minimum of 38
    // may remain in the size hint.
    EXPECT_EQ(button.sizeHint().height(), 36);
}

// An unticked box reads on the dark window by its outline, a ticked one by its bronze fill, and the box
// with the focus by the focus ring's colour; a radio button follows the same rules.
TEST(StudioAppearance, CheckBoxesAndRadioButtonsReadOnTheDarkWindow)
{
    // Comes before any widget is made, so the controls start out with the application's dark style
    // and palette.
    StudioAppearance::applyDark();
    Backdrop backdrop;
    auto* layout = new QVBoxLayout(&backdrop);
    auto* unticked = new QCheckBox(QStringLiteral("Unticked"));
    auto* ticked = new QCheckBox(QStringLiteral("Ticked"));
    ticked->setChecked(true);
    auto* radio = new QRadioButton(QStringLiteral("Chosen"));
    radio->setChecked(true);
    for (QWidget* each : std::initializer_list<QWidget*>{unticked, ticked, radio}) layout->addWidget(each);
    backdrop.resize(240, 140);
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));

    // Asks the button's own style where it draws the box or the circle, so the test holds no fixed
    // offsets. initFrom copies the button's rectangle and state into the option, and the result is
    // in button coordinates, as Backdrop::pixel expects.
    const auto indicator = [](QAbstractButton* button) {
        QStyleOptionButton option;
        option.initFrom(button);
        return button->style()->subElementRect(qobject_cast<QRadioButton*>(button) ? QStyle::SE_RadioButtonIndicator
                                                                                   : QStyle::SE_CheckBoxIndicator,
                                               &option, button);
    };
    const QColor window = StudioPalette::scoreBlack();
    // The outline at the middle of the box's left edge.
    const QRect box = indicator(unticked);
    const QColor edge = backdrop.pixel(unticked, QPoint(box.left(), box.center().y()));
    // Slightly under the 3.0 the palette tests ask of the computed outline colour, which leaves
    // room for how the drawn pixel is rounded and blended.
    EXPECT_GE(testing::contrastRatio(edge, window), 2.9) << edge.name().toStdString();
    // Three pixels in from the corner is past the outline and beside the tick, so the fill shows.
    // The radio button is read at its centre instead, where its mark is.
    expectColour(backdrop.pixel(ticked, indicator(ticked).topLeft() + QPoint(3, 3)),
                 StudioPalette::patinaBronzeBright(), 12);
    expectColour(backdrop.pixel(radio, indicator(radio).center()), StudioPalette::patinaBronzeBright(), 12);

    // The Tab reason makes this count as keyboard focus, the case in which styles show a focus
    // ring.
    unticked->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    // The same pixel as the outline above, so the ring's colour has to take the outline's place
    // there. The wide tolerance allows for blending at the edge.
    expectColour(backdrop.pixel(unticked, QPoint(box.left(), box.center().y())), StudioFocusRing::outer(), 40);
    testing::saveScreenshot(&backdrop, QStringLiteral("check-boxes"));
    // The palette belongs to the whole application, so tests that run later in this process would
    // otherwise start out dark.
    QApplication::setPalette(StudioAppearance::systemPalette());
}

TEST(StudioPanel, ClipsItsContentToTheRoundedCorners)
{
    Backdrop backdrop;
    backdrop.resize(260, 160);
    struct Row {
        int padding;
        QColor atInset;  // 4 px in from the left edge, half-way down
    };
    // Without padding the red content reaches the edge, so 4 px in is red. With 16 px the same
    // point falls in the padding and shows the panel's own fill.
    const Row rows[] = {{0, Qt::red}, {16, StudioPalette::tapeBrown()}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.padding);
        // The panel lives on the stack with the backdrop as parent. It is destroyed at the end of
        // each round, which takes it out of the backdrop before the next panel is placed.
        StudioPanel panel(row.padding, &backdrop);
        auto* content = new QWidget;
        // A plain child QWidget paints no background unless this is set, and the red would be
        // missing.
        content->setAutoFillBackground(true);
        QPalette red = content->palette();
        red.setColor(QPalette::Window, Qt::red);
        content->setPalette(red);
        panel.contentLayout()->addWidget(content);
        panel.setGeometry(20, 20, 200, 100);
        backdrop.show();
        // From the second round on the backdrop is already visible, and a child added to a visible
        // parent stays hidden until it is shown itself.
        panel.show();

        // The panel is 200 by 100, so its last pixels are 199 and 99. The point (1, 1) checks that
        // the curve leaves more than just the outermost pixel free.
        const QPoint corners[] = {{0, 0}, {199, 0}, {0, 99}, {199, 99}, {1, 1}};
        for (const QPoint corner : corners) expectColour(backdrop.pixel(&panel, corner), StudioPalette::scoreBlack());
        expectColour(backdrop.pixel(&panel, QPoint(4, 50)), row.atInset);
        expectColour(backdrop.pixel(&panel, QPoint(100, 50)), Qt::red);
        // With a padding of 16 the content is 200 - 32 = 168 wide and 100 - 32 = 68 high, starting
        // at (16, 16).
        EXPECT_EQ(content->geometry(), QRect(row.padding, row.padding, 200 - 2 * row.padding, 100 - 2 * row.padding));
    }
}

TEST(StudioPanel, DrawsItsCornersAntialiasedWithoutAMask)
{
    Backdrop backdrop;
    backdrop.resize(260, 160);
    for (const int padding : {0, 16}) {
        SCOPED_TRACE(padding);
        StudioPanel panel(padding, &backdrop);
        panel.setGeometry(20, 20, 200, 100);
        backdrop.show();
        panel.show();
        // A widget mask is a region of whole pixels and cannot hold partly covered ones, so the
        // rounding has to come from painting.
        EXPECT_TRUE(panel.mask().isEmpty()) << "a mask cuts the corners along whole pixels";
        // At twice the density the corner still shows the backdrop outside the curve and the fill inside it.
        QImage picture(backdrop.size() * 2, QImage::Format_ARGB32_Premultiplied);
        // Rendering still uses logical coordinates, so the panel's corner at (20, 20) lands on
        // pixel (40, 40). The second sample, 24 pixels further, is 12 logical pixels inside the
        // panel on both axes.
        picture.setDevicePixelRatio(2);
        backdrop.render(&picture);
        expectColour(picture.pixelColor(40, 40), StudioPalette::scoreBlack());
        expectColour(picture.pixelColor(40 + 24, 40 + 24), StudioPalette::tapeBrown());
        testing::saveScreenshot(&backdrop, QStringLiteral("padding-%1").arg(padding));
    }
}

TEST(StudioShapes, ContinuousCornersEaseInEarlierThanACircularArc)
{
    const QRectF rect(0, 0, 400, 300);
    const QPainterPath continuous = StudioShapes::continuousRoundedRect(rect, 100);
    QPainterPath circular;
    circular.addRoundedRect(rect, 100, 100);

    EXPECT_EQ(continuous.boundingRect(), rect);
    EXPECT_TRUE(continuous.contains(QPointF(200, 0.5)));
    // Where a circular arc starts, the continuous corner has already left the edge.
    EXPECT_TRUE(circular.contains(QPointF(100, 0.5)));
    // The arc with radius 100 leaves the top edge at x = 100, so half a pixel below the edge is
    // still inside it. The continuous curve has dropped by more than that at the same x.
    EXPECT_FALSE(continuous.contains(QPointF(100, 0.5)));
    // Both pass through the same point on the diagonal: the radius is kept.
    const QPointF diagonal(100 - 100 / std::sqrt(2.0), 100 - 100 / std::sqrt(2.0));
    // The diagonal point is at 100 - 70.71 = 29.29 on both axes. With 29.34 inside and 29.24
    // outside, the curve must cross the diagonal between them.
    EXPECT_TRUE(continuous.contains(diagonal + QPointF(0.05, 0.05)));
    EXPECT_FALSE(continuous.contains(diagonal - QPointF(0.05, 0.05)));

    // A radius beyond what the sides allow becomes a capsule, still inside the rectangle.
    const QRectF small(0, 0, 40, 16);
    // A height of 16 allows a radius of at most 8, so the 12 asked for cannot fit. The bounds must
    // still equal the rectangle, with no bulge from overlapping corners.
    EXPECT_EQ(StudioShapes::continuousRoundedRect(small, 12).boundingRect(), small);
    EXPECT_TRUE(StudioShapes::continuousRoundedRect(small, 12).contains(QPointF(8, 8)));
    // An empty rectangle gives an empty path, so a caller may pass one before a widget has a size.
    EXPECT_TRUE(StudioShapes::continuousRoundedRect(QRectF(), 12).isEmpty());
}

TEST(StudioDesignGallery, PanelEyebrowAndButtons)
{
    Backdrop gallery;
    auto* layout = new QVBoxLayout(&gallery);
    layout->setContentsMargins(24, 24, 24, 24);
    // Made without a parent; adding it to the gallery's layout below hands it over to the gallery.
    auto* panel = new StudioPanel(18);
    auto* eyebrow = new QLabel(QStringLiteral("Cloud sync"));
    studioEyebrow(eyebrow);
    auto* title = new QLabel(QStringLiteral("Everything is saved"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(17);
    title->setFont(titleFont);
    panel->contentLayout()->setSpacing(10);
    panel->contentLayout()->addWidget(eyebrow);
    panel->contentLayout()->addWidget(title);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(10);
    QList<QPushButton*> pressed;
    // The first round builds the resting row and the second the pressed one. Only the second fills
    // the list, primary first, and the pairs compared further down rely on that order.
    for (const bool down : {false, true}) {
        auto* row = new QHBoxLayout;
        auto* primary = new QPushButton(down ? QStringLiteral("Pressed") : QStringLiteral("Create Project"));
        auto* secondary = new QPushButton(down ? QStringLiteral("Pressed") : QStringLiteral("Open Project…"));
        StudioPrimaryButtonStyle::apply(primary);
        StudioSecondaryButtonStyle::apply(secondary);
        row->addWidget(primary);
        row->addWidget(secondary);
        row->addStretch();
        rows->addLayout(row);
        if (down) pressed << primary << secondary;
    }
    panel->contentLayout()->addSpacing(8);
    panel->contentLayout()->addLayout(rows);
    layout->addWidget(panel);
    gallery.resize(420, 240);
    gallery.show();
    // setDown changes the look without sending pressed or clicked, and unlike a mouse press it can
    // hold several buttons down at once.
    for (auto* button : pressed) button->setDown(true);

    // One picture serves all colour checks below, so resting and pressed buttons are compared in
    // the same rendering.
    const QImage drawn = gallery.grab().toImage();
    // The eyebrow: bronze capitals over the panel.
    EXPECT_EQ(eyebrow->font().capitalization(), QFont::AllUppercase);
    // Text is mostly antialiased edges, so one pixel within 12 of the bronze on every channel is
    // enough, and both loops stop at the first one found.
    bool bronze = false;
    const QRect eyebrowArea(eyebrow->mapTo(&gallery, QPoint(0, 0)), eyebrow->size());
    for (int y = eyebrowArea.top(); y <= eyebrowArea.bottom() && !bronze; ++y) {
        for (int x = eyebrowArea.left(); x <= eyebrowArea.right() && !bronze; ++x) {
            const QColor shown = drawn.pixelColor(x, y);
            const QColor expected = StudioPalette::patinaBronze();
            bronze = std::abs(shown.red() - expected.red()) <= 12 && std::abs(shown.green() - expected.green()) <= 12
                && std::abs(shown.blue() - expected.blue()) <= 12;
        }
    }
    EXPECT_TRUE(bronze) << "the eyebrow is not drawn in bronze";
    // Every button shows its whole label, and a pressed one looks other than its resting twin.
    const QList<QPushButton*> buttons = panel->findChildren<QPushButton*>();
    // Two rows of two buttons. The check also guards the loops below against passing over an empty
    // list.
    ASSERT_EQ(buttons.size(), 4);
    for (const QPushButton* button : buttons) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_GE(button->width(), QFontMetrics(button->font()).horizontalAdvance(button->text()));
        EXPECT_TRUE(
            QRect(QPoint(0, 0), gallery.size()).contains(QRect(button->mapTo(&gallery, QPoint(0, 0)), button->size())));
    }
    // Finds resting buttons by their text, which is unique. Both pressed ones read the same, so
    // they come from the list instead. A missing label gives null, which the assertion in the loop
    // below catches.
    const auto labelled = [&](const QString& text) {
        for (const QPushButton* button : buttons)
            if (button->text() == text) return button;
        return static_cast<const QPushButton*>(nullptr);
    };
    const std::pair<const QPushButton*, const QPushButton*> looks[] = {
        {labelled(QStringLiteral("Create Project")), pressed[0]},
        {labelled(QStringLiteral("Open Project…")), pressed[1]},
    };
    for (const auto& [resting, down] : looks) {
        ASSERT_TRUE(resting && down->isDown() && !resting->isDown());
        // Eight pixels in is still left padding for both looks, 16 wide on the primary and 13 on
        // the secondary, so fills are compared and not letters.
        const QPoint fill(8, resting->height() / 2);
        EXPECT_NE(drawn.pixelColor(resting->mapTo(&gallery, fill)), drawn.pixelColor(down->mapTo(&gallery, fill)))
            << "a pressed button looks like a resting one";
    }

    testing::saveScreenshot(&gallery);
}

}  // namespace
}  // namespace zoduze

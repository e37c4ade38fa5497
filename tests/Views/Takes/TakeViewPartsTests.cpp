/*
 * Checks the small pieces that takes are shown with: the time text, the geometry and input of the
 * waveform, the rename sheet and the recording meter's fill. Pure functions are checked through
 * tables of inputs and results, while the widgets are shown and then driven by real mouse, key and
 * accessibility events. What a widget reports arrives through a callback that appends to a local
 * list, so a test can tell "reported once" from "reported twice" or "not at all". Lists are
 * cleared between steps where the count matters. The widgets hold no model, so nothing here needs
 * a workspace or a stored song.
 */
#include "DesignSystem/StudioAppearance.h"
#include "Domain/Coding/Text.h"
#include "Views/Takes/RecordingStrip.h"
#include "Views/Takes/TakeAnnotationRenameSheet.h"
#include "Views/Takes/TakeTimeText.h"
#include "Views/Takes/WaveformView.h"
#include "common/DarkAppearance.h"
#include "common/PageChecks.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zoduze::testing {
namespace {

class TakeViewPartsTest : public testing::DarkAppearanceTest {
protected:
};

// Rounding comes before the split into minutes and seconds: 59.5 becomes 60 whole seconds and so
// reads 1:00, not 0:60. Minutes are not carried into hours, so 3725.4 rounds to 3725 = 62 * 60 + 5
// and reads 62:05. NaN, both infinities and negative times read 0:00.
TEST_F(TakeViewPartsTest, FormatTimeRoundsHalvesAwayFromZeroAndNeverWrapsOrOverflows)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const std::pair<double, const char*> rows[] = {
        {std::nan(""), "0:00"}, {infinity, "0:00"}, {-infinity, "0:00"}, {-3, "0:00"},    {0.49, "0:00"},
        {0.5, "0:01"},          {59.5, "1:00"},     {61, "1:01"},        {3600, "60:00"}, {3725.4, "62:05"},
    };
    for (const auto& [seconds, text] : rows) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(formatTime(seconds), QString::fromLatin1(text));
    }
    // Far beyond any take, the text still comes out whole: minutes and two-digit seconds.
    EXPECT_TRUE(formatTime(1e300).contains(QRegularExpression(QStringLiteral("^\\d+:\\d\\d$"))));
}

// In a view 300 wide three bars are 100 apart and 60 wide, and peaks of 0.5, 1 and 0.2 give
// heights of 45, 90 and 18, centred on y = 50. The played flags fit index / (count - 1) <=
// progress: at one half, bars 0 and 1 (0 and 0.5) are played and bar 2 (1) is not. A lone bar has
// no such fraction, as the divisor would be zero, so it has its own row.
TEST_F(TakeViewPartsTest, WaveformBarsFollowTheirPeaksAndThePlayedFraction)
{
    const QSizeF size(300, 100);
    struct Row {
        const char* what;
        QList<float> samples;
        double progress;
        QList<bool> played;
    };
    const Row rows[] = {
        {"three bars at one half", {0.5F, 1.0F, 0.2F}, 0.5, {true, true, false}},
        {"at the start only the first bar is played", {0.5F, 1.0F, 0.2F}, 0, {true, false, false}},
        {"at the end every bar is played", {0.5F, 1.0F, 0.2F}, 1, {true, true, true}},
        {"a single bar is played from the start", {0.7F}, 0, {true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QList<WaveformView::Bar> bars = WaveformView::bars(row.samples, row.progress, size);
        // An assertion rather than an expectation, because the loop below indexes the row's lists
        // by the bar's number.
        ASSERT_EQ(bars.size(), row.played.size());
        for (qsizetype i = 0; i < bars.size(); ++i) {
            EXPECT_EQ(bars[i].played, row.played[i]) << "bar " << i;
            const double step = size.width() / double(bars.size());
            EXPECT_DOUBLE_EQ(bars[i].rect.x(), step * double(i));
            EXPECT_DOUBLE_EQ(bars[i].rect.width(), step * 0.6);
            // The peak is widened to double before it is multiplied. EXPECT_DOUBLE_EQ allows only
            // 4 units in the last place, and a product rounded to float on the way would miss
            // that.
            EXPECT_DOUBLE_EQ(bars[i].rect.height(), 100 * double(row.samples[i]) * 0.9);
            EXPECT_DOUBLE_EQ(bars[i].rect.center().y(), 50);
        }
    }

    // No peaks: 96 placeholders evenly spaced, 0.108 of the height tall.
    const QList<WaveformView::Bar> placeholders = WaveformView::bars({}, 0.5, size);
    ASSERT_EQ(placeholders.size(), 96);
    // 300 / 96 is a step of 3.125, so the last placeholder starts at 296.875.
    EXPECT_DOUBLE_EQ(placeholders[95].rect.x(), 300.0 / 96 * 95);
    EXPECT_NEAR(placeholders[10].rect.height(), 10.8, 1e-4);
    // At one half the border falls between these two: 47 / 95 is about 0.495 and 48 / 95 about
    // 0.505.
    EXPECT_TRUE(placeholders[47].played);
    EXPECT_FALSE(placeholders[48].played);

    // Silence and negative peaks still show a 2-pixel bar; a view without width draws 1-pixel bars at its edge.
    for (const WaveformView::Bar& bar : WaveformView::bars({0.0F, -0.4F}, 0, size)) EXPECT_EQ(bar.rect.height(), 2);
    // Six tenths of a zero step would be no width at all, so the width has a floor of one pixel,
    // as the height has one of two.
    for (const WaveformView::Bar& bar : WaveformView::bars({0.3F, 0.9F}, 0, QSizeF(0, 40))) {
        EXPECT_EQ(bar.rect.x(), 0);
        EXPECT_EQ(bar.rect.width(), 1);
    }
}

// A steady tone's peaks are all equally loud. At the width a take card gives its waveform, 256 bars are about
// two pixels apart: each must still be drawn as a bar of its own, not smeared with its neighbours into one even
// band that reads as an empty waveform.
TEST_F(TakeViewPartsTest, AToneDrawsEveryBarApartAtTheCardsWidth)
{
    // At 514 the step is 514 / 256, about 2.01 pixels, of which a bar takes six tenths, about 1.2.
    // At 1020 it is nearly 4. The narrowest width leaves the smallest gap and is the hardest case.
    for (const int width : {514, 700, 1020}) {
        SCOPED_TRACE(width);
        WaveformView view(QList<float>(256, 1.0F), 0, {});
        // Without the focus ring along its edges.
        view.setFocusPolicy(Qt::NoFocus);
        view.resize(width, 72);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        const qreal ratio = view.devicePixelRatioF();
        // Sized in device pixels: at a ratio of 2 the 514 wide view gives 1028 columns. A smaller
        // image would be scaled and could blur the gaps the test counts.
        QImage image((QSizeF(view.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        // DrawChildren without DrawWindowBackground keeps the widget's background out of the
        // image, so the black fill shows between the bars.
        view.render(&image, {}, {}, QWidget::DrawChildren);
        if (width == 514) saveScreenshot(&view, QStringLiteral("tone"));

        // Across the middle: runs of lit pixels, one per bar, each of the same colour once past the played one.
        const int y = image.height() / 2;
        QSet<QRgb> unplayedColours;
        int runs = 0;
        bool lit = false;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const bool on = qGray(pixel) > 0;
            if (on && !lit) ++runs;
            // The first run is the played bar, as progress is 0, and it may have another colour.
            // From the second run on each lit pixel counts, so a half covered edge pixel would add
            // a second shade and fail the test.
            if (on && runs > 1) unplayedColours.insert(pixel);
            lit = on;
        }
        EXPECT_EQ(runs, 256);
        EXPECT_EQ(unplayedColours.size(), 1) << "bars are smeared into their neighbours";
    }
}

// A tap becomes its x over the width, held to 0 to 1, and goes to the callback. Keys and
// accessible actions use the same callback with a step of 0.05. The view does not move its own
// playhead: its progress changes only through setProgress.
TEST_F(TakeViewPartsTest, TheWaveformSeeksByTapAndStepsByTwentiethsAsOneAccessibleSlider)
{
    QList<double> seeks;
    // Just under the end on purpose: percentages are cut, not rounded, so this reads 99 percent
    // and 100 is kept for a take played to its end.
    double progress = 0.999;
    WaveformView view({0.2F, 0.6F, 1.0F}, progress, [&](double fraction) { seeks.append(fraction); });
    view.resize(200, 72);
    view.show();

    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(0, 30));
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(150, 30));
    view.tap(200);
    view.tap(-40);
    view.tap(460);
    // In a view 200 wide, 150 gives 0.75, and the taps at -40 and 460 are held to the ends.
    EXPECT_EQ(seeks, (QList<double>{0, 0.75, 1, 0, 1}));
    // A drag across the waveform seeks nowhere.
    seeks.clear();
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(20, 30));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(120, 30));
    EXPECT_TRUE(seeks.isEmpty());

    EXPECT_EQ(WaveformView::percentText(0.337), u"33%");
    EXPECT_EQ(WaveformView::percentText(1), u"100%");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Slider);
    EXPECT_EQ(accessible->text(QAccessible::Name), u"Audio waveform");
    EXPECT_EQ(accessible->text(QAccessible::Value), u"99 percent played");
    ASSERT_NE(accessible->valueInterface(), nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    EXPECT_TRUE(view.focusPolicy() & Qt::TabFocus);

    const struct {
        double progress;
        bool up;
        double seeksTo;
    } steps[] = {{0.98, true, 1}, {0.02, false, 0}, {0.5, true, 0.55}, {0.5, false, 0.45}};
    // 0.98 + 0.05 and 0.02 - 0.05 would leave the range, so they end at 1 and 0. Progress is set
    // anew for each row, since the seeks of the row before left it as it was.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.progress);
        view.setProgress(step.progress);
        seeks.clear();
        accessible->actionInterface()->doAction(step.up ? QAccessibleActionInterface::increaseAction()
                                                        : QAccessibleActionInterface::decreaseAction());
        QTest::keyClick(&view, step.up ? Qt::Key_Right : Qt::Key_Left);
        // One seek from the accessible action and one from the arrow key. Both start from the same
        // progress, so both must ask for the same place.
        ASSERT_EQ(seeks.size(), 2);
        EXPECT_DOUBLE_EQ(seeks[0], step.seeksTo);
        EXPECT_DOUBLE_EQ(seeks[1], step.seeksTo);
        EXPECT_EQ(view.progress(), step.progress) << "only the parent moves the playhead";
    }

    // Without width a tap seeks nowhere.
    seeks.clear();
    // A tap's fraction is x over the width, which has no meaning at zero width.
    view.resize(0, 72);
    view.tap(0);
    EXPECT_TRUE(seeks.isEmpty());
}

// Blank text turns Save off, but the check does not change the text: "  Bridge " can be saved and
// arrives with its spaces, so trimming is left to whoever receives the name.
TEST_F(TakeViewPartsTest, TheRenameSheetHandsBackTheTypedNameOnlyOnSave)
{
    const TakeAnnotationRenameRequest request{Text::newUuid(), TakeAnnotationKind::marker(Text::newUuid()),
                                              QStringLiteral("Chorus lift")};
    QStringList saved;
    TakeAnnotationRenameSheet sheet(request, [&](const QString& name) { saved.append(name); });
    sheet.show();
    EXPECT_EQ(sheet.width(), 380);
    auto* field = control<QLineEdit>(&sheet, QStringLiteral("rename-annotation-name"));
    auto* save = control<QPushButton>(&sheet, QStringLiteral("rename-annotation-save"));
    EXPECT_EQ(field->text(), u"Chorus lift");
    // The valid name with spaces comes last because the field keeps it, and the click on Save
    // further down hands over exactly that text.
    const std::pair<const char*, bool> texts[] = {
        {"Chorus lift", true}, {"", false}, {"   ", false}, {" \t\n ", false}, {"  Bridge ", true}};
    for (const auto& [text, enabled] : texts) {
        SCOPED_TRACE(text);
        field->setText(QString::fromLatin1(text));
        EXPECT_EQ(save->isEnabled(), enabled);
    }
    // Return only ends the edit.
    QTest::keyClick(field, Qt::Key_Return);
    // Save is enabled at this point, so a default button, which QDialog presses on Return, would
    // have closed the sheet and saved.
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(saved.isEmpty());
    saveScreenshot(&sheet, QStringLiteral("rename"));

    save->click();
    EXPECT_EQ(saved, QStringList{QStringLiteral("  Bridge ")});
    EXPECT_FALSE(sheet.isVisible());

    // Writes to the same list as the first sheet, so a size still at 1 proves that Cancel reported
    // nothing.
    TakeAnnotationRenameSheet cancelled(request, [&](const QString& name) { saved.append(name); });
    cancelled.show();
    control<QPushButton>(&cancelled, QStringLiteral("rename-annotation-cancel"))->click();
    EXPECT_FALSE(cancelled.isVisible());
    EXPECT_EQ(saved.size(), 1);
}

TEST_F(TakeViewPartsTest, TheRenameSheetIsWalkedSavedAndCancelledByKeyboard)
{
    const TakeAnnotationRenameRequest request{Text::newUuid(), TakeAnnotationKind::loop(Text::newUuid()),
                                              QStringLiteral("Hook")};
    QWidget window;
    window.resize(700, 420);
    window.show();
    QStringList saved;
    auto* sheet = new TakeAnnotationRenameSheet(
        request, [&](const QString& name) { saved.append(name); }, &window);
    // The sheet deletes itself once closed, so neither it nor its field may be touched after Save.
    // The test looks for leftover dialogs under the window instead.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    sheet->activateWindow();
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // focus checks need this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    auto* field = control<QLineEdit>(sheet, QStringLiteral("rename-annotation-name"));
    // The sheet opens on the name, which a writer types over at once.
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(field->selectedText(), u"Hook");
    const std::pair<const char*, QAccessible::Role> roles[] = {
        {"rename-annotation-name", QAccessible::EditableText},
        {"rename-annotation-cancel", QAccessible::Button},
        {"rename-annotation-save", QAccessible::Button},
    };
    for (const auto& [name, role] : roles) {
        SCOPED_TRACE(name);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(control(sheet, QString::fromLatin1(name)))->role(), role);
    }
    expectFocusWalk(sheet, field);
    saveScreenshot(sheet, QStringLiteral("rename-focus"));

    // Typed over, then Tab along the row as it reads to Save, and Space.
    field->setFocus(Qt::TabFocusReason);
    // The walk has moved the focus and may have dropped the selection. Without selecting again the
    // typed text would be added to "Hook" instead of replacing it.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Big hook"));
    QTest::keyClick(field, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Two Tabs from the name: the first lands on Cancel, the second on Save.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), u"rename-annotation-save");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(saved, QStringList{QStringLiteral("Big hook")});
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return window.findChildren<QDialog*>().isEmpty(); }));

    // Esc closes a second one without a name.
    auto* again = new TakeAnnotationRenameSheet(
        request, [&](const QString& name) { saved.append(name); }, &window);
    again->show();
    again->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(again));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Other"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // This sheet was not given WA_DeleteOnClose, so it can still be asked after closing; its
    // parent window deletes it.
    EXPECT_FALSE(again->isVisible());
    EXPECT_EQ(saved.size(), 1);
}

TEST_F(TakeViewPartsTest, TheRecordingMeterShowsAtLeastThreePixelsAndFillsAtFullLevel)
{
    // The fill is the width times the level with a floor of three pixels, so a silent input still
    // shows a sliver.
    EXPECT_EQ(RecordingStrip::meterFill(200, 0), 3);
    EXPECT_EQ(RecordingStrip::meterFill(200, 1), 200);
    EXPECT_EQ(RecordingStrip::meterFill(200, 0.5F), 100);
}

}  // namespace
}  // namespace zoduze::testing

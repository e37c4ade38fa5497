/*
 * Tests the small label that says whether a song is saved: its colour, its size, how often it
 * paints and what it tells assistive technology. Each test builds a label in a real window or
 * holder, moves it through LocalSaveState values with setState, and examines the result. Colours
 * are judged from grabbed pixels as well as from the palette, because a toolbar or style could
 * change what is really drawn. The layout and paint tests first let the event loop settle, so that
 * the work of showing the window is not counted as an effect of the state change.
 */
#include "DesignSystem/StudioAppearance.h"
#include "DesignSystem/StudioPalette.h"
#include "Views/Workspace/SaveStateLabel.h"
#include "common/LayoutRequests.h"
#include "common/PaintCounter.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace zoduze {
namespace {

// Sums the differences of the red, green and blue channels, from 0 for equal colours to 765
// between black and white. Alpha is ignored.
int distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The colour of the label's words as drawn: the pixel that stands out most from the background.
QColor inkOf(QWidget* label)
{
    const QImage image = label->grab().toImage();
    // The corner pixel stands for the background, which holds as long as the words do not reach
    // the label's top left corner.
    const QColor background = image.pixelColor(0, 0);
    QColor ink = background;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The edges of letters are blended with the background, so the pixel furthest from it
            // is the closest to the full text colour. If nothing is drawn, the background itself
            // is returned.
            if (distance(pixel, background) > distance(ink, background)) ink = pixel;
        }
    }
    return ink;
}

// A shown window whose song toolbar holds one save-state label.
struct LabelOnAToolbar {
    // Declared first because the toolbar's initialiser uses it. The window owns the toolbar, and
    // the toolbar takes ownership of the label, so the two plain pointers need no deletion.
    QMainWindow window;
    QToolBar* toolbar = window.addToolBar(QStringLiteral("Song"));
    SaveStateLabel* label;

    explicit LabelOnAToolbar(const LocalSaveState& state)
        : label(new SaveStateLabel(state))
    {
        toolbar->addWidget(label);
        window.resize(400, 120);
        window.show();
    }
};

TEST(SaveStateLabel, ItsWordsTakeTheStatesColourAlsoInAToolbar)
{
    StudioAppearance::applyDark();
    // Starts from a revision that is not in the table, so that the first row is a change of state
    // as well.
    LabelOnAToolbar shown(LocalSaveState::saved(3));
    SaveStateLabel* label = shown.label;

    const struct {
        const char* name;
        LocalSaveState state;
        QColor colour;
    } rows[] = {
        {"saved", LocalSaveState::saved(12), StudioPalette::signalMoss()},
        {"failed", LocalSaveState::failed(QStringLiteral("The disk is full.")), StudioPalette::signalRed()},
        {"edited", LocalSaveState::unsaved(), StudioPalette::signalAmber()},
        {"saving", LocalSaveState::saving(), StudioPalette::signalAmber()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        label->setState(row.state);
        // Checks the colour the label asks for; the pixel test below checks the colour that
        // arrives on screen.
        EXPECT_EQ(label->palette().color(label->foregroundRole()), row.colour);
        const QColor ink = inkOf(label);
        // Smoothed text may hold no pixel of the exact colour, so the drawn ink has to lie nearer
        // to the state's colour than to ivory instead of matching it.
        EXPECT_LT(distance(ink, row.colour), distance(ink, StudioPalette::manuscriptIvory()))
            << ink.name().toStdString();
    }
}

// The contrast of the words as drawn on the song toolbar's brown: their strongest pixel against the brown.
TEST(SaveStateLabel, ItsWordsAsDrawnReadOnTheToolbarsBrown)
{
    StudioAppearance::applyDark();
    QWidget bar;
    // A plain child widget does not fill its background by default. Without this the brown would
    // be missing from the grabbed image.
    bar.setAutoFillBackground(true);
    QPalette shade = bar.palette();
    shade.setColor(QPalette::Window, StudioPalette::tapeBrown());
    bar.setPalette(shade);
    auto* label = new SaveStateLabel(LocalSaveState::saved(1), &bar);
    bar.resize(200, 40);
    label->move(8, 8);
    // The bar has no layout, so the label has to be sized by hand, here and again after each
    // change of state.
    label->resize(label->sizeHint());
    bar.show();
    // Relative luminance as the web accessibility guidelines define it: each channel is made
    // linear, then weighted by how bright the eye finds it. Black gives 0 and white gives 1.
    const auto luminance = [](const QColor& colour) {
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
    };
    for (const LocalSaveState& state :
         {LocalSaveState::saved(1), LocalSaveState::unsaved(), LocalSaveState::failed(QStringLiteral("Disk full"))}) {
        label->setState(state);
        label->resize(label->sizeHint());
        // Grabs the bar rather than the label, so that the words are drawn over the brown they
        // have to be read against.
        const QImage drawn = bar.grab(label->geometry()).toImage();
        // The words are lighter than the brown, so their strongest pixel is the one with the
        // highest luminance.
        double lightest = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) lightest = std::max(lightest, luminance(drawn.pixelColor(x, y)));
        // The contrast ratio runs from 1 for equal colours to 1.05 / 0.05 = 21 for white on black.
        // 4.5 is the usual minimum for text of normal size.
        const double contrast = (lightest + 0.05) / (luminance(StudioPalette::tapeBrown()) + 0.05);
        EXPECT_GE(contrast, 4.5) << label->text().toStdString();
    }
}

// The first key after a pause turns "r12" into "Edited": the label redraws, and the toolbar around it keeps
// its layout. Only a revision wider than any word it was given room for widens it.
TEST(SaveStateLabel, AChangeOfStateLeavesTheToolbarsLayoutAlone)
{
    LabelOnAToolbar shown(LocalSaveState::saved(12));
    SaveStateLabel* label = shown.label;
    // Lets the first layout finish, so that the recorded geometry is final and the counter
    // installed next sees just what the state changes cause.
    QCoreApplication::processEvents();
    const QRect placed = label->geometry();
    testing::LayoutRequests requests;
    shown.toolbar->installEventFilter(&requests);

    // The list mixes words with revisions of two and four digits; all of them must fit the room
    // the label took at the start. The count is not reset between states, so one layout request
    // also fails the states after it.
    for (const LocalSaveState& state : {LocalSaveState::unsaved(), LocalSaveState::saving(), LocalSaveState::saved(13),
                                        LocalSaveState::failed(QStringLiteral("The disk is full.")),
                                        LocalSaveState::unsaved(), LocalSaveState::saved(1000)}) {
        label->setState(state);
        // Layout requests are posted events and would not be counted before the event loop has
        // run.
        QCoreApplication::processEvents();
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_EQ(requests.count, 0);
        EXPECT_EQ(label->geometry(), placed);
        EXPECT_GE(label->width(), label->sizeHint().width());
    }

    // Fourteen digits are wider than the reserved room, so here the label has to grow instead of
    // cutting the number off. The value also exceeds 32 bits.
    label->setState(LocalSaveState::saved(12345678901234));
    QCoreApplication::processEvents();
    EXPECT_EQ(label->text(), QStringLiteral("r12345678901234"));
    EXPECT_GE(label->width(), label->sizeHint().width());
    EXPECT_GT(label->width(), placed.width());
}

// A label saying "r11" at its own size in a shown window that fills its background.
SaveStateLabel* shownOn(QWidget& holder)
{
    holder.setAutoFillBackground(true);
    // The holder owns the label, and so the returned pointer is valid for as long as the holder
    // lives.
    auto* label = new SaveStateLabel(LocalSaveState::saved(11), &holder);
    holder.resize(240, 40);
    label->move(8, 8);
    label->resize(label->sizeHint());
    holder.show();
    return label;
}

// Each key passes through three states: each change draws the label once, and nothing behind or around it.
TEST(SaveStateLabel, AChangeOfStateRepaintsTheLabelAlone)
{
    StudioAppearance::applyDark();
    QWidget holder;
    SaveStateLabel* label = shownOn(holder);
    // The first paint comes with the window's exposure. It has to be over before the counter
    // starts, or it would be taken for a repaint caused by a state.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
    QCoreApplication::processEvents();
    testing::PaintCounter paints;
    for (const LocalSaveState& state : {LocalSaveState::unsaved(), LocalSaveState::saving(), LocalSaveState::saved(12),
                                        LocalSaveState::failed(QStringLiteral("The disk is full."))}) {
        SCOPED_TRACE(state.revision);
        paints.reset();
        label->setState(state);
        // "Saving" is drawn once it has lasted a frame.
        ASSERT_TRUE(QTest::qWaitFor([&] { return paints.events() > 0; }, 1000));
        // The wait above ends with the first paint. These further 40 ms leave time for a second
        // paint, or one of the holder, to arrive and fail the checks.
        QTest::qWait(40);
        EXPECT_EQ(paints.names(), QStringList{QStringLiteral("zoduze::SaveStateLabel#save-state-label")});
        EXPECT_EQ(paints.events(), 1);
    }
}

// A save that ends within a frame's time is drawn as its outcome alone, in one frame; assistive technology hears
// of "Saving" all the same, as it begins.
TEST(SaveStateLabel, ASaveEndedWithinAFrameDrawsItsOutcomeAlone)
{
    StudioAppearance::applyDark();
    QWidget holder;
    SaveStateLabel* label = shownOn(holder);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
    label->setState(LocalSaveState::unsaved());
    // Draws "Edited" before the watcher is installed, so that it does not appear in the list.
    QCoreApplication::processEvents();
    QStringList drawn;
    // Notes the label's text at each paint event. The filter runs before the label handles the
    // event and returns false, so the painting still goes ahead. The cast holds because the filter
    // is installed on the label alone.
    struct Drawn final : QObject {
        QStringList* texts = nullptr;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) texts->append(static_cast<SaveStateLabel*>(watched)->text());
            return false;
        }
    } watcher;
    watcher.texts = &drawn;
    label->installEventFilter(&watcher);

    label->setState(LocalSaveState::saving());
    // The accessible name changes at once, before anything is drawn and without a turn of the
    // event loop.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), QStringLiteral("Saving"));
    // Gives a paint of "Saving" its chance to happen too early; the list checked below would then
    // hold it.
    QCoreApplication::processEvents();
    label->setState(LocalSaveState::saved(12));
    // Longer than a frame, so a delayed drawing of "Saving" that was not called off would show up
    // in the list.
    QTest::qWait(60);
    EXPECT_EQ(drawn, QStringList{QStringLiteral("r12")});

    // A save that lasts shows that it is saving, then its outcome.
    label->setState(LocalSaveState::unsaved());
    // "Edited" is painted here with the watcher already installed, and the list is then cleared,
    // so it holds just what the save draws.
    QCoreApplication::processEvents();
    drawn.clear();
    label->setState(LocalSaveState::saving());
    // This time the save outlasts the frame's delay, so "Saving" is drawn before the outcome
    // replaces it.
    QTest::qWait(60);
    label->setState(LocalSaveState::saved(13));
    QTest::qWait(20);
    EXPECT_EQ(drawn, (QStringList{QStringLiteral("Saving"), QStringLiteral("r13")}));
}

TEST(SaveStateLabel, ItsRevisionKeepsItsWidthAsItCounts)
{
    SaveStateLabel label(LocalSaveState::saved(11));
    // Measures with the label's own font, since the equal widths come from the digits of that
    // font. In many fonts the 1 is narrower than the other digits, which makes "r11" the telling
    // one to compare with.
    const QFontMetricsF metrics(label.font());
    for (const char* revision : {"r00", "r18", "r47", "r99"})
        EXPECT_EQ(metrics.horizontalAdvance(QString::fromLatin1(revision)),
                  metrics.horizontalAdvance(QStringLiteral("r11")))
            << revision;
}

TEST(SaveStateLabel, AssistiveTechnologyReadsTheStateInWordsWithItsHelp)
{
    // A failure gives its own message as the description, because that is what the user needs to
    // act on. The other three states share the general help about local saving.
    const struct {
        LocalSaveState state;
        const char* name;
        const char* description;
    } rows[] = {
        {LocalSaveState::saved(12), "Saved, revision 12", "Local edits are saved before cloud sync."},
        {LocalSaveState::failed(QStringLiteral("The disk is full.")), "Save failed", "The disk is full."},
        {LocalSaveState::unsaved(), "Edited, not saved yet", "Local edits are saved before cloud sync."},
        {LocalSaveState::saving(), "Saving", "Local edits are saved before cloud sync."},
    };
    LabelOnAToolbar shown(LocalSaveState::saved(1));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        shown.label->setState(row.state);
        // Asked for again after each change, so that the words are those of the current state. Qt
        // owns the returned interface, and it must not be deleted here.
        QAccessibleInterface* words = QAccessible::queryAccessibleInterface(shown.label);
        ASSERT_NE(words, nullptr);
        EXPECT_EQ(words->role(), QAccessible::StaticText);
        EXPECT_EQ(words->text(QAccessible::Name), QString::fromUtf8(row.name));
        EXPECT_EQ(words->text(QAccessible::Description), QString::fromUtf8(row.description));
    }
}

}  // namespace
}  // namespace zoduze

/*
 * Tests the small inspector widgets: the chord button, the metric, the notice and the empty state.
 * Texts and accessible names are read straight from widgets that are built but not shown. Clicks,
 * Tab order and wrapped heights need a host window, so those tests show one and wait or run events
 * before they look. Chords and keys come from the real parsers, so the expected shapes also rest
 * on the transposing and spelling behind the button.
 */
#include "DesignSystem/StudioAppearance.h"
#include "Views/Inspector/InspectorEmptyState.h"
#include "Views/Inspector/InspectorNotice.h"
#include "Views/Inspector/ScaleChordButton.h"
#include "Views/Inspector/WritingMetric.h"
#include "common/DarkAppearance.h"
#include "common/Screenshot.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

class InspectorBuildingBlocksTest : public testing::DarkAppearanceTest {
protected:
};

// `degree` counts from 1 and the list from 0, so degree 2 of C reads index 1, which is Dm. The
// parse result is dereferenced unchecked: pass only keys that parse.
DiatonicChord degreeOf(const QString& key, int degree)
{
    return MusicalKey::parse(key)->diatonicChords().at(degree - 1);
}

DiatonicChord chordAt(const QString& symbol)
{
    return DiatonicChord{1, QStringLiteral("I"), *ChordSymbol::parse(symbol)};
}

TEST_F(InspectorBuildingBlocksTest, AScaleChordButtonShowsTheChordItsKeyAndWithACapoTheShapeToFinger)
{
    struct Row {
        const char* chord;
        long long capo;
        AccidentalPreference preference;
        std::optional<const char*> shape;
    };
    // The shape is the chord moved down by the capo's semitones: Bb at capo 1 gives A, and F at
    // capo 2 gives D♯ or E♭ by the preference. Twelve semitones come round to the same pitch but
    // respell it, so Cb becomes B. A slash bass moves too: Dm/F at 2 is Cm/D♯. Capos of 0 and -2
    // give no shape.
    const Row rows[] = {
        {"C", 0, AccidentalPreference::sharps, std::nullopt}, {"C", -2, AccidentalPreference::sharps, std::nullopt},
        {"Bb", 1, AccidentalPreference::sharps, "shape A"},   {"F", 1, AccidentalPreference::sharps, "shape E"},
        {"F", 2, AccidentalPreference::sharps, "shape D♯"},   {"F", 2, AccidentalPreference::flats, "shape E♭"},
        {"Cb", 12, AccidentalPreference::flats, "shape B"},   {"F#", 12, AccidentalPreference::flats, "shape G♭"},
        {"F#", 12, AccidentalPreference::sharps, "shape F♯"}, {"Dm/F", 2, AccidentalPreference::sharps, "shape Cm/D♯"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.chord << " capo " << row.capo);
        const ScaleChordButton button(chordAt(QString::fromUtf8(row.chord)), row.capo, row.preference, true, {});
        // The shape is the optional third line; without it the button keeps two.
        EXPECT_EQ(button.lineCount(), row.shape ? 3 : 2);
        EXPECT_EQ(button.shapeText(), row.shape ? std::optional(QString::fromUtf8(*row.shape)) : std::nullopt);
    }

    // The second degree of C major, as the workbench makes it.
    QWidget host;
    auto* layout = new QHBoxLayout(&host);
    // One counter serves the whole row, so an unchanged total shows that a click reached no
    // button.
    int clicks = 0;
    const QList<DiatonicChord> degrees = MusicalKey::parse(QStringLiteral("Bb"))->diatonicChords();
    // Degree 3 alone is built disabled, which puts an enabled and a disabled button side by side
    // in one Tab chain. The host owns the buttons.
    for (const DiatonicChord& degree : degrees)
        layout->addWidget(new ScaleChordButton(
            degree, 1, AccidentalPreference::flats, degree.degree != 3, [&clicks] { ++clicks; }, &host));
    const ScaleChordButton second(degreeOf(QStringLiteral("C"), 2), 0, AccidentalPreference::sharps, true, {});
    EXPECT_EQ(second.chordText(), u"Dm");
    EXPECT_EQ(second.accessibleName(), u"Insert scale degree 2, ii, chord Dm");
    EXPECT_EQ(second.toolTip(), u"Insert Dm at the lyric caret");
    EXPECT_EQ(second.keyHint(), u"Alt+2");

    host.show();
    host.activateWindow();
    // Focus and Tab only work in an active window, so the test stops here if the host does not
    // become one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    auto* tonic = host.findChild<ScaleChordButton*>(QStringLiteral("scale-chord-1"));
    auto* disabled = host.findChild<ScaleChordButton*>(QStringLiteral("scale-chord-3"));
    ASSERT_TRUE(tonic && disabled);
    EXPECT_EQ(tonic->chordText(), u"B♭");
    EXPECT_EQ(tonic->shapeText(), u"shape A");
    QTest::mouseClick(tonic, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // Disabled, it still shows every line and takes no click.
    EXPECT_FALSE(disabled->isEnabled());
    EXPECT_EQ(disabled->lineCount(), 3);
    EXPECT_EQ(disabled->keyHint(), u"Alt+3");
    QTest::mouseClick(disabled, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // One Tab stop each, the disabled one skipped; Space inserts.
    tonic->setFocus();
    QTest::keyClick(tonic, Qt::Key_Space);
    EXPECT_EQ(clicks, 2);
    QTest::keyClick(tonic, Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), u"scale-chord-2");
    // The key goes to the widget that now has the focus, degree 2. From there Tab must pass over 3
    // and land on 4.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), u"scale-chord-4");
    saveScreenshot(&host, QStringLiteral("capo-1-flats"));
}

TEST_F(InspectorBuildingBlocksTest, AMetricIsAnnouncedAsOneWithItsManualMark)
{
    // The label is put in title case whatever its input: "rhyme ENDING" is announced as "Rhyme
    // Ending". The manual mark becomes a third part, left out altogether when the value is
    // automatic.
    const struct {
        const char* label;
        const char* value;
        bool isManual;
        const char* announced;
    } rows[] = {
        {"SYLLABLES", "7", true, "Syllables, 7, manually adjusted"},
        {"SYLLABLES", "7", false, "Syllables, 7"},
        {"rhyme ENDING", "—", false, "Rhyme Ending, —"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.announced);
        const WritingMetric metric(QString::fromUtf8(row.label), QString::fromUtf8(row.value), row.isManual);
        EXPECT_EQ(metric.accessibleName(), QString::fromUtf8(row.announced));
    }
    // The manual mark needs its room.
    const WritingMetric plain(QStringLiteral("SYLLABLES"), QStringLiteral("1234567"), false);
    // Label and value are the same as above, so extra width can only come from the mark.
    const WritingMetric manual(QStringLiteral("SYLLABLES"), QStringLiteral("1234567"), true);
    EXPECT_GT(manual.sizeHint().width(), plain.sizeHint().width());
}

TEST_F(InspectorBuildingBlocksTest, ANoticeGrowsToItsWholeTextAndAnEmptyStateCentresItsLines)
{
    const QString text = QStringLiteral("Automatic English syllable and rhyme analysis is unavailable for this line. "
                                        "Manual values can still be recorded.");
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* notice = new InspectorNotice(QStringLiteral("globe"), text, &host);
    auto* empty = new InspectorEmptyState(QStringLiteral("text.cursor"), QStringLiteral("Choose a lyric line"),
                                          QStringLiteral("Click in a line on the manuscript to inspect its meter, "
                                                         "words, and rhyme position."),
                                          &host);
    layout->addWidget(notice);
    layout->addWidget(empty);
    // The stretch takes the spare height, so the notice's height follows its text and not the 600
    // pixels of the host.
    layout->addStretch(1);
    host.resize(220, 600);
    host.show();
    auto* words = notice->findChild<QLabel*>(QStringLiteral("inspector-notice-text"));
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->text(), text);
    // Every wrapped line fits: the label is as tall as the text needs at its width.
    const QRect needed = words->fontMetrics().boundingRect(QRect(0, 0, words->width(), 10000), Qt::TextWordWrap, text);
    // The 10000 is only a bound the text does not reach; the rectangle returned is as tall as the
    // wrapped text.
    EXPECT_GE(words->height(), needed.height());
    // Guards the check above, which a text on a single line would pass without showing that
    // wrapping works.
    EXPECT_GT(needed.height(), 2 * words->fontMetrics().lineSpacing()) << "the text wraps over several lines";
    const int narrow = notice->height();
    host.resize(600, 600);
    // Lets the pending layout run before the height is read again; at 600 pixels the text needs
    // fewer lines.
    QApplication::processEvents();
    EXPECT_LT(notice->height(), narrow);

    auto* detail = empty->findChild<QLabel*>(QStringLiteral("inspector-empty-state-detail"));
    ASSERT_NE(detail, nullptr);
    // Tests the one flag, since the alignment may carry a vertical flag as well.
    EXPECT_TRUE(detail->alignment() & Qt::AlignHCenter);
    host.resize(220, 600);
    QApplication::processEvents();
    saveScreenshot(&host, QStringLiteral("narrow"));
}

}  // namespace
}  // namespace zoduze::testing

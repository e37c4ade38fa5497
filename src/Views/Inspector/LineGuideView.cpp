/*
 * Builds every block of the line section once, then works by filling and hiding those blocks. The
 * constructor creates the widgets, stacks them and calls refresh() without a line to reach the
 * empty state. Each later refresh() first sets the visibility of all blocks, then passes the
 * analyses on to the ones in use: showFocusedLine() fills the card, and the navigation,
 * comparison, rhyme pattern and adjustments have a refresh() of their own. The card's make
 * functions have to run before anything is shown, because they set the pointers that refresh()
 * uses.
 */
#include "Views/Inspector/LineGuideView.h"

#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Inspector/InspectorEmptyState.h"
#include "Views/Inspector/InspectorNotice.h"
#include "Views/Inspector/InspectorTitle.h"
#include "Views/Inspector/LineComparisonView.h"
#include "Views/Inspector/SectionRhymePatternView.h"
#include "Views/Inspector/WritingAidAdjustmentsView.h"
#include "Views/Inspector/WritingInspectorView.h"
#include "Views/Inspector/WritingMetric.h"
#include "Views/Inspector/internal/InspectorStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zoduze {

namespace {

constexpr int lyricLineLimit = 4;
// The focused line's lyric, and the mark of a manual adjustment beside them.
constexpr int focusedLyricSize = 16;

}  // namespace

// The inspector is passed on to the navigation and the comparison, while the rhyme pattern gets
// only its editing session and the adjustments only its model. All the blocks are children of this
// widget, which deletes them.
LineGuideView::LineGuideView(WritingInspectorView& inspector, QWidget* parent)
    : QWidget(parent)
    , m_title(new InspectorTitle(QStringLiteral("LINE GUIDE"),
                                 QStringLiteral("Deterministic counts and rhyme groupings for the section you are "
                                                "shaping. Nothing is scored or rewritten."),
                                 this))
    , m_viewOnly(new InspectorNotice(
          QStringLiteral("eye"),
          QStringLiteral("View only. Writing aids remain available, but manual adjustments are locked."), this))
    , m_emptyState(new InspectorEmptyState(
          QStringLiteral("text.cursor"), QStringLiteral("Choose a lyric line"),
          QStringLiteral("Click in a line on the manuscript to inspect its meter, words, and rhyme position."), this))
{
    setObjectName(QStringLiteral("line-guide"));
    m_title->setObjectName(QStringLiteral("line-guide-title"));
    m_viewOnly->setObjectName(QStringLiteral("line-guide-view-only"));
    m_emptyState->setObjectName(QStringLiteral("line-guide-empty-state"));
    // Sets m_card and the pointers to everything inside it. It has to come before the layout loop,
    // which reads m_card, and before refresh().
    makeFocusedLineCard();
    m_navigation = new LineNavigationView(inspector, this);
    m_comparison = new LineComparisonCard(inspector, this);
    m_rhymePattern = new SectionRhymePatternView(inspector.editingSession(), this);
    m_adjustments = new WritingAidAdjustmentsView(inspector.model(), this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::group);
    // The list is the order from top to bottom. Hidden widgets take no room in a box layout, so
    // without a line the empty state moves up under the title although it comes last. The casts
    // give the list one element type, which the loop needs.
    for (QWidget* block : {static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_viewOnly),
                           static_cast<QWidget*>(m_card), static_cast<QWidget*>(m_navigation),
                           static_cast<QWidget*>(m_comparison), static_cast<QWidget*>(m_rhymePattern),
                           static_cast<QWidget*>(m_adjustments), static_cast<QWidget*>(m_emptyState)})
        layout->addWidget(block);
    // New child widgets would all appear together with their parent. This call hides everything
    // that needs a line and shows the empty state; passing true for canEdit keeps the view-only
    // notice away until a caller says otherwise.
    refresh(std::nullopt, std::nullopt, std::nullopt, true);
}

// The panel is created first because the helpers use it as the parent of their widgets. The order
// of the additions is the order on the card: header, hint, metrics, notice, lyric, rhyme ending.
// The hint, the metrics and the notice take turns in the same place, as showFocusedLine() shows
// just one of them.
QWidget* LineGuideView::makeFocusedLineCard()
{
    m_card = new StudioPanel(StudioInsets::card, this);
    m_card->setObjectName(QStringLiteral("focused-line-card"));
    QVBoxLayout* card = m_card->contentLayout();
    card->setSpacing(StudioSpacing::field);

    card->addLayout(makeCardHeader());

    m_startHint = makeText(QStringLiteral("Start writing to see the line pattern."), StudioTypography::callout(),
                           InspectorStyle::secondary(), m_card, QStringLiteral("focused-line-start-hint"));
    card->addWidget(m_startHint);

    makeCardMetrics();
    card->addWidget(m_metrics);

    m_unsupported = new InspectorNotice(QStringLiteral("globe"),
                                        QStringLiteral("Automatic English syllable and rhyme analysis is unavailable "
                                                       "for this line. Manual values can still be recorded."),
                                        m_card);
    m_unsupported->setObjectName(QStringLiteral("focused-line-unsupported"));
    card->addWidget(m_unsupported);

    m_lyric = InspectorStyle::lyricLabel(QString(), StudioTypography::manuscript(focusedLyricSize, QFont::Normal),
                                         StudioPalette::manuscriptMuted(), m_card);
    m_lyric->setObjectName(QStringLiteral("focused-line-lyric"));
    // Each key typed into the line changes the lyric: it is drawn again alone.
    InspectorStyle::fillWithCardColour(m_lyric);
    // At most four lines of a long lyric; the page holds the rest.
    m_lyric->setMaximumHeight(lyricLineLimit * m_lyric->fontMetrics().lineSpacing() + 2);
    // Each key typed into the line changes the lyric, and often its rhyme ending: a change that keeps their
    // lines only redraws them.
    card->addWidget(new InspectorStyle::LabelRoom(m_lyric));

    makeRhymeEndingRow();
    card->addWidget(m_rhymeEndingRow);
    return m_card;
}

// The layout returned has no parent yet; the caller's addLayout() hands it to the card, which then
// owns it.
QLayout* LineGuideView::makeCardHeader()
{
    auto* header = new QHBoxLayout;
    header->setSpacing(StudioSpacing::row);
    auto* heading = new QVBoxLayout;
    heading->setSpacing(StudioSpacing::stack);
    m_sectionLabel = makeEyebrow(QString(), m_card, QStringLiteral("focused-line-section"));
    m_sectionLabel->setWordWrap(true);
    m_lineNumber = makeLine(QString(), StudioTypography::title3(), StudioPalette::manuscriptIvory(), m_card,
                            QStringLiteral("focused-line-number"));
    heading->addWidget(m_sectionLabel);
    heading->addWidget(m_lineNumber);
    m_adjusted = makeSymbol(QStringLiteral("pencil"), StudioSymbolSize::small, StudioPalette::patinaBronzeBright(),
                            m_card);
    m_adjusted->setObjectName(QStringLiteral("focused-line-adjusted"));
    m_adjusted->setAccessibleName(QStringLiteral("Adjusted"));
    m_adjusted->setToolTip(QStringLiteral("This line contains a manual writing-aid adjustment"));
    // The mark explains itself on hover, so it takes the mouse.
    m_adjusted->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // The stretch gives the heading all the spare width, which holds the pencil at the trailing
    // edge. When the pencil is hidden, the heading gets its room too.
    header->addLayout(heading, 1);
    header->addWidget(m_adjusted, 0, Qt::AlignVCenter);
    return header;
}

// The three metrics are children of m_metrics, so showFocusedLine() can hide them together by
// hiding that one widget. They start with empty values.
void LineGuideView::makeCardMetrics()
{
    m_metrics = new QWidget(m_card);
    m_metrics->setObjectName(QStringLiteral("focused-line-metrics"));
    auto* metrics = new QHBoxLayout(m_metrics);
    metrics->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    metrics->setSpacing(StudioSpacing::row);
    m_words = new WritingMetric(QStringLiteral("WORDS"), QString(), false, m_metrics);
    m_words->setObjectName(QStringLiteral("focused-line-words"));
    m_syllables = new WritingMetric(QStringLiteral("SYLLABLES"), QString(), false, m_metrics);
    m_syllables->setObjectName(QStringLiteral("focused-line-syllables"));
    m_rhyme = new WritingMetric(QStringLiteral("RHYME"), QString(), false, m_metrics);
    m_rhyme->setObjectName(QStringLiteral("focused-line-rhyme"));
    for (WritingMetric* metric : {m_words, m_syllables, m_rhyme}) {
        // A word typed or taken back changes the counts: each is drawn again alone.
        InspectorStyle::fillWithCardColour(metric);
        // Equal stretch factors share out the spare width evenly between the three.
        metrics->addWidget(metric, 1, Qt::AlignVCenter);
    }
}

void LineGuideView::makeRhymeEndingRow()
{
    m_rhymeEndingRow = new QWidget(m_card);
    m_rhymeEndingRow->setObjectName(QStringLiteral("focused-line-rhyme-ending"));
    auto* ending = new QHBoxLayout(m_rhymeEndingRow);
    ending->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    // The label is created with the card as its parent, but adding it to this layout moves it to
    // the row. Hiding the row therefore hides the caption as well.
    ending->addWidget(
        makeText(QStringLiteral("Rhyme ending"), StudioTypography::caption(), InspectorStyle::secondary(), m_card));
    m_rhymeEnding = makeText(QString(), StudioTypography::caption(), InspectorStyle::secondary(), m_card,
                             QStringLiteral("focused-line-rhyme-ending-value"));
    m_rhymeEnding->setAlignment(Qt::AlignTrailing | Qt::AlignTop);
    // Nearly every letter typed at the end of the line changes the ending: it is drawn again alone.
    InspectorStyle::fillWithCardColour(m_rhymeEnding);
    ending->addWidget(new InspectorStyle::LabelRoom(m_rhymeEnding), 1);
}

// Visibility is settled for every block before any content is set, so that a block left over from
// the previous line can't stay on screen. With a line but no section, for example, the rhyme
// pattern is hidden while the card, the navigation and the adjustments stay. canEdit only switches
// the notice here and isn't passed on.
void LineGuideView::refresh(const std::optional<SongLineAnalysis>& line,
                            const std::optional<SectionWritingAidAnalysis>& section,
                            const std::optional<SongLineAnalysis>& pinned, bool canEdit)
{
    m_viewOnly->setVisible(!canEdit);
    m_emptyState->setVisible(!line);
    m_card->setVisible(line.has_value());
    m_navigation->setVisible(line.has_value());
    // The caller leaves `pinned` empty when the focused line is itself the pinned one; otherwise
    // the card would compare a line with itself.
    m_comparison->setVisible(line && pinned);
    m_rhymePattern->setVisible(line && section);
    m_adjustments->setVisible(line.has_value());
    // Everything below dereferences the line. The hidden blocks keep their old content, which the
    // next call with a line replaces before it can be seen.
    if (!line) return;
    showFocusedLine(*line, section);
    m_navigation->refresh(*line);
    if (pinned) m_comparison->refresh(*line, *pinned);
    if (section) m_rhymePattern->refresh(*section, line->lineID);
    m_adjustments->refresh(*line);
}

// Sets every field of the card on each call, including those in hidden parts, so nothing of the
// previous line remains when a part is shown again.
void LineGuideView::showFocusedLine(const SongLineAnalysis& line,
                                    const std::optional<SectionWritingAidAnalysis>& section)
{
    m_card->setAccessibleName(QStringLiteral("Line %1 writing guide").arg(line.lineNumber));
    m_sectionLabel->setText(section ? section->sectionLabel.toUpper() : QStringLiteral("LYRIC"));
    m_lineNumber->setText(QStringLiteral("Line %1").arg(line.lineNumber));
    // One mark stands for both kinds of adjustment; the metrics below tell which value was set by
    // hand.
    m_adjusted->setVisible(line.usesManualSyllables || line.usesManualRhyme);

    // Blank and empty differ here. A line of three spaces is blank, so it gets the start hint
    // instead of counts, but its text isn't empty, so the lyric label shows the spaces and not the
    // placeholder.
    const bool blank = line.text.trimmed().isEmpty();
    // Exactly one of these three is visible: the hint for a blank line, the metrics for a written
    // line with English aids, the notice for a written line without them.
    m_startHint->setVisible(blank);
    m_metrics->setVisible(!blank && line.supportsEnglishAids);
    m_unsupported->setVisible(!blank && !line.supportsEnglishAids);
    m_words->setValue(QString::number(line.wordCount), false);
    m_syllables->setValue(QString::number(line.syllables), line.usesManualSyllables);
    // Without a rhyme label a dash fills the place, so the metric doesn't look unfinished beside
    // the two numbers.
    m_rhyme->setValue(line.rhymeLabel.value_or(QStringLiteral("—")), line.usesManualRhyme);

    m_lyric->setText(line.text.isEmpty() ? QStringLiteral("Empty lyric line") : line.text);
    // Set on every call and not just for the placeholder, as its quieter colour would otherwise
    // remain once the first letter is typed.
    setTextColour(m_lyric, line.text.isEmpty() ? InspectorStyle::secondary() : StudioPalette::manuscriptMuted());
    m_lyric->setAccessibleName(QStringLiteral("Focused lyric: ")
                               + (line.text.isEmpty() ? QStringLiteral("empty") : line.text));

    // The ending needs both the language support and a value. This doesn't depend on the blank
    // check above, so the row follows the analysis alone.
    const bool showsEnding = line.supportsEnglishAids && line.rhymeEnding.has_value();
    m_rhymeEndingRow->setVisible(showsEnding);
    m_rhymeEnding->setText(line.rhymeEnding.value_or(QString()));
}

}  // namespace zoduze

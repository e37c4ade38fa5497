#pragma once

#include "Domain/Writing/WritingAids.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLayout;
class QVBoxLayout;

namespace zoduze {

class InspectorEmptyState;
class LineComparisonCard;
class LineNavigationView;
class SectionRhymePatternView;
class WritingAidAdjustmentsView;
class WritingInspectorView;
class InspectorNotice;
class InspectorTitle;
class StudioPanel;
class WritingMetric;

// The writing inspector's section for the lyric line under the caret: its words, syllables and rhyme group,
// its lyric and rhyme ending, and below them the line tools: navigation and comparison, the section's rhyme
// pattern and the manual adjustments. It keeps nothing: each refresh shows the analyses it is given, and the
// widgets stay, so nothing flickers as the caret moves.
class LineGuideView final : public QWidget {
    Q_OBJECT
public:
    explicit LineGuideView(WritingInspectorView& inspector, QWidget* parent = nullptr);

    // `pinned`: the analysis of the pinned line when it is not the focused one.
    void refresh(const std::optional<SongLineAnalysis>& line, const std::optional<SectionWritingAidAnalysis>& section,
                 const std::optional<SongLineAnalysis>& pinned, bool canEdit);

private:
    QWidget* makeFocusedLineCard();
    // The parts of the focused line's card that take more than a line or two, in the order the card shows them:
    // the section and line number beside the mark of a manual adjustment; the words, syllables and rhyme counts;
    // the rhyme ending's row under the lyric.
    QLayout* makeCardHeader();
    void makeCardMetrics();
    void makeRhymeEndingRow();
    void showFocusedLine(const SongLineAnalysis& line, const std::optional<SectionWritingAidAnalysis>& section);

    InspectorTitle* m_title;
    InspectorNotice* m_viewOnly;        // objectName "line-guide-view-only"
    InspectorEmptyState* m_emptyState;  // "line-guide-empty-state"
    StudioPanel* m_card;                // "focused-line-card"
    QLabel* m_sectionLabel;             // "focused-line-section"
    QLabel* m_lineNumber;               // "focused-line-number"
    QWidget* m_adjusted;                // "focused-line-adjusted"
    QLabel* m_startHint;                // "focused-line-start-hint"
    QWidget* m_metrics;                 // "focused-line-metrics"
    WritingMetric* m_words;
    WritingMetric* m_syllables;
    WritingMetric* m_rhyme;
    InspectorNotice* m_unsupported;  // "focused-line-unsupported"
    QLabel* m_lyric;                 // "focused-line-lyric"
    QWidget* m_rhymeEndingRow;       // "focused-line-rhyme-ending"
    QLabel* m_rhymeEnding;           // "focused-line-rhyme-ending-value"
    // The line tools.
    LineNavigationView* m_navigation;
    LineComparisonCard* m_comparison;
    SectionRhymePatternView* m_rhymePattern;
    WritingAidAdjustmentsView* m_adjustments;
};

}  // namespace zoduze

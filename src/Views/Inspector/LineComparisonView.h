#pragma once

#include "Domain/Writing/WritingAids.h"

#include <QUuid>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace zoduze {

class SongWorkspaceModel;
class WritingInspectorView;

// A difference as the comparison shows it: "+2", "0", "-3".
QString signedDifference(long long value);
// The label of the pinned line's section; "Line" without a pinned line or without an analysis of it.
QString pinnedSectionLabel(SongWorkspaceModel& model, const std::optional<QUuid>& pinnedLineID);

// The row under the focused line card: the previous and next lyric line, and the pin that keeps a line for
// comparison. The two arrows only move the caret, so they serve a view-only song as well.
class LineNavigationView final : public QWidget {
    Q_OBJECT
public:
    explicit LineNavigationView(WritingInspectorView& inspector, QWidget* parent = nullptr);

    void refresh(const SongLineAnalysis& focused);

private:
    WritingInspectorView& m_inspector;
    QPushButton* m_previous;  // objectName "previous-line"
    QPushButton* m_next;      // "next-line"
    QPushButton* m_pin;       // "pin-line"
    std::optional<QUuid> m_focusedLineID;
    std::optional<bool> m_shownPinned;
};

// The pinned line kept in view while another line is shaped, with the differences in syllables and words of
// the focused line against it.
class LineComparisonCard final : public QWidget {
    Q_OBJECT
public:
    explicit LineComparisonCard(WritingInspectorView& inspector, QWidget* parent = nullptr);

    void refresh(const SongLineAnalysis& focused, const SongLineAnalysis& pinned);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WritingInspectorView& m_inspector;
    QLabel* m_header;     // "comparison-header"
    QLabel* m_lyric;      // "comparison-lyric"
    QLabel* m_syllables;  // "comparison-syllables"
    QLabel* m_words;      // "comparison-words"
};

}  // namespace zoduze

#pragma once

#include "Domain/Writing/WritingAids.h"
#include "Views/Common/ViewBinding.h"

#include <QAbstractButton>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <utility>

class QLabel;
class QVBoxLayout;

namespace zoduze {

class LyricEditingSession;

// One lyric line of the section pattern: its number, text, syllables and rhyme letter on one 29-px row, the
// focused line's row tinted. A click takes the caret to the line.
class RhymePatternRow final : public QAbstractButton {
    Q_OBJECT
public:
    explicit RhymePatternRow(QWidget* parent = nullptr);

    void setLine(const SongLineAnalysis& line, bool isFocused);

    const QUuid& lineID() const { return m_lineID; }
    bool isFocusedLine() const { return m_isFocused; }
    const QString& numberText() const { return m_number; }
    const QString& lyricText() const { return m_lyric; }
    const QString& syllablesText() const { return m_syllables; }
    const QString& rhymeText() const { return m_rhyme; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QUuid m_lineID;
    // The analysis the row shows: a key in another line of the section leaves it as it is.
    std::optional<SongLineAnalysis> m_shownLine;
    bool m_isFocused = false;
    QString m_number;
    QString m_lyric;
    QString m_syllables;
    QString m_rhyme;
    // The lyric as last drawn, cut to the room it had.
    std::pair<QString, int> m_elidedFor;
    QString m_elidedLyric;
};

// The section of the focused line at a glance: its rhyme scheme as letters and a row per lyric line.
class SectionRhymePatternView final : public QWidget {
    Q_OBJECT
public:
    explicit SectionRhymePatternView(LyricEditingSession& session, QWidget* parent = nullptr);

    void refresh(const SectionWritingAidAnalysis& section, const std::optional<QUuid>& focusedLineID);

    // The rows in section order.
    QList<RhymePatternRow*> rows() const;

private:
    LyricEditingSession& m_session;
    QLabel* m_scheme;  // objectName "rhyme-scheme"
    QVBoxLayout* m_rowLayout;
    // The line the caret is in, as the rows being synced show it.
    std::optional<QUuid> m_focusedLineID;
    KeyedList<SongLineAnalysis, RhymePatternRow, QUuid> m_rows;
};

}  // namespace zoduze

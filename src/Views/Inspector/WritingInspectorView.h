#pragma once

#include "Domain/Music/MusicTheory.h"
#include "Domain/Writing/WritingAids.h"
#include "Views/Common/ShownSong.h"
#include "Views/Workspace/LyricEditingSession.h"

#include <QEvent>
#include <QUuid>
#include <QWidget>

#include <optional>

class QFrame;

namespace zoduze {

class ChordWorkbenchView;
class DecisionContextView;
class LatestSessionView;
class LineGuideView;
class SongWorkspaceModel;

// The inspector of the write mode: the decision context, the latest ended session when it left a summary, the
// line guide of the line under the caret and the chord workbench, one under the other. It owns nothing of the
// song; what it keeps is its own passing state (the pinned line, the chord builder's fields, a note being
// written), which starts afresh with each new inspector. The builder follows the song's key and the chord token
// selected in the lyric.
class WritingInspectorView final : public QWidget {
    Q_OBJECT
public:
    WritingInspectorView(SongWorkspaceModel& model, LyricEditingSession& editingSession, QWidget* parent = nullptr);

    SongWorkspaceModel& model() const { return m_model; }
    LyricEditingSession& editingSession() const { return m_editingSession; }

    const std::optional<QUuid>& pinnedLineID() const { return m_pinnedLineID; }
    const QString& builderRoot() const { return m_builderRoot; }
    ChordQuality builderQuality() const { return m_builderQuality; }
    const QString& builderBass() const { return m_builderBass; }
    const QString& typedChord() const { return m_typedChord; }
    const QString& decisionNote() const { return m_decisionNote; }
    // Shows the new pin at once.
    void setPinnedLineID(std::optional<QUuid> lineID);
    void setDecisionNote(const QString& text) { m_decisionNote = text; }
    void setBuilderRoot(const QString& root) { m_builderRoot = root; }
    void setBuilderQuality(ChordQuality quality) { m_builderQuality = quality; }
    void setBuilderBass(const QString& bass) { m_builderBass = bass; }
    void setTypedChord(const QString& text) { m_typedChord = text; }

    // The line under the caret, else the model's focused line.
    std::optional<QUuid> focusedLineID() const;
    std::optional<SongLineAnalysis> focusedLineAnalysis() const;
    std::optional<SectionWritingAidAnalysis> focusedSectionAnalysis() const;

    LineGuideView* lineGuide() const { return m_lineGuide; }
    ChordWorkbenchView* chordWorkbench() const { return m_chordWorkbench; }

protected:
    void showEvent(QShowEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    // The builder's root follows the tonic of a key that parses; anything else leaves it.
    void applyKey();
    // A selected token that parses loads root, quality, bass and, for an unknown quality, the typed chord.
    void applySelectedToken(const std::optional<SelectedChordToken>& token);
    void songChanged();
    void contextChanged();
    void settleLayouts();
    void refreshSections();
    // Refreshes the sections for a caret that went to another line of the same song, in the turn after this one.
    void refreshAfterFrame();
    static QEvent::Type refreshEventType();
    bool caretChangedLine() const;
    std::optional<LyricEditingContext> placelessContext() const;

    SongWorkspaceModel& m_model;
    LyricEditingSession& m_editingSession;

    std::optional<QUuid> m_pinnedLineID;
    QString m_builderRoot = QStringLiteral("C");
    ChordQuality m_builderQuality = ChordQuality::major;
    QString m_builderBass;
    QString m_typedChord;
    QString m_decisionNote;

    // What the two rules last saw.
    bool m_hasBeenShown = false;
    std::optional<QString> m_keyText;
    std::optional<SelectedChordToken> m_selectedToken;
    // The caret's context the sections were last refreshed with, its place in the line left out: nothing here
    // shows where in the line the caret stands.
    std::optional<std::optional<LyricEditingContext>> m_refreshedContext;
    // The song and the model's focused line they were last refreshed with.
    ShownSong m_refreshedSong;
    std::optional<QUuid> m_refreshedFocus;
    // Whether a refresh waits for the turn after the manuscript's frame.
    bool m_refreshDue = false;

    DecisionContextView* m_decisionContext;
    QWidget* m_latestSessionDivider;
    LatestSessionView* m_latestSession;
    LineGuideView* m_lineGuide;
    ChordWorkbenchView* m_chordWorkbench = nullptr;
};

}  // namespace zoduze

#pragma once

#include "Domain/Song/SongRecord.h"
#include "Views/Common/TypedText.h"

#include <QDateTime>
#include <QLocale>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zoduze {

class SongWorkspaceModel;
class StudioPanel;
class WritingInspectorView;

// Day, short month, hour and minute in the order and digits of `locale`; no year, no seconds.
QString decisionDateText(const QDateTime& moment, const QLocale& locale = QLocale());

// The song's latest decision note and the field for the next one, tied to the section and line the model has
// in focus. The typed note is the inspector's own passing state; it is emptied only once the song holds it.
// A note still in the field when the window closes or the program ends waits in a draft for the song's next
// opening.
class DecisionContextView final : public QWidget, public HoldsTypedText {
    Q_OBJECT
public:
    explicit DecisionContextView(WritingInspectorView& inspector, QWidget* parent = nullptr);

    void refresh();
    void saveNote();
    void keepTypedText() override;

    static QString draftKey(const QUuid& songID);

private:
    void fitNoteField();

    WritingInspectorView& m_inspector;
    QWidget* m_latest;       // objectName "latest-note"
    QLabel* m_latestBody;    // "latest-note-body"
    QLabel* m_latestDate;    // "latest-note-date"
    QPlainTextEdit* m_note;  // "decision-note-field"
    QPushButton* m_save;     // "save-decision-note"
};

// The preserved summary of the song's last songwriting session, once it has ended.
class LatestSessionView final : public QWidget {
    Q_OBJECT
public:
    explicit LatestSessionView(SongWorkspaceModel& model, QWidget* parent = nullptr);

    // The last session when it has ended and left a summary.
    static std::optional<SongwritingSession> endedSession(const std::optional<SongRecord>& song);

    void refresh();

private:
    SongWorkspaceModel& m_model;
    QLabel* m_sections;  // "latest-session-sections"
    QLabel* m_takes;     // "latest-session-takes"
    QLabel* m_date;      // "latest-session-date"
    QWidget* m_handoff;  // "latest-session-handoff"
    QLabel* m_handoffText;
};

}  // namespace zoduze

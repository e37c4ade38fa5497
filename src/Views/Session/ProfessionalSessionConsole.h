#pragma once

#include "Domain/Music/MusicalSketchLogic.h"
#include "Domain/Song/SongRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace zoduze {

class SongWorkspaceModel;

// The song's facts as the console's chips show them, and the tempo and bar the reference tools play.
struct SessionFacts {
    QString key;
    QString capo;
    QString tempo;
    QString timeSignature;
    double bpm = 120;  // unrounded
    int beatsPerBar = 4;
};

// The strip over the manuscript while a songwriting session runs: the session clock, the song's facts, the
// sketch recorder, the reference tools of the workspace's tone player and the way to the session summary.
// It follows the model, through which it reaches the tone player and the shared recorder; `summaryRequested`
// asks the workspace to present the summary sheet.
class ProfessionalSessionConsole final : public QWidget {
    Q_OBJECT
public:
    explicit ProfessionalSessionConsole(SongWorkspaceModel& model, QWidget* parent = nullptr);

    // "H:MM:SS" of the whole seconds from `from` to `to`; hours run past 24 and a negative span is 0:00:00.
    static QString duration(const QDateTime& from, const QDateTime& to);
    static SessionFacts facts(const std::optional<SongRecord>& song);
    // The chords of the active section (the first section when none is selected or it is gone), each once,
    // in the order of first appearance.
    static QList<QString> chordSymbols(const std::optional<SongRecord>& song, const std::optional<QUuid>& sectionID);

    ChordVoicingStyle voicingStyle() const { return m_voicingStyle; }
    void setVoicingStyle(ChordVoicingStyle style);

    // The reference tools menu, filled afresh for the song and player as they are now.
    QMenu* toolsMenu();

    // Stops take playback when it plays a take of this song.
    void stopTakePlayback();
    void countIn();
    void toggleMetronome();
    void audition(const QString& symbol);
    void toggleChordLoop();

signals:
    void summaryRequested();

private:
    // The console's two strips, top to bottom.
    QWidget* makeMainRow();
    void makeStatusRow();
    void refresh();
    void showStatusRow(bool shown);
    void refreshClock();
    void fillToolsMenu();
    void toggleRecording();
    void stopFromStatusRow();
    QString chordLoopLabel() const;

    SongWorkspaceModel& m_model;
    ChordVoicingStyle m_voicingStyle = ChordVoicingStyle::piano;
    // The symbols of the chords handed to the running loop, in the loop's order.
    QList<QString> m_loopSymbols;

    QWidget* m_mainRow;
    QLabel* m_clock;
    QList<QLabel*> m_facts;
    QPushButton* m_record;
    QPushButton* m_tools;
    QMenu* m_menu;
    QPushButton* m_summary;
    QWidget* m_statusRow;
    // Whether the status row is shown or on its way in; unset until the first refresh places it.
    std::optional<bool> m_statusRowShown;
    QLabel* m_statusIndicator;
    QLabel* m_statusText;
    QPushButton* m_stop;
    QTimer* m_clockTimer;
};

}  // namespace zoduze

/*
 * Shows the state of the song workspace model in two strips, and turns button and menu clicks into
 * calls on that model. Control runs in a circle: a click asks the model to record, pulse, loop or
 * stop, the model's change signals lead back to refresh(), and refresh() rewrites the chips,
 * buttons and status row from what the model then reports. A one-second timer moves only the
 * session clock. Between clicks the console keeps the voicing style, the labels of the chord loop
 * it last started and whether the status row is shown. The widgets have to be built before the
 * bindings, since refresh() uses them without null checks.
 */
#include "Views/Session/ProfessionalSessionConsole.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioMotion.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Common/ViewOperation.h"
#include "Views/Workspace/internal/MonospacedDigits.h"

#include <QActionGroup>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace zoduze {

namespace {

// The tempo handed to playback when the song has none that can be shown. The chip's text for that
// case is written out separately in facts(), so the two have to change together.
constexpr double defaultTempo = 120;
// A share of full opacity: 0.025 * 255 = 6.375, which paintEvent rounds to an alpha of 6.
constexpr double statusWash = 0.025;
// The console's own sizes: the main row's least height and its padding above and below, the status row's
// height, a fact chip's height and the session symbol's size.
constexpr int mainRowMinimumHeight = 50;
constexpr int mainRowVerticalPadding = 6;
constexpr int statusRowHeight = 30;
constexpr int factChipHeight = 24;

// A strip's background: the graphite of the console with a faint white wash, and a hairline along the bottom.
class ConsoleStrip final : public QWidget {
public:
    // A wash of 0 leaves the bare graphite, and edged decides whether the strip draws the
    // hairline.
    ConsoleStrip(double wash, bool edged, QWidget* parent)
        : QWidget(parent)
        , m_wash(wash)
        , m_edged(edged)
    {
    }

    // Returns early on an unchanged value, as setWash does, so that frequent refreshes do not
    // cause needless repaints.
    void setEdged(bool edged)
    {
        if (edged == m_edged) return;
        m_edged = edged;
        update();
    }

    void setWash(double wash)
    {
        if (wash == m_wash) return;
        m_wash = wash;
        update();
    }

protected:
    // The order matters: graphite covers the whole strip, the wash tints it, and the hairline goes
    // last so that the wash does not lighten it. The line takes the bottom pixel row inside the
    // strip and needs no layout space.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), StudioPalette::consoleGraphite());
        if (m_wash > 0) painter.fillRect(rect(), QColor(255, 255, 255, int(std::lround(m_wash * 255))));
        if (m_edged) painter.fillRect(QRect(0, height() - 1, width(), 1), StudioPalette::hairline());
    }

private:
    double m_wash;
    bool m_edged;
};

// A fact chip: small monospaced text on a faint rounded wash.
class FactChip final : public QLabel {
public:
    explicit FactChip(QWidget* parent)
        : QLabel(parent)
    {
        setFont(StudioTypography::smallFigure(QFont::Medium));
        setContentsMargins(StudioInsets::compact, StudioInsets::none, StudioInsets::compact, StudioInsets::none);
        setFixedHeight(factChipHeight);
        setTextColour(this, StudioPalette::manuscriptMuted());
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // This painter lives in its own block so that it has ended before QLabel::paintEvent
            // opens another on the same widget; Qt allows one active painter per device. Painting
            // the wash first also keeps it behind the text.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(255, 255, 255, 9));
            painter.drawRoundedRect(QRectF(rect()), StudioRadius::chip, StudioRadius::chip);
        }
        QLabel::paintEvent(event);
    }
};

// Finds the section the chord tools work on. A missing or unknown id falls back to the first
// section, so nullopt comes back only when there is no song or it has no sections.
std::optional<SongSection> activeSection(const std::optional<SongRecord>& song, const std::optional<QUuid>& sectionID)
{
    if (!song) return std::nullopt;
    const QList<SongSection> sections = song->document.sections();
    if (sections.isEmpty()) return std::nullopt;
    if (sectionID)
        for (const SongSection& section : sections)
            if (section.id == *sectionID) return section;
    return sections.first();
}

}  // namespace

// Builds both rows first, then the timer, then the bindings that lead to refresh(). The recording
// time in the status row is not on this timer: it moves when a bound signal runs refresh().
ProfessionalSessionConsole::ProfessionalSessionConsole(SongWorkspaceModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("professional-session-console"));
    setAccessibleName(QStringLiteral("Professional session controls"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    stack->setSpacing(StudioSpacing::none);

    stack->addWidget(makeMainRow());
    // Stores the row in m_statusRow instead of returning it, so it has to run before the addWidget
    // call that uses that pointer.
    makeStatusRow();
    stack->addWidget(m_statusRow);

    m_clockTimer = new QTimer(this);
    m_clockTimer->setInterval(1000);
    connect(m_clockTimer, &QTimer::timeout, this, &ProfessionalSessionConsole::refreshClock);
    m_clockTimer->start();

    bind(&m_model, {&SongWorkspaceModel::songChanged, &SongWorkspaceModel::activeSectionIDChanged}, this,
         [this] { refresh(); });
    bind(&m_model, &SongWorkspaceModel::recordingChanged, this, [this] { refresh(); });
    bind(&m_model, &SongWorkspaceModel::sketchPlaybackChanged, this, [this] { refresh(); });
}

// The session's name and clock, the song's facts, and the record, reference tools and summary buttons.
QWidget* ProfessionalSessionConsole::makeMainRow()
{
    auto* mainRow = new ConsoleStrip(0, true, this);
    // showStatusRow() casts this pointer back to ConsoleStrip without a check, so the row has to
    // stay of that type.
    m_mainRow = mainRow;
    mainRow->setMinimumHeight(mainRowMinimumHeight);
    auto* row = new QHBoxLayout(mainRow);
    row->setContentsMargins(StudioInsets::panel, mainRowVerticalPadding, StudioInsets::panel, mainRowVerticalPadding);
    row->setSpacing(StudioSpacing::field);

    auto* eyebrow = new QWidget(mainRow);
    auto* eyebrowRow = new QHBoxLayout(eyebrow);
    eyebrowRow->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    eyebrowRow->setSpacing(StudioSpacing::symbolText);
    QWidget* mic = makeSymbol(QStringLiteral("music.mic"), StudioSymbolSize::small, StudioPalette::patinaBronzeBright(),
                              eyebrow);
    QLabel* title = makeEyebrow(QStringLiteral("SESSION"), eyebrow, QStringLiteral("session-console-eyebrow"));
    setTextColour(title, StudioPalette::patinaBronzeBright());
    eyebrowRow->addWidget(mic);
    eyebrowRow->addWidget(title);
    row->addWidget(eyebrow);

    m_clock = new QLabel(mainRow);
    m_clock->setObjectName(QStringLiteral("session-console-clock"));
    m_clock->setFont(internal::withMonospacedDigits(StudioTypography::caption()));
    setTextColour(m_clock, StudioPalette::manuscriptMuted());
    row->addWidget(m_clock);

    auto* facts = new QHBoxLayout;
    facts->setSpacing(StudioSpacing::row);
    // The order of these names is a contract with refresh(), which fills the chips by position:
    // key, capo, tempo, time signature.
    for (const char* name : {"session-fact-key", "session-fact-capo", "session-fact-tempo", "session-fact-time"}) {
        auto* chip = new FactChip(mainRow);
        chip->setObjectName(QString::fromLatin1(name));
        facts->addWidget(chip);
        m_facts.append(chip);
    }
    row->addLayout(facts);
    row->addSpacing(StudioSpacing::controls);
    // Takes up the spare width, which keeps the facts at the left and the buttons at the right.
    row->addStretch(1);

    m_record = new QPushButton(mainRow);
    m_record->setObjectName(QStringLiteral("session-record"));
    StudioPrimaryButtonStyle::apply(m_record);
    connect(m_record, &QPushButton::clicked, this, &ProfessionalSessionConsole::toggleRecording);
    row->addWidget(m_record);

    m_tools = new QPushButton(QStringLiteral("Reference Tools"), mainRow);
    m_tools->setObjectName(QStringLiteral("session-tools"));
    m_tools->setAccessibleName(QStringLiteral("Reference Tools"));
    m_tools->setToolTip(QStringLiteral("Metronome, count-in, and deterministic chord reference"));
    StudioSecondaryButtonStyle::apply(m_tools);
    m_tools->setIcon(StudioSymbols::icon(QStringLiteral("metronome"), StudioPalette::manuscriptMuted()));
    m_menu = new QMenu(m_tools);
    m_menu->setObjectName(QStringLiteral("session-tools-menu"));
    // The menu is filled just before it opens, so its Start or Stop wording and its chord list
    // match the model at that moment.
    connect(m_menu, &QMenu::aboutToShow, this, &ProfessionalSessionConsole::fillToolsMenu);
    m_tools->setMenu(m_menu);
    row->addWidget(m_tools);

    m_summary = new QPushButton(QStringLiteral("Summary…"), mainRow);
    m_summary->setObjectName(QStringLiteral("session-summary"));
    m_summary->setAccessibleName(QStringLiteral("Summary…"));
    StudioSecondaryButtonStyle::apply(m_summary);
    // The click is passed straight on as summaryRequested, for whoever shows the console to act
    // on.
    connect(m_summary, &QPushButton::clicked, this, &ProfessionalSessionConsole::summaryRequested);
    row->addWidget(m_summary);
    return mainRow;
}

// What sounds now (a recording, a chord loop, the reference pulse), with the button that stops it.
void ProfessionalSessionConsole::makeStatusRow()
{
    // Like the main row, this has to stay a ConsoleStrip, because refresh() casts it to change the
    // wash. Its own hairline is always on; it is the main row's that is switched.
    m_statusRow = new ConsoleStrip(statusWash, true, this);
    m_statusRow->setObjectName(QStringLiteral("session-status-row"));
    m_statusRow->setFixedHeight(statusRowHeight);
    auto* status = new QHBoxLayout(m_statusRow);
    status->setContentsMargins(StudioInsets::panel, StudioInsets::none, StudioInsets::panel, StudioInsets::none);
    status->setSpacing(StudioSpacing::row);
    m_statusIndicator = new QLabel(m_statusRow);
    m_statusText = new QLabel(m_statusRow);
    m_statusText->setObjectName(QStringLiteral("session-status-text"));
    m_statusText->setFont(StudioTypography::tag());
    m_stop = new QPushButton(QStringLiteral("Stop"), m_statusRow);
    m_stop->setObjectName(QStringLiteral("session-status-stop"));
    m_stop->setAccessibleName(QStringLiteral("Stop"));
    m_stop->setFlat(true);
    m_stop->setCursor(Qt::PointingHandCursor);
    StudioFocusRing::attach(m_stop, StudioRadius::bare);
    connect(m_stop, &QPushButton::clicked, this, &ProfessionalSessionConsole::stopFromStatusRow);
    status->addWidget(m_statusIndicator);
    status->addWidget(m_statusText);
    status->addStretch(1);
    status->addWidget(m_stop);
}

// Formats the whole seconds between two times as h:mm:ss, dropping the fraction. For example
// 3,725,900 ms gives 3725 s, shown as 1:02:05. An end before the start gives 0:00:00, and the
// hours are not wrapped, so 25 hours reads 25:00:00.
QString ProfessionalSessionConsole::duration(const QDateTime& from, const QDateTime& to)
{
    const long long seconds = std::max<long long>(0, from.msecsTo(to) / 1000);
    return QString::asprintf("%lld:%02lld:%02lld", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

// Gathers the chip texts and the numbers for playback in one place, so that what is shown and what
// is played share the same fallbacks. No song is treated like a song with default properties.
SessionFacts ProfessionalSessionConsole::facts(const std::optional<SongRecord>& song)
{
    SessionFacts facts;
    const SongProperties properties = song ? song->document.properties : SongProperties{};
    facts.key = properties.key.value_or(QStringLiteral("No key"));
    facts.capo = properties.capo ? QStringLiteral("Capo %1").arg(*properties.capo) : QStringLiteral("No capo");
    // A tempo with no number to show counts as none.
    const std::optional<QString> rounded = properties.tempoBPM ? SongDocumentLogic::roundedTempo(*properties.tempoBPM)
                                                               : std::nullopt;
    // Keeps the exact tempo for playback while the chip shows the rounded text. If roundedTempo
    // gives nothing, the stored value is dropped too, so the pulse runs at 120 as the chip says.
    facts.bpm = rounded ? *properties.tempoBPM : defaultTempo;
    facts.tempo = rounded.value_or(QStringLiteral("120")) + QStringLiteral(" BPM");
    facts.timeSignature = properties.timeSignature.value_or(QStringLiteral("4/4"));
    // Gets the optional signature itself, not the "4/4" text above, so the beats for a song
    // without one are decided by beatsPerBar.
    facts.beatsPerBar = MusicalSketchLogic::beatsPerBar(properties.timeSignature);
    return facts;
}

// Lists each chord of the active section once, in order of first appearance: C, G, C, F becomes C,
// G, F. Both the Audition entries and the loop use this list, so a loop plays the distinct chords
// and not the section's full progression.
QList<QString> ProfessionalSessionConsole::chordSymbols(const std::optional<SongRecord>& song,
                                                        const std::optional<QUuid>& sectionID)
{
    QList<QString> symbols;
    const std::optional<SongSection> section = activeSection(song, sectionID);
    if (!section) return symbols;
    for (const QString& symbol : MusicalSketchLogic::chordSymbols(*section))
        if (!symbols.contains(symbol)) symbols.append(symbol);
    return symbols;
}

// Only stores the choice. audition() and toggleChordLoop() read it when they next run, and a loop
// already under way is not restarted.
void ProfessionalSessionConsole::setVoicingStyle(ChordVoicingStyle style)
{
    m_voicingStyle = style;
}

// Fills the menu before handing it out, so a caller sees current entries without having to open
// it.
QMenu* ProfessionalSessionConsole::toolsMenu()
{
    fillToolsMenu();
    return m_menu;
}

void ProfessionalSessionConsole::fillToolsMenu()
{
    // Starts from an empty menu because this runs on every opening; otherwise the entries would
    // pile up. QMenu::clear also deletes the actions the menu owns, so pointers to earlier entries
    // must not be kept.
    m_menu->clear();
    const auto add = [this](const QString& text, auto action) {
        QAction* item = m_menu->addAction(text);
        connect(item, &QAction::triggered, this, action);
        return item;
    };
    m_menu->addSection(QStringLiteral("Voicing"));
    // The group makes the two voicings exclusive, with the check mark on the stored style.
    auto* voicings = new QActionGroup(m_menu);
    for (ChordVoicingStyle style : {ChordVoicingStyle::piano, ChordVoicingStyle::guitar}) {
        QAction* item = m_menu->addAction(zoduze::displayName(style));
        item->setCheckable(true);
        item->setChecked(style == m_voicingStyle);
        voicings->addAction(item);
        connect(item, &QAction::triggered, this, [this, style] { setVoicingStyle(style); });
    }
    m_menu->addSeparator();
    add(QStringLiteral("One-bar Count-in"), &ProfessionalSessionConsole::countIn);
    // The wording is chosen now, but toggleMetronome() asks the model again when triggered, so the
    // action follows the state at the click.
    add(m_model.sketchPlayback().isPulsePlaying ? QStringLiteral("Stop Metronome") : QStringLiteral("Start Metronome"),
        &ProfessionalSessionConsole::toggleMetronome);
    m_menu->addSeparator();
    const QList<QString> symbols = chordSymbols(m_model.song(), m_model.activeSectionID());
    if (symbols.isEmpty()) {
        // A disabled entry explains why there are no chord actions. The early return also leaves
        // out the loop entry, which would have nothing to play.
        m_menu->addAction(QStringLiteral("No recognised chords in this section"))->setEnabled(false);
        return;
    }
    for (const QString& symbol : symbols)
        connect(m_menu->addAction(QStringLiteral("Audition ") + symbol), &QAction::triggered, this,
                [this, symbol] { audition(symbol); });
    add(m_model.sketchPlayback().isChordLoopPlaying ? QStringLiteral("Stop Section Chords")
                                                    : QStringLiteral("Loop Section Chords"),
        &ProfessionalSessionConsole::toggleChordLoop);
}

// Called first by the count-in, metronome, audition and loop actions, so that a take of this song
// does not sound along with the reference.
void ProfessionalSessionConsole::stopTakePlayback()
{
    m_model.stopThisSongsTake();
}

void ProfessionalSessionConsole::countIn()
{
    stopTakePlayback();
    const SessionFacts song = facts(m_model.song());
    // The last argument is 1 for the single bar; toggleMetronome() passes 0 in the same place.
    m_model.startPulse(song.bpm, song.beatsPerBar, 1);
}

void ProfessionalSessionConsole::toggleMetronome()
{
    stopTakePlayback();
    if (m_model.sketchPlayback().isPulsePlaying) {
        m_model.stopSketchPlayback();
        return;
    }
    const SessionFacts song = facts(m_model.song());
    m_model.startPulse(song.bpm, song.beatsPerBar, 0);
}

// A symbol without a voicing plays nothing, though the take has already been stopped by then.
void ProfessionalSessionConsole::audition(const QString& symbol)
{
    stopTakePlayback();
    if (const std::optional<ChordVoicing> voicing = MusicalSketchLogic::voicing(symbol, m_voicingStyle))
        m_model.auditionChord(*voicing);
}

// Stops a running loop, or collects the voicings and starts a new one. Voicings and symbols are
// appended in pairs so that one index fits both: if the middle chord of C, X, G has no voicing,
// both lists hold C and G, and index 1 is labelled G.
void ProfessionalSessionConsole::toggleChordLoop()
{
    stopTakePlayback();
    if (m_model.sketchPlayback().isChordLoopPlaying) {
        m_model.stopSketchPlayback();
        return;
    }
    // Chords without a voicing are left out of the loop, so the labels follow the voicings handed over.
    QList<ChordVoicing> voicings;
    QList<QString> symbols;
    for (const QString& symbol : chordSymbols(m_model.song(), m_model.activeSectionID()))
        if (const std::optional<ChordVoicing> voicing = MusicalSketchLogic::voicing(symbol, m_voicingStyle)) {
            voicings.append(*voicing);
            symbols.append(symbol);
        }
    const SessionFacts song = facts(m_model.song());
    // Set before the start, because a playback change leads to refresh(), which reads these
    // labels. Set afterwards, the new loop could first be shown under the previous loop's chord
    // names.
    m_loopSymbols = symbols;
    m_model.startChordLoop(voicings, song.bpm, song.beatsPerBar);
}

// Names the chord now sounding by looking up the model's index in the labels of the last loop
// started here. Without an index, or with one outside that list, it falls back to the general text
// instead of reading out of range.
QString ProfessionalSessionConsole::chordLoopLabel() const
{
    const std::optional<int> index = m_model.sketchPlayback().currentChordIndex;
    if (index && *index >= 0 && *index < m_loopSymbols.size())
        return QStringLiteral("SECTION CHORD · ") + m_loopSymbols.at(*index);
    return QStringLiteral("SECTION CHORD REFERENCE");
}

// Decides by the model's state at the click, not by the button's text. The new text and tint
// arrive through refresh() once the model reports the change.
void ProfessionalSessionConsole::toggleRecording()
{
    if (m_model.isRecording()) runViewOperation(this, m_model.stopRecording());
    else runViewOperation(this, m_model.startRecording());
}

// Tests recording first, the same precedence refresh() uses for the row's text, so Stop ends what
// the row is showing.
void ProfessionalSessionConsole::stopFromStatusRow()
{
    if (m_model.isRecording()) runViewOperation(this, m_model.stopRecording());
    else m_model.stopSketchPlayback();
}

// Runs each second and at the start of every refresh(). The time is worked out afresh from the
// session's start instead of being counted up, so late or missed ticks add no error. Without a
// session the clock is hidden.
void ProfessionalSessionConsole::refreshClock()
{
    const std::optional<SongwritingSession> session = m_model.activeSongwritingSession();
    m_clock->setVisible(session.has_value());
    if (!session) return;
    const QString text = duration(session->startedAt, QDateTime::currentDateTimeUtc());
    m_clock->setText(text);
    m_clock->setAccessibleName(QStringLiteral("Session duration ") + text);
}

// Redraws the whole console from the model, whichever signal came. It reads everything again and
// works out no differences, so it can be called at any time after construction.
void ProfessionalSessionConsole::refresh()
{
    refreshClock();
    const SessionFacts song = facts(m_model.song());
    const QStringList texts{song.key, song.capo, song.tempo, song.timeSignature};
    // The bound is the number of chips and texts.at() requires a valid index, so a new chip needs
    // its text added to the list above at the same position.
    for (qsizetype i = 0; i < m_facts.size(); ++i) {
        m_facts[i]->setText(texts.at(i));
        m_facts[i]->setAccessibleName(texts.at(i));
    }

    const bool recording = m_model.isRecording();
    // Button text treats a single & as a shortcut mark, so it is doubled to show one. The
    // accessible name is plain text and takes it once.
    m_record->setText(recording ? QStringLiteral("Stop && Save") : QStringLiteral("Record Sketch"));
    m_record->setAccessibleName(recording ? QStringLiteral("Stop & Save") : QStringLiteral("Record Sketch"));
    m_record->setIcon(StudioSymbols::icon(recording ? QStringLiteral("stop.fill") : QStringLiteral("record.circle"),
                                          StudioPalette::scoreBlack()));
    m_record->setToolTip(recording ? QStringLiteral("Stop and preserve this original take")
                                   : QStringLiteral("Record one single-track songwriting sketch"));
    StudioPrimaryButtonStyle::setTint(m_record, recording ? StudioPalette::signalRed() : StudioPalette::patinaBronze());
    m_record->setEnabled(m_model.canEdit());
    // Disabled during a recording so that the user cannot open the menu and start a pulse or chord
    // over the take.
    m_tools->setEnabled(!recording);
    m_summary->setEnabled(!recording);

    const SongWorkspaceModel::SketchPlayback sketch = m_model.sketchPlayback();
    // Either kind of reference sound keeps the row up. The branches below give recording
    // precedence over the loop, and the loop over the pulse.
    const bool playing = sketch.isChordLoopPlaying || sketch.isPulsePlaying;
    showStatusRow(recording || playing);
    const QColor tone = recording ? StudioPalette::signalRed() : StudioPalette::patinaBronzeBright();
    setTextColour(m_statusText, tone);
    setTextColour(m_stop, tone);
    // The red reads at 4.5:1 on the bare graphite only, so the row's wash goes while recording.
    static_cast<ConsoleStrip*>(m_statusRow)->setWash(recording ? 0 : statusWash);
    const QSize mark(StudioSymbolSize::small, StudioSymbolSize::small);
    if (recording) {
        // The pixmap is made in device pixels and then given the screen's ratio, so the drawing
        // below uses logical units and stays sharp: at a ratio of 2 it has twice the pixels each
        // way, with the same coordinates.
        QPixmap dot(mark * devicePixelRatioF());
        dot.setDevicePixelRatio(devicePixelRatioF());
        dot.fill(Qt::transparent);
        QPainter painter(&dot);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(StudioPalette::signalRed());
        painter.drawEllipse(QRectF(2.5, 2.5, 7, 7));
        // Painting has to be finished before the pixmap goes to the label, and the painter would
        // otherwise stay active until the end of this block.
        painter.end();
        m_statusIndicator->setPixmap(dot);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The model gives elapsed seconds, so a start time is derived from them to reuse
        // duration(): 75.4 s becomes now minus 75,400 ms and reads 0:01:15. Using the same now for
        // both ends keeps the difference exact.
        m_statusText->setText(QStringLiteral("RECORDING ")
                              + duration(now.addMSecs(-qint64(std::llround(m_model.recordingElapsed() * 1000))), now));
    } else if (sketch.isChordLoopPlaying) {
        m_statusIndicator->setPixmap(StudioSymbols::pixmap(QStringLiteral("repeat"), mark, tone, devicePixelRatioF()));
        m_statusText->setText(chordLoopLabel());
    } else {
        m_statusIndicator->setPixmap(
            StudioSymbols::pixmap(QStringLiteral("metronome"), mark, tone, devicePixelRatioF()));
        m_statusText->setText(QStringLiteral("REFERENCE PULSE · BEAT ") + QString::number(sketch.pulseBeat));
    }
    m_statusText->setAccessibleName(m_statusText->text());
}

// Shows or hides the status row with a fade, and moves the console's bottom hairline to match. An
// empty m_statusRowShown means no state has been applied yet; it equals neither true nor false, so
// the first call always gets past the check and settles without a fade. Repeated calls with the
// same value do nothing, which matters because every refresh() ends up here.
void ProfessionalSessionConsole::showStatusRow(bool shown)
{
    if (m_statusRowShown == shown) return;
    const bool first = !m_statusRowShown.has_value();
    m_statusRowShown = shown;
    // The row takes its place at once and fades in, or fades out and then gives its place back.
    const auto settle = [this, shown] {
        if (m_statusRowShown != shown) return;  // a later change took over
        // Removing the effect makes Qt delete it, so the settled row paints directly again and
        // fade must not be used after this.
        m_statusRow->setGraphicsEffect(nullptr);
        m_statusRow->setVisible(shown);
        // The hairline runs along the console's bottom edge, under whichever row is last.
        static_cast<ConsoleStrip*>(m_mainRow)->setEdged(!shown);
    };
    if (first) {
        settle();
        return;
    }
    // Starts at the opposite end of the fade. Installing it also deletes an effect left by an
    // unfinished fade, since a widget holds one at a time.
    auto* fade = new QGraphicsOpacityEffect(m_statusRow);
    fade->setOpacity(shown ? 0.0 : 1.0);
    m_statusRow->setGraphicsEffect(fade);
    if (shown) {
        m_statusRow->show();
        // Dropped at once when showing, since the status row's own hairline is now the bottom one.
        // When hiding, settle() brings it back only after the row has gone, so there are never two
        // lines.
        static_cast<ConsoleStrip*>(m_mainRow)->setEdged(false);
    }
    // With no animation to wait for, settle() runs directly; otherwise a row being shown would
    // stay at opacity 0 and one being hidden would keep its place.
    if (QPropertyAnimation* running = StudioMotion::animateRail(fade, "opacity", shown ? 1.0 : 0.0))
        connect(running, &QPropertyAnimation::finished, this, settle);
    else settle();
}

}  // namespace zoduze

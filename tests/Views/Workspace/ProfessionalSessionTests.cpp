/*
 * Tests the console that accompanies a songwriting session and the sheet that sums the session up
 * at its end. The first two tests pass fixed values to the console's static text helpers. The
 * others open songs as workspace models through the shared fixture, build the widgets over them
 * and drive them through controls found by object name. Tone output and microphone input come from
 * the fixture, so a test moves audio time forward itself and no sound hardware is involved. Work
 * that finishes later is awaited before its result is checked.
 */
#include "Audio/MusicalSketchPlayer.h"
#include "Audio/StudioAudioRecorder.h"
#include "DesignSystem/StudioAppearance.h"
#include "Domain/Song/ChordPro.h"
#include "Views/Workspace/ProfessionalSessionConsole.h"
#include "Views/Workspace/ProfessionalSessionSummarySheet.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>

namespace zoduze::testing {
namespace {

// Gives a UTC time counted from one fixed instant, so durations come out the same whatever the
// clock or time zone. Only the difference between two such times matters to the callers.
QDateTime at(long long seconds)
{
    return QDateTime::fromSecsSinceEpoch(1700000000 + seconds, Qt::UTC);
}

TEST(SessionConsoleText, DurationCountsWholeSecondsAndNeverGoesNegative)
{
    // 3725 seconds is 1 hour, 2 minutes and 5 seconds. 100000 seconds shows that hours run on past
    // a day, 27 rather than 1 day and 3 hours. An end 30 seconds before the start is clamped to
    // zero.
    const struct {
        long long seconds;
        const char* text;
    } rows[] = {{0, "0:00:00"}, {3725, "1:02:05"}, {100000, "27:46:40"}, {-30, "0:00:00"}};
    for (const auto& row : rows)
        EXPECT_EQ(ProfessionalSessionConsole::duration(at(0), at(row.seconds)), QString::fromLatin1(row.text))
            << row.seconds;
}

TEST(SessionConsoleText, FactsFallBackForAbsentOrUnusableProperties)
{
    EXPECT_EQ(ProfessionalSessionConsole::facts(std::nullopt).key, u"No key");
    // Each property falls back by itself. A missing capo reads "No capo" while a capo of 0 reads
    // "Capo 0", so absent and zero stay distinct. A tempo of 92.5 is rounded to 93 in the text but
    // kept exact in bpm, and NaN is treated like a missing tempo. "13/8" and "x/4" keep their
    // text, yet their beats per bar fall back to 4.
    const struct {
        std::optional<long long> capo;
        std::optional<double> tempo;
        std::optional<QString> signature;
        const char* capoText;
        const char* tempoText;
        double bpm;
        const char* signatureText;
        int beats;
    } rows[] = {
        {std::nullopt, std::nullopt, std::nullopt, "No capo", "120 BPM", 120, "4/4", 4},
        {0, 92.5, QStringLiteral("7/8"), "Capo 0", "93 BPM", 92.5, "7/8", 7},
        {3, std::nan(""), QStringLiteral("13/8"), "Capo 3", "120 BPM", 120, "13/8", 4},
        {std::nullopt, 96, QStringLiteral("x/4"), "No capo", "96 BPM", 96, "x/4", 4},
    };
    for (const auto& row : rows) {
        SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Facts"));
        // The properties are set on the record directly rather than through ChordPro text, which
        // lets a row hold a value such as NaN.
        song.document.properties.capo = row.capo;
        song.document.properties.tempoBPM = row.tempo;
        song.document.properties.timeSignature = row.signature;
        const SessionFacts facts = ProfessionalSessionConsole::facts(song);
        EXPECT_EQ(facts.capo, QString::fromUtf8(row.capoText));
        EXPECT_EQ(facts.tempo, QString::fromUtf8(row.tempoText));
        EXPECT_EQ(facts.bpm, row.bpm);
        EXPECT_EQ(facts.timeSignature, QString::fromUtf8(row.signatureText));
        EXPECT_EQ(facts.beatsPerBar, row.beats);
    }
}

class ProfessionalSession : public ::testing::Test {
protected:
    // The appearance belongs to the whole application, so TearDown puts the system palette back
    // for whichever test runs next in this process.
    void SetUp() override { StudioAppearance::applyDark(); }
    void TearDown() override { QApplication::setPalette(StudioAppearance::systemPalette()); }

    // Stores the song, then waits until its model has loaded it, so callers may use song() at
    // once. The wait is an EXPECT because ASSERT returns without a value and cannot be used in a
    // function that returns one. A second song in the same test gets its own title.
    std::shared_ptr<SongWorkspaceModel> open(const QString& chordPro, const QString& title = QStringLiteral("Harbour"))
    {
        const SongRecord song = fixture.addChordProSong(title, chordPro);
        std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
        EXPECT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
        return workspace;
    }

    // Separators are left out, so the expected lists hold just the entries that can be chosen, in
    // menu order.
    static QStringList menuTexts(ProfessionalSessionConsole& console)
    {
        QStringList texts;
        for (QAction* action : console.toolsMenu()->actions())
            if (!action->isSeparator()) texts.append(action->text());
        return texts;
    }

    // Returns the first entry with exactly this text, or null when there is none. The menu is read
    // again on each call because an entry's text can change with what is playing, as the chord
    // loop's does.
    static QAction* menuItem(ProfessionalSessionConsole& console, const QString& text)
    {
        for (QAction* action : console.toolsMenu()->actions())
            if (action->text() == text) return action;
        return nullptr;
    }

    // Belongs to the test object, so it outlives the models, consoles and views that a test body
    // creates as locals.
    StudioTestFixture fixture;
};

TEST_F(ProfessionalSession, LoopsOnlyVoicedChordsAndLabelsThemByWhatPlays)
{
    auto workspace = open(QStringLiteral("{start_of_verse}\n[C]One [G]two [C]three [F]four\n{end_of_verse}\n"));
    ProfessionalSessionConsole console(*workspace, workspace->musicalSketch());
    // The verse has C twice, but each chord gets one audition entry, in order of first appearance:
    // C, G, F.
    EXPECT_EQ(menuTexts(console),
              (QStringList{"Piano", "Guitar", "One-bar Count-in", "Start Metronome", "Audition C", "Audition G",
                           "Audition F", "Loop Section Chords"}));

    // Cm7b5 sits between two chords that can be played. It has no voicing, so the loop should go
    // from C straight to G without a silent or wrongly labelled turn.
    auto skipping = open(QStringLiteral("{start_of_verse}\n[C]One [Cm7b5]two [G]three\n{end_of_verse}\n"),
                         QStringLiteral("Skipping"));
    ProfessionalSessionConsole loop(*skipping, skipping->musicalSketch());
    menuItem(loop, QStringLiteral("Loop Section Chords"))->trigger();
    // Read after the trigger, so that the last output is the one the loop plays through.
    FakeToneOutput* output = fixture.toneOutputs.last();
    auto* status = control<QLabel>(&loop, QStringLiteral("session-status-text"));
    EXPECT_EQ(status->text(), u"SECTION CHORD · C");
    // At 44100 samples a second this is two seconds and 10 ms. The song names no tempo or time
    // signature, so it plays at 120 BPM in 4/4: a beat lasts half a second and a chord of four
    // beats two seconds. The extra 441 samples put the position just inside the next chord instead
    // of on its boundary.
    output->advanceTo(2 * 44100 + 441);
    EXPECT_EQ(status->text(), u"SECTION CHORD · G");
    // With two chords of two seconds each, the loop starts over at four seconds. Had Cm7b5 kept a
    // turn of its own, the label here would not be C yet.
    output->advanceTo(4 * 44100 + 441);
    EXPECT_EQ(status->text(), u"SECTION CHORD · C");
    // While the loop runs, the same entry offers to stop it.
    EXPECT_EQ(menuItem(loop, QStringLiteral("Stop Section Chords")) != nullptr, true);
    loop.show();
    saveScreenshot(&loop, QStringLiteral("chord-loop"));
}

TEST_F(ProfessionalSession, CountInSoundsOneBarThenTheStatusRowGoes)
{
    auto workspace = open(QStringLiteral("{start_of_verse}\n[C]One\n{end_of_verse}\n"));
    ProfessionalSessionConsole console(*workspace, workspace->musicalSketch());
    // A child of a hidden window reports itself as not visible, so the console must be shown
    // before its status row can be checked.
    console.show();
    menuItem(console, QStringLiteral("One-bar Count-in"))->trigger();
    FakeToneOutput* output = fixture.toneOutputs.last();
    EXPECT_TRUE(control(&console, QStringLiteral("session-status-row"))->isVisible());
    // One bar of 4/4 at 120 BPM lasts two seconds. Running to six leaves room for two more bars,
    // so exactly four sounds proves that the count-in stopped by itself.
    output->advanceTo(6 * 44100);
    EXPECT_EQ(output->sounds.size(), 4);
    EXPECT_FALSE(workspace->musicalSketch().isPulsePlaying());
    EXPECT_FALSE(control(&console, QStringLiteral("session-status-row"))->isVisible());
}

TEST_F(ProfessionalSession, RecordsASketchAndEndsTheSessionWithItsSummary)
{
    // Two sections are needed so that one can be moved past the other later in the test.
    auto workspace = open(QStringLiteral("{start_of_verse: One}\nA\n{end_of_verse}\n{start_of_verse: Two}\nB\n"
                                         "{end_of_verse}\n"));
    SongWorkspaceView view(*workspace, true, true, true);
    view.resize(1100, 700);
    view.show();
    fixture.run(workspace->beginProfessionalSession());
    // The view puts up its console in answer to the session's start, which may take some turns of
    // the event loop.
    ASSERT_TRUE(fixture.waitFor([&] { return view.findChild<ProfessionalSessionConsole*>() != nullptr; }));
    auto* console = view.findChild<ProfessionalSessionConsole*>();
    EXPECT_EQ(control<QLabel>(console, QStringLiteral("session-console-eyebrow"))->text(), u"SESSION");
    EXPECT_TRUE(control<QLabel>(console, QStringLiteral("session-console-clock"))->text().startsWith(u"0:00:0"));

    auto* record = control<QPushButton>(console, QStringLiteral("session-record"));
    record->click();
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->recorder().isRecording(); }));
    // Gives the take half a second of input before it is stopped.
    fixture.feedMicrophone(0.5);
    EXPECT_EQ(record->accessibleName(), u"Stop & Save");
    // The session cannot be summed up while a take is still being recorded.
    EXPECT_FALSE(control(console, QStringLiteral("session-summary"))->isEnabled());
    saveScreenshot(console, QStringLiteral("recording"));
    record->click();
    // Stopping saves the take in the background. The wait covers all three results: the recorder
    // is idle, the take is listed, and it is selected for the session.
    ASSERT_TRUE(fixture.waitFor([&] {
        return !workspace->recorder().isRecording() && workspace->takes().size() == 1
            && workspace->selectedSessionTakeIDs().size() == 1;
    }));

    const QList<SongSection> sections = workspace->song()->document.sections();
    // Moving the second section up by one place shifts the first one down, so both count as
    // changed and the summary says 2.
    workspace->moveSection(sections.at(1).id, -1);
    control<QPushButton>(console, QStringLiteral("session-summary"))->click();
    ASSERT_TRUE(fixture.waitFor([&] { return view.findChild<ProfessionalSessionSummarySheet*>() != nullptr; }));
    auto* sheet = view.findChild<ProfessionalSessionSummarySheet*>();
    EXPECT_EQ(sheet->size(), QSize(680, 650));
    EXPECT_EQ(control<QLabel>(sheet, QStringLiteral("session-summary-count-changed"))->text(), u"2");
    auto* take = control<QCheckBox>(sheet, QStringLiteral("session-summary-take"));
    EXPECT_TRUE(take->isChecked());
    // The sheet may hold several labels, so the badge is found by its words. The flag stays false
    // both when no such label exists and when the one found last is hidden.
    bool marked = false;
    for (QLabel* label : sheet->findChildren<QLabel*>())
        if (label->text() == u"THIS SESSION") marked = label->isVisible();
    EXPECT_TRUE(marked);
    auto* handoff = control<QComboBox>(sheet, QStringLiteral("session-summary-handoff"));
    handoff->setCurrentIndex(handoff->findText(QStringLiteral("Producer pack")));
    saveScreenshot(sheet, QStringLiteral("summary"));

    // Taken before the session ends, to be compared with the take IDs stored in the ended
    // session's summary.
    const QUuid takeID = workspace->takes().first().id;
    control<QPushButton>(sheet, QStringLiteral("session-summary-end"))->click();
    // Ending clears the active session in the model, and the view then removes the console and
    // closes the sheet. Each is awaited separately, and the console and sheet pointers above must
    // not be used from here on.
    ASSERT_TRUE(fixture.waitFor([&] { return !workspace->activeSongwritingSession().has_value(); }));
    EXPECT_TRUE(fixture.waitFor([&] { return view.findChild<ProfessionalSessionConsole*>() == nullptr; }));
    EXPECT_TRUE(fixture.waitFor([&] { return !view.showsSessionSummary(); }));
    // The ended session is read from the song once the model has no work left in progress.
    EXPECT_TRUE(waitForIdle(*workspace));
    const SongwritingSession ended = workspace->song()->songwritingSessions->last();
    EXPECT_TRUE(ended.endedAt.has_value());
    EXPECT_TRUE(ended.endingRevision.has_value());
    ASSERT_TRUE(ended.summary.has_value());
    EXPECT_EQ(ended.summary->selectedTakeIDs, QList<QUuid>{takeID});
    EXPECT_EQ(ended.summary->intendedHandoff, SessionHandoffIntent::producerPack);
}

TEST_F(ProfessionalSession, AnotherSongsRecordingLocksTheToolsAndKeepsRunning)
{
    auto workspace = open(QStringLiteral("{start_of_verse}\n[C]One\n{end_of_verse}\n"));
    auto other = open(QStringLiteral("{start_of_verse}\nTwo\n{end_of_verse}\n"), QStringLiteral("Other"));
    ProfessionalSessionConsole console(*workspace, workspace->musicalSketch());
    // Both models share one recorder: a recording started by the other song shows up as running
    // through this song's model too.
    fixture.run(other->startRecording());
    ASSERT_TRUE(workspace->recorder().isRecording());
    auto* record = control<QPushButton>(&console, QStringLiteral("session-record"));
    EXPECT_EQ(record->accessibleName(), u"Stop & Save");
    EXPECT_FALSE(control(&console, QStringLiteral("session-tools"))->isEnabled());
    EXPECT_FALSE(control(&console, QStringLiteral("session-summary"))->isEnabled());
    // The button still reads "Stop & Save", but pressing it in the wrong song must report an error
    // and leave the other song's take running.
    record->click();
    EXPECT_TRUE(fixture.waitFor([&] { return workspace->errorMessage().has_value(); }));
    EXPECT_EQ(workspace->errorMessage().value_or(QString()), u"This recording belongs to another open song.");
    EXPECT_TRUE(workspace->recorder().isRecording());
    // Stopped through the song that owns the recording, since this song's model refuses to do it.
    fixture.run(other->stopRecording());
}

TEST_F(ProfessionalSession, SheetCannotBeEndedOrDismissedWhileRecordingButKeepWritingWorks)
{
    auto workspace = open(QStringLiteral("{start_of_verse}\nOne\n{end_of_verse}\n"));
    fixture.run(workspace->beginProfessionalSession());
    fixture.run(workspace->startRecording());
    ProfessionalSessionSummarySheet sheet(*workspace);
    sheet.show();
    // The sheet is built while a recording is already running, so the button must be disabled from
    // the start and not just after a change of state.
    EXPECT_FALSE(control(&sheet, QStringLiteral("session-summary-end"))->isEnabled());
    // close() returns false when the widget refuses its close event, which is how the sheet stays
    // open here.
    EXPECT_FALSE(sheet.close());
    EXPECT_TRUE(sheet.isVisible());
    // Keep Writing hides the sheet without ending the session, so it is allowed during a
    // recording. Its result is Rejected, which tells it apart from an accepted ending.
    control<QPushButton>(&sheet, QStringLiteral("session-summary-keep-writing"))->click();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    fixture.run(workspace->stopRecording());
}

}  // namespace
}  // namespace zoduze::testing

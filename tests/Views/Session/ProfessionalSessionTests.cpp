/*
 * Exercises the writing session of a song: the console with its clock, recorder and reference
 * tools, and the summary sheet that ends the session. Two tests check the console's static text
 * rules without a window, and the rest open a song through a shared fixture and build the widgets
 * on its workspace model. Sound comes from fakes: a tone output that moves only when a test
 * advances it, and a microphone that is fed by hand. The recorder is shared between open songs, so
 * the tests that start a recording also stop it. Helpers check the Tab order, the visible focus
 * and the contrast of text in the same way for the console and the sheet.
 */
#include "Audio/MusicalSketchPlayer.h"
#include "Audio/StudioAudioRecorder.h"
#include "DesignSystem/StudioAccessibility.h"
#include "DesignSystem/StudioAppearance.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "Domain/Song/ChordPro.h"
#include "Persistence/LocalStudioRepository.h"
#include "Views/Session/ProfessionalSessionConsole.h"
#include "Views/Session/ProfessionalSessionSummarySheet.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "common/DarkAppearance.h"
#include "common/PageChecks.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/TakeAudio.h"
#include "common/ViewTesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace zoduze::testing {
namespace {

// Counts from a fixed moment in UTC, so the durations depend neither on the clock nor on the time
// zone of the machine.
QDateTime at(long long seconds)
{
    return QDateTime::fromSecsSinceEpoch(1700000000 + seconds, Qt::UTC);
}

TEST(SessionConsoleText, DurationCountsWholeSecondsAndNeverGoesNegative)
{
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. Hours go on past a day: 100000 = 27 × 3600
    // + 46 × 60 + 40. An end that lies before the start gives zero.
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
    // The tempo is rounded only in its text: 92.5 reads 93 BPM while `bpm` stays 92.5 for the
    // pulse. NaN falls back to 120 like an absent tempo. A signature is shown as written even when
    // its beats can't be used, so 13/8 and x/4 keep their text and count 4 beats. A capo of 0 is a
    // value and differs from no capo.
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
        song.document.properties.capo = row.capo;
        song.document.properties.tempoBPM = row.tempo;
        song.document.properties.timeSignature = row.signature;
        const SessionFacts facts = ProfessionalSessionConsole::facts(song);
        EXPECT_EQ(facts.capo, QString::fromUtf8(row.capoText));
        EXPECT_EQ(facts.tempo, QString::fromUtf8(row.tempoText));
        // Compared exactly, which is sound because 92.5, 96 and 120 have exact binary forms and
        // the value is to pass through unrounded.
        EXPECT_EQ(facts.bpm, row.bpm);
        EXPECT_EQ(facts.timeSignature, QString::fromUtf8(row.signatureText));
        EXPECT_EQ(facts.beatsPerBar, row.beats);
    }
}

class ProfessionalSession : public testing::DarkAppearanceTest {
protected:
    // Adds a new song on each call, so a test can hold two open songs side by side. It returns
    // once the song is there and loading is over, since the widgets are built on the model
    // straight afterwards.
    std::shared_ptr<SongWorkspaceModel> open(const QString& chordPro, const QString& title = QStringLiteral("Harbour"))
    {
        const SongRecord song = fixture.addChordProSong(title, chordPro);
        std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
        EXPECT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
        return workspace;
    }

    // The song shared with this writer as a viewer, with a session that was started before it was opened.
    std::shared_ptr<SongWorkspaceModel> openAsViewer()
    {
        SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Shared"));
        song.document = ChordPro::parse(QStringLiteral("{start_of_verse}\n[C]One [G]two\n{end_of_verse}\n")).document;
        // The role is what takes editing away, and the session has to be in the song already,
        // because a viewer is not to start one through the model.
        song.currentRole = SongRole::viewer;
        SongwritingSession session;
        session.id = QUuid::createUuid();
        // 65 seconds back makes the console's clock start at 0:01:05. The viewer test compares
        // only the beginning 0:01:0, which leaves about four seconds for opening the song.
        session.startedAt = QDateTime::currentDateTimeUtc().addSecs(-65);
        song.songwritingSessions = QList<SongwritingSession>{session};
        // Saved straight to the repository and waited for, so the workspace model below finds the
        // song with its role and session.
        TestAccess::repository(fixture.loadedAppModel())->saveSong(song, false).waitForFinished();
        std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
        EXPECT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
        return workspace;
    }

    // Lets the layouts that a change asked for run, as the event loop does before the window is drawn: a layout
    // that runs may ask for the one around it.
    static void settle()
    {
        // Sends only layout requests and leaves other posted events in the queue. One round can
        // post a request for the layout outside it, so nested layouts need several, and the fixed
        // number ends the loop in any case.
        for (int round = 0; round < 8; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    // Every control under `root` that a person can reach by Tab is named, is reached from `first`, and looks
    // different while it holds the focus.
    static void expectFocusWalk(QWidget* root, QWidget* first, qsizetype controls)
    {
        QList<QWidget*> expected;
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            // Disabled controls and those without a focus policy are skipped because Tab passes
            // them by. The expected number therefore depends on the state in which the caller has
            // put the window.
            if (!widget->isVisible() || !widget->isEnabled() || widget->focusPolicy() == Qt::NoFocus) continue;
            if (!qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QComboBox*>(widget)) continue;
            expected.append(widget);
            EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
        }
        // An exact number, so a control that is added or lost fails here and the caller's figure
        // has to be thought over.
        EXPECT_EQ(expected.size(), controls);
        // As after the person's first Tab in the window, which turns the focus rings on.
        first->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        first->setFocus(Qt::TabFocusReason);
        QSet<QWidget*> reached;
        // Ends when Tab comes back to a widget already seen. The limit of three steps for each
        // control leaves room for other widgets that take the focus, such as a scroll area, and
        // ends a walk that never closes.
        for (int step = 0; step < expected.size() * 3 && !reached.contains(QApplication::focusWidget()); ++step) {
            QWidget* focused = QApplication::focusWidget();
            if (!focused) break;
            reached.insert(focused);
            // The same widget is drawn with and without the focus, and any difference counts as a
            // visible focus. The focus is given back before Tab is sent, because the walk goes on
            // from the widget that holds it.
            const QImage withFocus = focused->grab().toImage();
            focused->clearFocus();
            const QImage withoutFocus = focused->grab().toImage();
            focused->setFocus(Qt::TabFocusReason);
            EXPECT_NE(withFocus, withoutFocus) << focused->objectName().toStdString();
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        // The walk may pass other widgets too. Only the ones gathered above have to be among those
        // reached.
        for (QWidget* widget : expected) EXPECT_TRUE(reached.contains(widget)) << widget->objectName().toStdString();
    }

    // Every visible text under `root` has a palette colour that reaches 4.5:1 on what lies behind it, which
    // `backdrop` tells for each label.
    template <typename Backdrop>
    static int expectReadableText(QWidget* root, Backdrop backdrop)
    {
        // The ink is read from the label's palette and not from its pixels, so a blend at the edge
        // of a letter can't disturb the comparison.
        const QList<QColor> palette{StudioPalette::manuscriptIvory(), StudioPalette::manuscriptMuted(),
                                    StudioPalette::patinaBronze(), StudioPalette::patinaBronzeBright(),
                                    StudioPalette::signalRed()};
        int checked = 0;
        for (QLabel* label : root->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty()) continue;
            const QColor ink = label->palette().color(QPalette::Active, QPalette::WindowText);
            EXPECT_TRUE(palette.contains(ink)) << label->text().toStdString();
            EXPECT_GE(contrastRatio(ink, backdrop(label)), 4.5) << label->text().toStdString();
            ++checked;
        }
        // Returned so that the caller can ask for a least number and a run that found no labels
        // doesn't pass.
        return checked;
    }

    // Gives the texts in menu order without the separators, so a test can compare the whole menu
    // at once.
    static QStringList menuTexts(ProfessionalSessionConsole& console)
    {
        QStringList texts;
        for (QAction* action : console.toolsMenu()->actions())
            if (!action->isSeparator()) texts.append(action->text());
        return texts;
    }

    // Searches the menu as it stands now. Some items change their text with the state, as "Loop
    // Section Chords" turns into "Stop Section Chords", so an item is looked up again after each
    // change. The result is null when no item has the text.
    static QAction* menuItem(ProfessionalSessionConsole& console, const QString& text)
    {
        for (QAction* action : console.toolsMenu()->actions())
            if (action->text() == text) return action;
        return nullptr;
    }

    // Belongs to the base of each test, so it outlives the consoles, sheets and models that a test
    // makes as local variables.
    StudioTestFixture fixture;
};

TEST_F(ProfessionalSession, LoopsOnlyVoicedChordsAndLabelsThemByWhatPlays)
{
    auto workspace = open(QStringLiteral("{start_of_verse}\n[C]One [G]two [C]three [F]four\n{end_of_verse}\n"));
    ProfessionalSessionConsole console(*workspace);
    // C stands twice in the verse but gets one Audition item. The chords follow in the order in
    // which they first appear: C, G, F.
    EXPECT_EQ(menuTexts(console),
              (QStringList{"Piano", "Guitar", "One-bar Count-in", "Start Metronome", "Audition C", "Audition G",
                           "Audition F", "Loop Section Chords"}));

    // Cm7b5 has no voicing to play, so the loop goes from C straight to G. If the chord kept a
    // silent place, the status would not read G after one chord's length.
    auto skipping = open(QStringLiteral("{start_of_verse}\n[C]One [Cm7b5]two [G]three\n{end_of_verse}\n"),
                         QStringLiteral("Skipping"));
    ProfessionalSessionConsole loop(*skipping);
    menuItem(loop, QStringLiteral("Loop Section Chords"))->trigger();
    FakeToneOutput* output = fixture.toneOutputs.last();
    auto* status = control<QLabel>(&loop, QStringLiteral("session-status-text"));
    EXPECT_EQ(status->text(), u"SECTION CHORD · C");
    // Without a tempo or signature the song counts 4 beats at 120 BPM, so a bar lasts 4 × 0.5 = 2
    // seconds, or 88,200 frames at 44,100 a second. The extra 441 frames go 10 ms past the change,
    // so that the check doesn't sit on the boundary. After 4 seconds the two chords are through
    // and the loop is back at C.
    output->advanceTo(2 * 44100 + 441);
    EXPECT_EQ(status->text(), u"SECTION CHORD · G");
    output->advanceTo(4 * 44100 + 441);
    EXPECT_EQ(status->text(), u"SECTION CHORD · C");
    // The same menu entry now offers to stop, under another text.
    EXPECT_EQ(menuItem(loop, QStringLiteral("Stop Section Chords")) != nullptr, true);
    loop.show();
    saveScreenshot(&loop, QStringLiteral("chord-loop"));
}

TEST_F(ProfessionalSession, CountInSoundsOneBarThenTheStatusRowGoes)
{
    auto workspace = open(QStringLiteral("{start_of_verse}\n[C]One\n{end_of_verse}\n"));
    ProfessionalSessionConsole console(*workspace);
    console.show();
    menuItem(console, QStringLiteral("One-bar Count-in"))->trigger();
    FakeToneOutput* output = fixture.toneOutputs.last();
    EXPECT_TRUE(control(&console, QStringLiteral("session-status-row"))->isVisible());
    // Six seconds are three times the bar's two seconds. A pulse that ran on would have sounded
    // more often by then, so exactly 4 sounds show that the count-in ends by itself.
    output->advanceTo(6 * 44100);
    EXPECT_EQ(output->sounds.size(), 4);
    EXPECT_FALSE(TestAccess::musicalSketch(*workspace).isPulsePlaying());
    // The row fades out, then gives its place back; under reduced motion it goes at once.
    QWidget* statusRow = control(&console, QStringLiteral("session-status-row"));
    // Waits for the end of the fade. The effect must be gone afterwards, or it would still be on
    // the row the next time it shows.
    EXPECT_TRUE(fixture.waitFor([&] { return !statusRow->isVisible(); }));
    EXPECT_EQ(statusRow->graphicsEffect(), nullptr);

    // This setting belongs to the whole process, so it is put back at the end, or the tests after
    // this one would run without motion. Only EXPECT checks stand in between, and they don't leave
    // the function when they fail.
    StudioAccessibility::setReduceMotion(true);
    menuItem(console, QStringLiteral("One-bar Count-in"))->trigger();
    EXPECT_TRUE(statusRow->isVisible());
    EXPECT_EQ(statusRow->graphicsEffect(), nullptr) << "no fade under reduced motion";
    TestAccess::musicalSketch(*workspace).stop();
    // Checked without a wait: under reduced motion the row has to be hidden by the time stop()
    // returns.
    EXPECT_FALSE(statusRow->isVisible());
    StudioAccessibility::setReduceMotion(false);
}

TEST_F(ProfessionalSession, RecordsASketchAndEndsTheSessionWithItsSummary)
{
    auto workspace = open(QStringLiteral("{start_of_verse: One}\nA\n{end_of_verse}\n{start_of_verse: Two}\nB\n"
                                         "{end_of_verse}\n"));
    SongWorkspaceView view(*workspace, true, true, true);
    view.resize(1100, 700);
    view.show();
    fixture.run(workspace->beginProfessionalSession());
    // The view has no console before the session begins. It is looked up once it exists, and the
    // pointer is good only until the session ends.
    ASSERT_TRUE(fixture.waitFor([&] { return view.findChild<ProfessionalSessionConsole*>() != nullptr; }));
    auto* console = view.findChild<ProfessionalSessionConsole*>();
    EXPECT_EQ(control<QLabel>(console, QStringLiteral("session-console-eyebrow"))->text(), u"SESSION");
    // Leaves the last digit open, so a slow start of up to nine seconds doesn't fail the check.
    EXPECT_TRUE(control<QLabel>(console, QStringLiteral("session-console-clock"))->text().startsWith(u"0:00:0"));

    auto* record = control<QPushButton>(console, QStringLiteral("session-record"));
    record->click();
    ASSERT_TRUE(fixture.waitFor([&] { return TestAccess::recorder(*workspace).isRecording(); }));
    // Half a second of sound gives the recording something to save when it is stopped.
    fixture.feedMicrophone(0.5);
    // One button starts and stops the recording, and its accessible name tells which of the two a
    // click will do.
    EXPECT_EQ(record->accessibleName(), u"Stop & Save");
    EXPECT_FALSE(control(console, QStringLiteral("session-summary"))->isEnabled());
    saveScreenshot(console, QStringLiteral("recording"));
    record->click();
    // Stopping, saving the take and selecting it for the session don't have to happen at the same
    // moment, so all three are awaited before the sheet is opened on them.
    ASSERT_TRUE(fixture.waitFor([&] {
        return !TestAccess::recorder(*workspace).isRecording() && workspace->takes().size() == 1
            && workspace->selectedSessionTakeIDs().size() == 1;
    }));

    const QList<SongSection> sections = workspace->song()->document.sections();
    // Moves the second verse up by one. That changes the place of both verses, which is why the
    // sheet counts 2 changed sections and not 1.
    workspace->moveSection(sections.at(1).id, -1);
    control<QPushButton>(console, QStringLiteral("session-summary"))->click();
    ASSERT_TRUE(fixture.waitFor([&] { return view.findChild<ProfessionalSessionSummarySheet*>() != nullptr; }));
    auto* sheet = view.findChild<ProfessionalSessionSummarySheet*>();
    EXPECT_EQ(sheet->size(), QSize(680, 650));
    EXPECT_EQ(control<QLabel>(sheet, QStringLiteral("session-summary-count-changed"))->text(), u"2");
    auto* take = control<QCheckBox>(sheet, QStringLiteral("session-summary-take"));
    EXPECT_TRUE(take->isChecked());
    bool marked = false;
    // The text may belong to a label that is there but hidden, so the visibility is what gets
    // recorded.
    for (QLabel* label : sheet->findChildren<QLabel*>())
        if (label->text() == u"THIS SESSION") marked = label->isVisible();
    EXPECT_TRUE(marked);
    auto* handoff = control<QComboBox>(sheet, QStringLiteral("session-summary-handoff"));
    // The entry is found by its text and not by its place in the list. findText gives -1 for a
    // missing entry, which would clear the choice and show up in the last check of the test.
    handoff->setCurrentIndex(handoff->findText(QStringLiteral("Producer pack")));
    settle();
    saveScreenshot(sheet, QStringLiteral("summary"));

    // Noted before the session ends, to compare it with what the summary stores.
    const QUuid takeID = workspace->takes().first().id;
    control<QPushButton>(sheet, QStringLiteral("session-summary-end"))->click();
    // Ending the session, removing the console and closing the sheet are waited for one by one, as
    // none of them has to be done when the click returns. The stored session is read only once the
    // workspace is idle.
    ASSERT_TRUE(fixture.waitFor([&] { return !workspace->activeSongwritingSession().has_value(); }));
    EXPECT_TRUE(fixture.waitFor([&] { return view.findChild<ProfessionalSessionConsole*>() == nullptr; }));
    EXPECT_TRUE(fixture.waitFor([&] { return !view.showsSessionSummary(); }));
    EXPECT_TRUE(waitForIdle(*workspace));
    const SongwritingSession ended = workspace->song()->songwritingSessions->last();
    EXPECT_TRUE(ended.endedAt.has_value());
    EXPECT_TRUE(ended.endingRevision.has_value());
    ASSERT_TRUE(ended.summary.has_value());
    // The sheet's choices have to arrive in the saved summary: the take whose box was ticked and
    // the hand-off that was picked.
    EXPECT_EQ(ended.summary->selectedTakeIDs, QList<QUuid>{takeID});
    EXPECT_EQ(ended.summary->intendedHandoff, SessionHandoffIntent::producerPack);
}

TEST_F(ProfessionalSession, AnotherSongsRecordingLocksTheToolsAndKeepsRunning)
{
    auto workspace = open(QStringLiteral("{start_of_verse}\n[C]One\n{end_of_verse}\n"));
    auto other = open(QStringLiteral("{start_of_verse}\nTwo\n{end_of_verse}\n"), QStringLiteral("Other"));
    ProfessionalSessionConsole console(*workspace);
    // Started through the other song, yet seen through this one's recorder, because both songs use
    // the same one.
    fixture.run(other->startRecording());
    ASSERT_TRUE(TestAccess::recorder(*workspace).isRecording());
    auto* record = control<QPushButton>(&console, QStringLiteral("session-record"));
    // The button offers to stop because a recording is running at all. Whose it is gets checked on
    // the click, which refuses with an error and leaves the recording alone.
    EXPECT_EQ(record->accessibleName(), u"Stop & Save");
    EXPECT_FALSE(control(&console, QStringLiteral("session-tools"))->isEnabled());
    EXPECT_FALSE(control(&console, QStringLiteral("session-summary"))->isEnabled());
    record->click();
    EXPECT_TRUE(fixture.waitFor([&] { return workspace->errorMessage().has_value(); }));
    EXPECT_EQ(workspace->errorMessage().value_or(QString()), u"This recording belongs to another open song.");
    EXPECT_TRUE(TestAccess::recorder(*workspace).isRecording());
    // Only the song that started the recording can stop it. This ends it before the two models go
    // away.
    fixture.run(other->stopRecording());
}

TEST_F(ProfessionalSession, SheetCannotBeEndedOrDismissedWhileRecordingButKeepWritingWorks)
{
    auto workspace = open(QStringLiteral("{start_of_verse}\nOne\n{end_of_verse}\n"));
    fixture.run(workspace->beginProfessionalSession());
    // The recording runs before the sheet is made, so the sheet has to take its locked state from
    // the model at the start and not from a later change.
    fixture.run(workspace->startRecording());
    ProfessionalSessionSummarySheet sheet(*workspace);
    sheet.show();
    EXPECT_FALSE(control(&sheet, QStringLiteral("session-summary-end"))->isEnabled());
    // close() returns false when the close event is refused. "Keep Writing" still closes the
    // sheet, because it ends nothing and the recording goes on.
    EXPECT_FALSE(sheet.close());
    EXPECT_TRUE(sheet.isVisible());
    control<QPushButton>(&sheet, QStringLiteral("session-summary-keep-writing"))->click();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    fixture.run(workspace->stopRecording());
}

TEST_F(ProfessionalSession, SummaryGivesManyTakesAndContributorsWithLongNamesTheirWholeText)
{
    auto workspace = open(QStringLiteral("{start_of_verse}\nOne\n{end_of_verse}\n"));
    fixture.run(workspace->beginProfessionalSession());
    const QString longName = QStringLiteral("Late night harbour demo with the second verse rewritten and the bridge "
                                            "sung an octave lower");
    // One intent for each of the four takes, with one left out so that a row without an intent is
    // laid out too.
    const std::optional<TakeIntent> intents[] = {TakeIntent::keeper, std::nullopt, TakeIntent::alternate,
                                                 TakeIntent::reference};
    for (int i = 0; i < 4; ++i) {
        // The import returns a copy of the take, so the new label and intent count only after
        // saveTake.
        SongTake take = importToneTake(*workspace, fixture.home.path(), QStringLiteral("take%1.wav").arg(i), 0.2);
        take.label = i == 0 ? longName : QStringLiteral("Take %1").arg(i + 1);
        take.intent = intents[i];
        fixture.run(workspace->saveTake(take));
    }
    // A very long name, a short one and an ordinary one. "Ben" is also the one without a role,
    // picked by the first letter, so both forms of the row appear.
    for (const char* name : {"Marguerite-Anastasia Oyelaran-Vasquez de la Fontaine", "Ben", "Cleo Marsh"}) {
        fixture.run(workspace->saveContributor(Contributor{
            QUuid::createUuid(), workspace->songID(), std::nullopt, QString::fromUtf8(name), std::nullopt,
            name[0] == 'B' ? std::nullopt : std::optional(QStringLiteral("Lyricist, topline melody and arrangement")),
            std::nullopt, std::nullopt, std::nullopt}));
    }
    ASSERT_EQ(workspace->takes().size(), 4);
    ASSERT_EQ(workspace->contributors().size(), 3);

    ProfessionalSessionSummarySheet sheet(*workspace);
    sheet.show();
    // The sizes below mean something only after the layouts have run.
    settle();
    EXPECT_EQ(sheet.size(), QSize(680, 650));
    QStringList names;
    for (QLabel* label : sheet.findChildren<QLabel*>(QStringLiteral("session-summary-take-label")))
        names.append(label->text());
    EXPECT_TRUE(names.contains(longName));
    // No text is squeezed: each label has the height its text needs at its width, and the whole width of a
    // line that does not wrap; nothing reaches past the visible width.
    auto* scroll = control<QScrollArea>(&sheet, QStringLiteral("session-summary-scroll"));
    for (QLabel* label : sheet.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        // The height of a wrapped text depends on its width, so it is asked for at the width the
        // label really has. Text that doesn't wrap has one natural size and needs its full width
        // as well.
        const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        EXPECT_GE(label->height(), needed) << label->text().toStdString();
        if (!label->wordWrap()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
        // Labels outside the scroll area are not below its viewport, and mapTo needs a parent to
        // map to. The point mapped is one past the label's last pixel, so a label that ends
        // exactly at the viewport's edge still fits.
        if (scroll->isAncestorOf(label)) {
            EXPECT_LE(label->mapTo(scroll->viewport(), QPoint(label->width(), 0)).x(), scroll->viewport()->width())
                << label->text().toStdString();
        }
    }
    // The list is longer than the sheet: it scrolls, and the buttons stay in place.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    saveScreenshot(&sheet, QStringLiteral("many-takes"));
    // Goes to the end of the list, so that the second picture shows the rows the first one can't.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    saveScreenshot(&sheet, QStringLiteral("many-takes-scrolled"));

    // A click on a take's name ticks its box.
    auto* box = sheet.findChildren<QCheckBox*>(QStringLiteral("session-summary-take")).at(1);
    const bool ticked = box->isChecked();
    auto* name = sheet.findChildren<QLabel*>(QStringLiteral("session-summary-take-label")).at(1);
    QTest::mouseClick(name, Qt::LeftButton);
    EXPECT_NE(box->isChecked(), ticked);
}

TEST_F(ProfessionalSession, EveryControlIsNamedReachedByTabAndShowsItsFocus)
{
    auto workspace = open(QStringLiteral("{start_of_verse}\n[C]One\n{end_of_verse}\n"));
    fixture.run(workspace->beginProfessionalSession());
    importToneTake(*workspace, fixture.home.path(), QStringLiteral("one.wav"), 0.2);
    importToneTake(*workspace, fixture.home.path(), QStringLiteral("two.wav"), 0.2);

    ProfessionalSessionConsole console(*workspace);
    console.resize(900, 80);
    console.show();
    console.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&console));
    // The running metronome brings up the status row with its "Stop" button, the fourth control.
    // Without it the walk would find only three.
    console.toggleMetronome();
    ASSERT_TRUE(control(&console, QStringLiteral("session-status-row"))->isVisible());
    // Record, the tools menu, "Summary…" and the status row's "Stop".
    expectFocusWalk(&console, control(&console, QStringLiteral("session-record")), 4);
    // Stops the pulse before the sheet takes over as the active window.
    TestAccess::musicalSketch(*workspace).stop();

    ProfessionalSessionSummarySheet sheet(*workspace);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    settle();
    // "Keep Writing", the two takes, the picker and "End & Preserve Session".
    expectFocusWalk(&sheet, control(&sheet, QStringLiteral("session-summary-keep-writing")), 5);
}

TEST_F(ProfessionalSession, TextTakesPaletteColoursThatReadOnTheirBackground)
{
    auto workspace = open(QStringLiteral("{start_of_verse}\n[C]One\n{end_of_verse}\n"));
    fixture.run(workspace->beginProfessionalSession());
    // The recording comes first because the status row then lies on plain graphite. The second
    // pass, with a pulse instead, covers the row's other background.
    fixture.run(workspace->startRecording());
    ProfessionalSessionConsole console(*workspace);
    console.show();
    // The console's graphite; the chips, and the status row but for a recording, lay a faint white over it.
    QWidget* statusRow = control(&console, QStringLiteral("session-status-row"));
    // Asks the recorder anew for each label, so the same function serves both passes. The white is
    // laid over the graphite first, since contrast must be measured against the mixed colour.
    const auto onConsole = [&](QLabel* label) {
        const QColor graphite = StudioPalette::consoleGraphite();
        if (label->objectName().startsWith(u"session-fact-")) return composed(QColor(255, 255, 255, 9), graphite);
        if (statusRow->isAncestorOf(label) && !TestAccess::recorder(*workspace).isRecording())
            return composed(QColor(255, 255, 255, 6), graphite);
        return graphite;
    };
    EXPECT_GE(expectReadableText(&console, onConsole), 6);
    // Compares a real pixel near the row's top edge with the colour assumed above, so that the
    // contrast isn't worked out against a background that is not there.
    const QImage row = statusRow->grab().toImage();
    EXPECT_EQ(row.pixelColor(row.width() / 2, 1), StudioPalette::consoleGraphite());
    fixture.run(workspace->stopRecording());
    TestAccess::musicalSketch(*workspace).startPulse(120, 4, 0);
    EXPECT_GE(expectReadableText(&console, onConsole), 6);
    TestAccess::musicalSketch(*workspace).stop();

    ProfessionalSessionSummarySheet sheet(*workspace);
    sheet.show();
    settle();
    // Starts at the label's parent and climbs: inside a panel the background is tape brown, and
    // elsewhere it is the sheet's own score black.
    const auto onSheet = [](QLabel* label) {
        for (QWidget* up = label->parentWidget(); up; up = up->parentWidget())
            if (qobject_cast<StudioPanel*>(up)) return StudioPalette::tapeBrown();
        return StudioPalette::scoreBlack();
    };
    EXPECT_GE(expectReadableText(&sheet, onSheet), 15);
}

TEST_F(ProfessionalSession, AViewerMayUseTheReferenceToolsAndReadTheSummaryButNotRecordOrEnd)
{
    auto workspace = openAsViewer();
    // Both are conditions of the test. If the writer could edit, or no session were running, the
    // checks below would say nothing about a viewer.
    ASSERT_FALSE(workspace->canEdit());
    ASSERT_TRUE(workspace->activeSongwritingSession().has_value());

    ProfessionalSessionConsole console(*workspace);
    console.show();
    EXPECT_TRUE(control<QLabel>(&console, QStringLiteral("session-console-clock"))->text().startsWith(u"0:01:0"));
    EXPECT_FALSE(control(&console, QStringLiteral("session-record"))->isEnabled());
    EXPECT_TRUE(control(&console, QStringLiteral("session-tools"))->isEnabled());
    auto* summary = control<QPushButton>(&console, QStringLiteral("session-summary"));
    EXPECT_TRUE(summary->isEnabled());
    bool asked = false;
    // The console only asks for the summary and opens nothing itself, so the test listens for the
    // signal.
    QObject::connect(&console, &ProfessionalSessionConsole::summaryRequested, [&] { asked = true; });
    summary->click();
    EXPECT_TRUE(asked);
    menuItem(console, QStringLiteral("Start Metronome"))->trigger();
    EXPECT_TRUE(TestAccess::musicalSketch(*workspace).isPulsePlaying());
    TestAccess::musicalSketch(*workspace).stop();

    ProfessionalSessionSummarySheet sheet(*workspace);
    sheet.show();
    auto* end = control<QPushButton>(&sheet, QStringLiteral("session-summary-end"));
    EXPECT_FALSE(end->isEnabled());
    auto* handoff = control<QComboBox>(&sheet, QStringLiteral("session-summary-handoff"));
    EXPECT_TRUE(handoff->isEnabled());
    // The picker stays usable for a viewer, but the choice lives in the sheet alone. It is read
    // from there, and the session is still running without an end at the close of the test.
    handoff->setCurrentIndex(handoff->findText(QStringLiteral("Archive record")));
    EXPECT_EQ(sheet.intendedHandoff(), SessionHandoffIntent::archiveRecord);
    settle();
    saveScreenshot(&sheet, QStringLiteral("viewer"));
    control<QPushButton>(&sheet, QStringLiteral("session-summary-keep-writing"))->click();
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    EXPECT_TRUE(workspace->activeSongwritingSession().has_value());
    EXPECT_FALSE(workspace->activeSongwritingSession()->endedAt.has_value());
}

TEST_F(ProfessionalSession, TheSummaryKeepsTheFocusedTakeAndItsRowsWhileTakesAndContributorsArrive)
{
    auto workspace = open(QStringLiteral("{start_of_verse}\n[C]One\n{end_of_verse}\n"));
    fixture.run(workspace->beginProfessionalSession());
    importToneTake(*workspace, fixture.home.path(), QStringLiteral("one.wav"), 0.2);
    // Only the id, the song and the name are filled in. The save is checked here, so a contributor
    // that fails to be stored isn't mistaken for a row that fails to appear.
    const auto credit = [&](const QString& name) {
        Contributor contributor;
        contributor.id = QUuid::createUuid();
        contributor.songID = workspace->songID();
        contributor.displayName = name;
        EXPECT_TRUE(fixture.run(workspace->saveContributor(contributor)));
    };
    credit(QStringLiteral("Ada"));

    ProfessionalSessionSummarySheet sheet(*workspace);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    // Tab from "Keep Writing" reaches the take's box.
    control(&sheet, QStringLiteral("session-summary-keep-writing"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // A QPointer turns null when its widget is destroyed. That lets the test tell a row that was
    // kept from one that was rebuilt with the same name and text, which a plain pointer can't do.
    const QPointer<QCheckBox> box = qobject_cast<QCheckBox*>(QApplication::focusWidget());
    ASSERT_TRUE(box);
    ASSERT_EQ(box->objectName(), u"session-summary-take");
    const QPointer<QLabel> ada = control<QLabel>(&sheet, QStringLiteral("session-summary-contributor"));

    importToneTake(*workspace, fixture.home.path(), QStringLiteral("two.wav"), 0.2);
    credit(QStringLiteral("Bo"));
    // Waits for both lists, as the take and the contributor may reach the sheet at different
    // times.
    ASSERT_TRUE(fixture.waitFor([&] {
        return sheet.findChildren<QCheckBox*>(QStringLiteral("session-summary-take")).size() == 2
            && sheet.findChildren<QLabel*>(QStringLiteral("session-summary-contributor")).size() == 2;
    }));
    // Widgets given to deleteLater stay alive until this event is delivered. Sending it now
    // removes any row that was replaced, so the null checks below can't pass on a widget that is
    // only waiting to be deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(box.isNull());
    EXPECT_TRUE(box->hasFocus());
    ASSERT_FALSE(ada.isNull());
    EXPECT_EQ(ada->text(), u"Ada");
    // The newest take stands first, so Tab goes from "Keep Writing" to it, then to the focused take, then on
    // to the hand-off picker.
    QTest::keyClick(box, Qt::Key_Tab);
    // The focused take is now the last row, so one Tab leaves the list.
    EXPECT_EQ(QApplication::focusWidget(), control(&sheet, QStringLiteral("session-summary-handoff")));
    control(&sheet, QStringLiteral("session-summary-keep-writing"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The first Tab lands on the new take and this one on the take that had the focus. The Tab
    // order thus follows the rows on screen and not the order in which they were made.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), box.data());
}

}  // namespace
}  // namespace zoduze::testing

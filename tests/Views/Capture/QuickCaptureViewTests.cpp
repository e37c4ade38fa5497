/*
 * Drives the capture sheet as a person would, through clicks, keys and field text, and checks the
 * widgets, the idea store and the files in the incoming folder. The fixture supplies the model,
 * and each test opens a sheet over it with show(), finds controls by object name and waits for
 * work that ends later. Audio is followed from recording, import or recovery through the sheet's
 * staged sources to its place in a saved idea or its deletion. The recorder is shared by the whole
 * model, so several tests depend on which idea or song a recording belongs to.
 */
#include "Views/Capture/QuickCaptureView.h"

#include "Audio/AudioFileStore.h"
#include "Audio/StudioAudioRecorder.h"
#include "DesignSystem/StudioAppearance.h"
#include "DesignSystem/StudioPalette.h"
#include "Domain/Projects/PendingRecording.h"
#include "Models/AppModel/StudioAppModel.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "common/AudioFixtures.h"
#include "common/DarkAppearance.h"
#include "common/PageChecks.h"
#include "common/Screenshot.h"
#include "common/ScriptedFilePanel.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

namespace zoduze::testing {
namespace {

// Holds one sheet at a time over a loaded model and notes what its two callbacks were told. Files
// and model state that a test wants present at opening have to be prepared before show().
class QuickCaptureViewTest : public testing::DarkAppearanceTest {
protected:
    void TearDown() override
    {
        // A test can end with the recorder running, either by design or after a failed assertion.
        // It is stopped while the model still exists, and the sheet goes before the base class
        // tears down.
        if (TestAccess::recorder(model()).isRecording()) TestAccess::recorder(model()).cancel();
        view.reset();
        DarkAppearanceTest::TearDown();
    }

    StudioAppModel& model() { return fixture.loadedAppModel(); }
    QString incoming() { return TestAccess::audioStore(model())->incomingPath(); }
    // Hidden files are listed too, so an empty list means that no audio and no journal was left
    // behind under any name.
    QStringList incomingFiles() { return QDir(incoming()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // The sheet over the fixture's model, shown and active so that keys and focus reach it.
    QuickCaptureView& show(std::optional<IdeaRecordV1> idea = std::nullopt)
    {
        // Assigning a new sheet destroys the one before it. Control pointers fetched earlier then
        // dangle and must be looked up again after each call.
        view = std::make_unique<QuickCaptureView>(
            model(), std::move(idea),
            [this](const IdeaRecordV1& idea) {
                converted.append(idea.id);
                // Visibility is noted at the moment of the call, because checking it afterwards
                // could not tell whether the sheet closed before or after converting.
                convertedWhileShown.append(view->isVisible());
            },
            [this] { ++showIdeas; });
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->activateWindow();
        // Without an active window Qt gives no widget the keyboard focus, and the focus checks
        // would fail for the wrong reason.
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        return *view;
    }

    // Shows the sheet with `panel` choosing a one-second piano file and imports it once; the import button.
    QPushButton* showWithAnImportedSketch(ScriptedFilePanel& panel)
    {
        const QString source = fixture.home.filePath(QStringLiteral("piano.wav"));
        writeAudioFile(source, wav16, 44100, 1, 44100, sine(330, 44100));
        // The choice stands for later requests as well: tests click the returned button again and
        // get a second copy of the same file.
        panel.choose({source});
        show();
        auto* import = part<QPushButton>(QStringLiteral("quick-capture-import"));
        import->click();
        // The copy is made after the click returns, so the staged entry has to be waited for.
        EXPECT_TRUE(fixture.waitFor([&] { return view->stagedSources().size() == 1; }));
        return import;
    }

    template <typename T = QWidget>
    T* part(const QString& name)
    {
        return control<T>(view.get(), name);
    }

    // Replaces the whole content at once and sends no key events. Tests about the keyboard use
    // QTest on the focused widget instead.
    void type(const QString& name, const QString& text) { part<QLineEdit>(name)->setText(text); }

    QStringList audioDetails()
    {
        // All audio rows use the same object name for this label, so the list holds one text for
        // each row.
        QStringList details;
        for (QLabel* label : view->findChildren<QLabel*>(QStringLiteral("quick-capture-audio-details")))
            details.append(label->text());
        return details;
    }
    QList<QPushButton*> recoverButtons()
    {
        QList<QPushButton*> buttons;
        for (QPushButton* button : view->findChildren<QPushButton*>(QStringLiteral("quick-capture-recover")))
            if (!button->isHidden()) buttons.append(button);
        return buttons;
    }

    // The discard question the sheet shows now, or null.
    QMessageBox* discardQuestion()
    {
        // A question already answered may still be a child of the sheet, so only a visible one
        // counts.
        for (QMessageBox* box : view->findChildren<QMessageBox*>(QStringLiteral("quick-capture-discard")))
            if (box->isVisible()) return box;
        return nullptr;
    }

    // Declared before the view so that it is destroyed after it: the sheet works on the fixture's
    // model.
    StudioTestFixture fixture;
    std::unique_ptr<QuickCaptureView> view;
    QList<QUuid> converted;
    // Runs parallel to converted: entry i tells whether the sheet was still visible when idea i
    // was handed over.
    QList<bool> convertedWhileShown;
    int showIdeas = 0;
};

// Follows one capture from typed text to the stored record, the saved panel and a second, empty
// capture.
TEST_F(QuickCaptureViewTest, SavesTheFormNormalisedAndStartsAnotherCapture)
{
    show();
    EXPECT_EQ(part<QLabel>(QStringLiteral("quick-capture-heading"))->text(), QStringLiteral("Quick Capture"));
    QPushButton* save = part<QPushButton>(QStringLiteral("quick-capture-save"));
    // A title, tags and a tempo alone are no idea yet.
    type(QStringLiteral("quick-capture-title"), QStringLiteral("  Harbour Lights "));
    type(QStringLiteral("quick-capture-tags"), QStringLiteral("Hook, acoustic"));
    type(QStringLiteral("quick-capture-bpm"), QStringLiteral("92,5"));
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(part(QStringLiteral("quick-capture-convert"))->isVisible()) << "a new capture offers conversion";
    part<QPlainTextEdit>(QStringLiteral("quick-capture-text"))->setPlainText(QStringLiteral("lamps on the water"));
    type(QStringLiteral("quick-capture-chords"), QStringLiteral("G Em"));
    ASSERT_TRUE(save->isEnabled());

    // Return in a field saves.
    QLineEdit* tags = part<QLineEdit>(QStringLiteral("quick-capture-tags"));
    tags->setFocus();
    QTest::keyClick(tags, Qt::Key_Return);
    // The save ends after the key press returns; savedIdea() gets its value only then.
    ASSERT_TRUE(fixture.waitFor([&] { return view->savedIdea().has_value(); }));
    const IdeaRecordV1 stored = TestAccess::ideaStore(model())->read(view->savedIdea()->id).result();
    // Read back from the store, not from the sheet, so this is what was written: the comma became
    // a decimal point, the tags were lower-cased and put in order, and the title lost its outer
    // spaces.
    EXPECT_EQ(stored.bpm, 92.5);
    EXPECT_EQ(stored.tags, (QList<QString>{"acoustic", "hook"}));
    EXPECT_EQ(stored.title, QStringLiteral("Harbour Lights"));
    ASSERT_EQ(stored.chordSequence.size(), 2);
    EXPECT_EQ(stored.chordSequence[1].symbol, QStringLiteral("Em"));

    QWidget* confirmation = part(QStringLiteral("capture-saved-confirmation"));
    EXPECT_TRUE(confirmation->isVisible());
    EXPECT_EQ(part<QLabel>(QStringLiteral("capture-saved-title"))->text(), QStringLiteral("Harbour Lights"));
    // The panel rounds to a whole number, 92.5 to 93, while the field below keeps the decimal.
    EXPECT_EQ(part<QLabel>(QStringLiteral("capture-saved-tempo"))->text(), QStringLiteral("93 BPM"));
    // The fields are rewritten in the stored form. Comparing them with the saved record then finds
    // no difference, so the sheet counts as saved.
    EXPECT_EQ(tags->text(), QStringLiteral("acoustic, hook"));
    EXPECT_EQ(part<QLineEdit>(QStringLiteral("quick-capture-bpm"))->text(), QStringLiteral("92.5"));
    EXPECT_FALSE(view->hasUnsavedWork());
    saveScreenshot(view.get(), QStringLiteral("saved"));

    part<QPushButton>(QStringLiteral("quick-capture-another"))->click();
    EXPECT_TRUE(part(QStringLiteral("quick-capture-editor"))->isVisible());
    EXPECT_EQ(part<QLabel>(QStringLiteral("quick-capture-heading"))->text(), QStringLiteral("Quick Capture"));
    EXPECT_TRUE(tags->text().isEmpty());
    // A new id and no saved idea: the next save adds another idea and does not overwrite the one
    // just stored.
    EXPECT_NE(view->currentIdea().id, stored.id);
    EXPECT_FALSE(view->savedIdea());
}

// Notes what keeping the capture's work answered once it ends.
QCoro::Task<> noteCaptureKept(QCoro::Task<bool> keeping, std::optional<bool>& kept)
{
    // The task is owned by this coroutine, but the answer goes through a reference, so the
    // caller's variable has to outlive the wait.
    kept = co_await keeping;
}

// Keeping the work when the program ends, while a save of it runs, waits on that save and ends with it: the idea
// is stored once. Only posted events are delivered here, so keeping that looked again on a timer would not end.
TEST_F(QuickCaptureViewTest, KeepingTheWorkWhileItIsSavedEndsWithThatSave)
{
    show();
    part<QPlainTextEdit>(QStringLiteral("quick-capture-text"))->setPlainText(QStringLiteral("lamps on the water"));
    part<QPushButton>(QStringLiteral("quick-capture-save"))->click();
    // The save is under way as soon as the click returns and cannot finish before events are
    // delivered. That is what lets the next call meet it half done.
    ASSERT_TRUE(view->isSaving());
    std::optional<bool> kept;
    QCoro::Task<bool> keeping = view->keepUnsavedWork();
    QCoro::Task<> noting = noteCaptureKept(std::move(keeping), kept);
    // A bound on the wait, not a measure: the save ends long before it.
    const QDeadlineTimer bound(30000);
    while (!kept && !bound.hasExpired()) {
        // Posted events carry results back to this thread, while timers are not served by this
        // call. The short sleep leaves the other threads time to work.
        QCoreApplication::sendPostedEvents();
        QThread::msleep(1);
    }
    ASSERT_TRUE(kept.has_value());
    EXPECT_TRUE(*kept);
    ASSERT_TRUE(view->savedIdea().has_value());
    EXPECT_FALSE(view->isSaving());
    // A second save started by the keeping would show up here as another idea or as a changed
    // count.
    EXPECT_EQ(TestAccess::ideaStore(model())->allIdeas().result().ideas.size(), 1);
}

// Tries three kinds of difficult text at once: a title too long for its line, a word with no place
// to break, and right-to-left script.
TEST_F(QuickCaptureViewTest, ALongTitleALongWordAndArabicAreShownWholeOrShortenedNeverCut)
{
    show();
    const QString title = QStringLiteral("The Lighthouse Keeper's Daughter Sings Across the Grey Water");
    type(QStringLiteral("quick-capture-title"), title);
    type(QStringLiteral("quick-capture-tags"),
         QStringLiteral("Supercalifragilisticexpialidociousnesses, \u0627\u0644\u0628\u062D\u0631"));
    part<QPlainTextEdit>(QStringLiteral("quick-capture-text"))
        ->setPlainText(QStringLiteral("Supercalifragilisticexpialidociousnesses\n\u0639\u0644\u0649 \u0627\u0644\u0634"
                                      "\u0627\u0637\u0626"));
    // The helper lists the labels whose text is cut off, so an empty list is the pass.
    EXPECT_EQ(cutLabels(view.get()), QStringList());
    saveScreenshot(view.get(), QStringLiteral("long-text"));

    part<QPushButton>(QStringLiteral("quick-capture-save"))->click();
    ASSERT_TRUE(fixture.waitFor([&] { return view->savedIdea().has_value(); }));
    // Asked again because the saved panel repeats the title in labels of its own, which were not
    // on show before.
    EXPECT_EQ(cutLabels(view.get()), QStringList());
    saveScreenshot(view.get(), QStringLiteral("long-text-saved"));
}

// Follows one recording through its three places: the running recorder, a staged file with its
// journal in the incoming folder, and the stored idea.
TEST_F(QuickCaptureViewTest, ARecordedSketchIsStagedInIncomingAndMovesIntoTheIdeaOnSave)
{
    show();
    QPushButton* record = part<QPushButton>(QStringLiteral("quick-capture-record"));
    EXPECT_EQ(record->text(), QStringLiteral("Record"));
    EXPECT_EQ(record->accessibleDescription(), QStringLiteral("Not recording"));
    EXPECT_FALSE(part(QStringLiteral("quick-capture-level"))->isVisible());

    record->click();
    // Recording starts within the click, so no wait is needed here, unlike stopping, which has to
    // finish the file first.
    ASSERT_TRUE(view->isThisIdeaRecording());
    QProgressBar* level = part<QProgressBar>(QStringLiteral("quick-capture-level"));
    EXPECT_TRUE(level->isVisible());
    EXPECT_FALSE(part(QStringLiteral("quick-capture-import"))->isEnabled());
    EXPECT_EQ(record->accessibleName(), QStringLiteral("Stop voice sketch"));
    fixture.feedMicrophone(2.0);
    // The meter is read by hand so that the texts below do not depend on when a timer fires.
    TestAccess::recorder(model()).refreshMeter();
    EXPECT_EQ(record->text(), QStringLiteral("Stop 0:02"));
    EXPECT_EQ(record->accessibleDescription(), QStringLiteral("0:02"));
    EXPECT_GT(level->value(), 0);
    // The level runs from 0 to 1 and is cut to a whole percent, so 0.426 would read as 42 percent.
    EXPECT_EQ(level->accessibleDescription(),
              QStringLiteral("%1 percent").arg(int(TestAccess::recorder(model()).level() * 100)));
    record->click();
    ASSERT_TRUE(fixture.waitFor([&] { return view->stagedSources().size() == 1; }));
    EXPECT_EQ(record->text(), QStringLiteral("Record"));
    EXPECT_EQ(audioDetails(), QStringList{QStringLiteral("0:02   44 kHz   MONO")});
    // Staged sources map an asset's id to its file. With one entry the first value is the sketch.
    const QString staged = view->stagedSources().values().value(0);
    EXPECT_EQ(QFileInfo(staged).path(), incoming());
    EXPECT_TRUE(QFile::exists(staged));
    // The journal lies beside the audio until the save, so the recording could still be found if
    // the program ended now.
    EXPECT_TRUE(QFile::exists(PendingRecording::sidecarPath(staged)));
    EXPECT_TRUE(view->hasUnsavedWork());

    part<QPushButton>(QStringLiteral("quick-capture-save"))->click();
    ASSERT_TRUE(fixture.waitFor([&] { return view->savedIdea().has_value(); }));
    const IdeaRecordV1 stored = TestAccess::ideaStore(model())->read(view->savedIdea()->id).result();
    ASSERT_EQ(stored.audioAssets.size(), 1);
    EXPECT_TRUE(QFile::exists(TestAccess::ideaStore(model())->audioPath(stored.audioAssets[0], stored.id)));
    // The save takes away the journal as well as the audio; a leftover of either would be listed
    // here.
    EXPECT_EQ(incomingFiles(), QStringList());
    EXPECT_TRUE(view->stagedSources().isEmpty());
}

// Save is pressed with the recorder running. The sheet has to stop it, wait for the finished
// sketch and only then write the idea, or the take would be missing from the record.
TEST_F(QuickCaptureViewTest, SavingWhileThisIdeaRecordsStopsAndKeepsTheSketch)
{
    show();
    part<QPlainTextEdit>(QStringLiteral("quick-capture-text"))->setPlainText(QStringLiteral("hum the chorus"));
    part<QPushButton>(QStringLiteral("quick-capture-record"))->click();
    ASSERT_TRUE(view->isThisIdeaRecording());
    fixture.feedMicrophone(1.0);

    part<QPushButton>(QStringLiteral("quick-capture-save"))->click();
    ASSERT_TRUE(fixture.waitFor([&] { return view->savedIdea().has_value(); }));
    EXPECT_FALSE(TestAccess::recorder(model()).isRecording());
    // Checked on the saved record, since a stopped recorder alone does not prove that the take was
    // kept.
    EXPECT_EQ(view->savedIdea()->audioAssets.size(), 1);
    QStringList facts;
    // Labels without text are skipped, so the list holds just the facts that the saved panel
    // states.
    for (QLabel* label : part(QStringLiteral("capture-saved-facts"))->findChildren<QLabel*>())
        if (!label->text().isEmpty()) facts.append(label->text());
    EXPECT_EQ(facts, (QStringList{"Writing", "1 original take"}));
    EXPECT_EQ(incomingFiles(), QStringList());
}

// Covers who owns an imported file: the sheet may delete its own copies, never the file that was
// chosen.
TEST_F(QuickCaptureViewTest, ImportedCopiesAreRemovedOneByOneAndDiscardDeletesTheRest)
{
    ScriptedFilePanel panel;
    QPushButton* import = showWithAnImportedSketch(panel);
    ASSERT_EQ(view->stagedSources().size(), 1);
    import->click();
    ASSERT_TRUE(fixture.waitFor([&] { return view->stagedSources().size() == 2; }));
    // One request for each click, the first of them made by the helper.
    ASSERT_EQ(panel.openRequests.size(), 2);
    EXPECT_FALSE(panel.openRequests[0].allowsMultiple);
    EXPECT_EQ(panel.openRequests[0].kind, OpenPanelRequest::Kind::files);
    EXPECT_FALSE(panel.openRequests[0].accepts(fixture.home.filePath(QStringLiteral("notes.txt"))));

    const QList<QString> copies = view->stagedSources().values();
    // The same file chosen twice gives two copies under different names, so removing one cannot
    // take the other's audio.
    ASSERT_NE(copies[0], copies[1]);
    for (const QString& copy : copies) EXPECT_TRUE(QFile::exists(copy)) << copy.toStdString();
    EXPECT_TRUE(QFile::exists(fixture.home.filePath(QStringLiteral("piano.wav"))))
        << "the chosen file is not the staged one";

    // Removing the first row deletes only its own copy.
    const QUuid first = view->currentIdea().audioAssets[0].id;
    // The copy is looked up by the asset's id because the order of the map's values need not match
    // the order of the rows.
    const QString firstCopy = view->stagedSources().value(first);
    const QString secondCopy = view->stagedSources().value(view->currentIdea().audioAssets[1].id);
    view->findChildren<QPushButton*>(QStringLiteral("quick-capture-audio-remove")).value(0)->click();
    EXPECT_FALSE(QFile::exists(firstCopy));
    EXPECT_TRUE(QFile::exists(secondCopy));
    ASSERT_EQ(view->currentIdea().audioAssets.size(), 1);

    // A sketch of this idea is running when the writer discards.
    part<QPushButton>(QStringLiteral("quick-capture-record"))->click();
    ASSERT_TRUE(view->isThisIdeaRecording());
    fixture.feedMicrophone(0.2);
    // Taken before the discard, as a cancelled recorder need not still know its path.
    const std::optional<QString> recording = TestAccess::recorder(model()).recordingPath();
    ASSERT_TRUE(recording);
    QTest::keyClick(view.get(), Qt::Key_Escape);
    // The question is there as soon as the key press returns, so the sheet shows it without
    // blocking. A blocking dialog would hold the test inside the key press.
    QMessageBox* question = discardQuestion();
    ASSERT_NE(question, nullptr);
    // A running recording takes precedence over the usual question about unsaved changes.
    EXPECT_EQ(question->text(), QStringLiteral("A voice sketch is still recording"));
    control<QPushButton>(question, QStringLiteral("quick-capture-discard-confirm"))->click();
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->result(), QDialog::Rejected);
    EXPECT_FALSE(TestAccess::recorder(model()).isRecording());
    // Both kinds of audio go: the staged copy and the unfinished file of the cancelled recording.
    EXPECT_FALSE(QFile::exists(secondCopy));
    EXPECT_FALSE(QFile::exists(*recording));
    EXPECT_EQ(incomingFiles(), QStringList());
}

// Two recordings lie in the incoming folder with no idea to belong to. The test takes over the
// older one first, then the other.
TEST_F(QuickCaptureViewTest, RecoversALeftoverRecordingOnceEvenWhenPressedTwice)
{
    const QString leftover = incoming() + QStringLiteral("/Voice Sketch 2026-03-01 09.15.02.m4a");
    const QString other = incoming() + QStringLiteral("/Voice Sketch 2026-03-02 18.40.11.m4a");
    QDir().mkpath(incoming());
    writeAudioFile(leftover, m4a, 44100, 1, 44100 * 2, sine(440, 44100));
    writeAudioFile(other, m4a, 44100, 1, 44100, sine(220, 44100));
    // The files were written behind the model's back, so it has to look again before the sheet can
    // offer them.
    model().refreshRecoveryCandidates();
    show();
    EXPECT_TRUE(part(QStringLiteral("quick-capture-recovery"))->isVisible());
    QStringList titles;
    for (QPushButton* button : recoverButtons()) titles.append(button->text());
    // The recording with the later date is offered first, although its file was written last.
    EXPECT_EQ(titles,
              (QStringList{"Recover Voice Sketch 2026-03-02 18.40.11", "Recover Voice Sketch 2026-03-01 09.15.02"}));

    QPushButton* recover = recoverButtons().value(1);
    recover->click();
    // The second press comes before any event is delivered, while the first recovery is still
    // running. It must not stage the same file again.
    recover->click();
    ASSERT_TRUE(fixture.waitFor([&] { return view->stagedSources().size() == 1; }));
    // Waiting for one staged source is not enough: a second recovery could still arrive. The
    // counts mean something only once the model has nothing left to do.
    ASSERT_TRUE(waitForIdle(model()));
    EXPECT_EQ(view->stagedSources().size(), 1);
    EXPECT_EQ(view->currentIdea().audioAssets.size(), 1);
    // The path is the leftover's own. Recovery takes the file where it lies, whereas an import
    // makes a copy.
    EXPECT_EQ(view->stagedSources().values(), QList<QString>{leftover});
    ASSERT_EQ(recoverButtons().size(), 1);
    EXPECT_EQ(recoverButtons()[0]->text(), QStringLiteral("Recover Voice Sketch 2026-03-02 18.40.11"));
    control<QScrollArea>(view.get(), QStringLiteral("quick-capture-form"))
        ->ensureWidgetVisible(part(QStringLiteral("quick-capture-recovery")));
    saveScreenshot(view.get(), QStringLiteral("staged-and-recovery"));

    recoverButtons()[0]->click();
    ASSERT_TRUE(fixture.waitFor([&] { return view->stagedSources().size() == 2; }));
    EXPECT_FALSE(part(QStringLiteral("quick-capture-recovery"))->isVisible());

    // Taken over, the recordings belong to this capture: removing one deletes it with its journal.
    QFile::copy(leftover, PendingRecording::sidecarPath(leftover));
    view->findChildren<QPushButton*>(QStringLiteral("quick-capture-audio-remove")).value(0)->click();
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_FALSE(QFile::exists(PendingRecording::sidecarPath(leftover)));
    EXPECT_TRUE(QFile::exists(other));
}

// Rebuilding the rows on each change would destroy the focused button and lose the keyboard. The
// test holds on to button pointers to show that the kept ones are the same widgets.
TEST_F(QuickCaptureViewTest, AKeptSketchRowOrRecoverButtonKeepsTheFocusWhileAnotherComesOrGoes)
{
    QDir().mkpath(incoming());
    const QString older = incoming() + QStringLiteral("/Voice Sketch 2026-03-01 09.15.02.m4a");
    writeAudioFile(older, m4a, 44100, 1, 44100, sine(440, 44100));
    model().refreshRecoveryCandidates();
    ScriptedFilePanel panel;
    QPushButton* import = showWithAnImportedSketch(panel);
    ASSERT_EQ(view->stagedSources().size(), 1);

    // A second sketch comes in while the first one's remove button has the keyboard.
    QPushButton* removeFirst = view->findChild<QPushButton*>(QStringLiteral("quick-capture-audio-remove"));
    removeFirst->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(removeFirst->hasFocus());
    import->click();
    ASSERT_TRUE(fixture.waitFor([&] { return view->stagedSources().size() == 2; }));
    // The same pointer, not merely an equal button: the first row was left alone and the new one
    // added after it.
    EXPECT_EQ(view->findChildren<QPushButton*>(QStringLiteral("quick-capture-audio-remove")).value(0), removeFirst);
    EXPECT_TRUE(removeFirst->hasFocus());

    // A newer leftover recording joins the recovery buttons while the older one's has the keyboard.
    ASSERT_EQ(recoverButtons().size(), 1);
    QPushButton* recoverOlder = recoverButtons()[0];
    recoverOlder->setFocus(Qt::TabFocusReason);
    writeAudioFile(incoming() + QStringLiteral("/Voice Sketch 2026-03-02 18.40.11.m4a"), m4a, 44100, 1, 44100,
                   sine(220, 44100));
    model().refreshRecoveryCandidates();
    ASSERT_TRUE(fixture.waitFor([&] { return recoverButtons().size() == 2; }));
    // Looked up by pointer and not by place, since the newer recording may be put in front of it.
    EXPECT_TRUE(recoverButtons().contains(recoverOlder));
    EXPECT_TRUE(recoverOlder->hasFocus());

    // Space on the last sketch's focused remove button takes it away; the keyboard stays in the list, on the
    // sketch above, rather than wrapping round to the top of the sheet.
    QPushButton* removeLast = view->findChildren<QPushButton*>(QStringLiteral("quick-capture-audio-remove")).value(1);
    ASSERT_NE(removeLast, removeFirst);
    removeLast->setFocus(Qt::TabFocusReason);
    // A key press is used, not click(), because the button must be pressed and removed while it
    // holds the focus.
    QTest::keyClick(removeLast, Qt::Key_Space);
    ASSERT_EQ(view->currentIdea().audioAssets.size(), 1);
    EXPECT_TRUE(removeFirst->hasFocus()) << "focus on "
                                         << (QApplication::focusWidget()
                                                 ? QApplication::focusWidget()->objectName().toStdString()
                                                 : "nothing");
}

// The recorder is busy with a song, not with this capture. The sheet must show its own controls as
// idle but unusable, and must leave the take alone whatever is answered.
TEST_F(QuickCaptureViewTest, ASongTakeRecordingElsewhereDisablesTheStripAndTitlesTheDiscardQuestion)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    const std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
    // The song is loaded after the model is made, and the recording is to start for a loaded song.
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->song().has_value(); }));
    fixture.run(workspace->startRecording());
    ASSERT_TRUE(TestAccess::recorder(model()).isRecording());
    show();

    QPushButton* record = part<QPushButton>(QStringLiteral("quick-capture-record"));
    EXPECT_EQ(record->text(), QStringLiteral("Record"));
    // The text still says Record because the running take is not this idea's, yet the button is
    // off because there is only one recorder to use.
    EXPECT_FALSE(record->isEnabled());
    EXPECT_FALSE(part(QStringLiteral("quick-capture-import"))->isEnabled());
    EXPECT_FALSE(part(QStringLiteral("quick-capture-level"))->isVisible());

    // With something written, the window's close button asks too; keeping on leaves everything as it was.
    type(QStringLiteral("quick-capture-title"), QStringLiteral("Harbour"));
    view->close();
    QMessageBox* question = discardQuestion();
    ASSERT_NE(question, nullptr);
    // This text depends on the recorder running at all, even for a song.
    EXPECT_EQ(question->text(), QStringLiteral("A voice sketch is still recording"));
    EXPECT_EQ(question->informativeText(),
              QStringLiteral("Saved Ideas are never affected. Only this unsaved capture will be discarded."));
    control<QPushButton>(question, QStringLiteral("quick-capture-discard-keep"))->click();
    EXPECT_TRUE(view->isVisible());

    QTest::keyClick(view.get(), Qt::Key_Escape);
    question = discardQuestion();
    ASSERT_NE(question, nullptr);
    control<QPushButton>(question, QStringLiteral("quick-capture-discard-confirm"))->click();
    EXPECT_FALSE(view->isVisible());
    // Discarding cancels a recording only when it belongs to this idea. Compare the import test,
    // where the idea's own sketch is cancelled by the same button.
    EXPECT_TRUE(TestAccess::recorder(model()).isRecording()) << "the song's take was cancelled";
    EXPECT_EQ(TestAccess::recorder(model()).recordingContextID(), song.id);
}

// Opens the same stored idea four times: to convert it, to leave it, to develop it from the saved
// panel, and to view it once marked as converted.
TEST_F(QuickCaptureViewTest, AnExistingIdeaClosesAtOnceAndConvertsAfterTheSheetHasGone)
{
    const IdeaRecordV1 idea = fixture.addIdea(QStringLiteral("Night ferry"), QStringLiteral("the engines hum"));
    show(idea);
    EXPECT_EQ(part<QLabel>(QStringLiteral("quick-capture-heading"))->text(), QStringLiteral("Idea"));
    EXPECT_FALSE(view->hasUnsavedWork());
    EXPECT_FALSE(part(QStringLiteral("quick-capture-converted"))->isVisible());
    QPushButton* convert = part<QPushButton>(QStringLiteral("quick-capture-convert"));
    ASSERT_TRUE(convert->isVisible());

    convert->click();
    // Converting from the form ends later than the click, so its callback is waited for. The saved
    // panel's button further down calls it within the click.
    ASSERT_TRUE(fixture.waitFor([&] { return !converted.isEmpty(); }));
    EXPECT_EQ(converted, QList<QUuid>{idea.id});
    // The host was told only after the sheet had gone, so whatever it opens next does not compete
    // with this dialog.
    EXPECT_EQ(convertedWhileShown, QList<bool>{false});

    // Unchanged, Escape closes without a question; the confirmation's hooks also close first.
    show(idea);
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(discardQuestion(), nullptr);
    EXPECT_FALSE(view->isVisible());

    show(idea);
    part<QPushButton>(QStringLiteral("quick-capture-save"))->click();
    ASSERT_TRUE(fixture.waitFor([&] { return view->savedIdea().has_value(); }));
    part<QPushButton>(QStringLiteral("quick-capture-develop"))->click();
    // The list grows across the sheets of one test, hence the same id twice.
    EXPECT_EQ(converted, (QList<QUuid>{idea.id, idea.id}));
    EXPECT_EQ(convertedWhileShown, (QList<bool>{false, false}));

    IdeaRecordV1 done = idea;
    // This id names no song in the fixture. Its presence alone replaces the convert button with
    // the converted mark.
    done.convertedSongID = Text::newUuid();
    show(done);
    EXPECT_TRUE(part(QStringLiteral("quick-capture-converted"))->isVisible());
    EXPECT_FALSE(part(QStringLiteral("quick-capture-convert"))->isVisible());
}

// Return saves when pressed in a field, so the saved panel has to show that it presses the focused
// button there instead. Each round opens a new sheet, as both buttons close it.
TEST_F(QuickCaptureViewTest, ReturnOnTheSavedPanelPressesTheFocusedButton)
{
    const IdeaRecordV1 idea = fixture.addIdea(QStringLiteral("Night ferry"), QStringLiteral("the engines hum"));
    for (const char* name : {"quick-capture-develop", "quick-capture-view-ideas"}) {
        SCOPED_TRACE(name);
        show(idea);
        part<QPushButton>(QStringLiteral("quick-capture-save"))->click();
        ASSERT_TRUE(fixture.waitFor([&] { return view->savedIdea().has_value(); }));
        auto* button = part<QPushButton>(QLatin1String(name));
        button->setFocus(Qt::TabFocusReason);
        // Sent to whatever holds the focus, so the test also fails if the button did not take it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(view->isVisible());
    }
    // One entry from the first round and one call from the second: neither button set off the
    // other's callback.
    EXPECT_EQ(converted, QList<QUuid>{idea.id});
    EXPECT_EQ(showIdeas, 1);
}

// Goes through a new capture in three steps: where the caret starts and how its focus looks, when
// closing asks first, and how tapping fills in the tempo.
TEST_F(QuickCaptureViewTest, AFreshCaptureOpensOnItsLabelledTextAndAsksBeforeClosingOnlyOnceWritten)
{
    show();
    auto* text = part<QPlainTextEdit>(QStringLiteral("quick-capture-text"));
    EXPECT_EQ(QApplication::focusWidget(), text) << "the caret waits in the idea's text";
    auto* label = part<QLabel>(QStringLiteral("quick-capture-text-label"));
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), u"IDEA TEXT");
    // The buddy link ties the label to the editor for its shortcut and for assistive technology.
    EXPECT_EQ(label->buddy(), text);
    // The ring around the paper stands off it: down the paper's middle from the top come the ivory ring, a
    // band of the sheet's black and only then the paper.
    QWidget* paper = text->parentWidget();
    const QImage ringed = paper->grab().toImage();
    QList<int> runs;  // lengths of alternating dark and light runs, starting with dark
    bool light = false;
    // One column of pixels is read, and only the upper half, so the ring's lower edge adds no
    // runs.
    for (int row = 0; row < ringed.height() / 2; ++row) {
        const bool isLight = ringed.pixelColor(ringed.width() / 2, row).lightness() >= 128;
        // A change of tone opens a new run at zero, and the line below counts the pixel into it.
        // Two dark rows, then three light ones, give 2 and 3.
        if (runs.isEmpty() || isLight != light) runs.append(0);
        light = isLight;
        ++runs.last();
    }
    ASSERT_GE(runs.size(), 4) << "margin, ring, gap, paper";
    // Index 2 is the dark gap between the ring and the paper. Without it the two light bands would
    // merge into one run.
    EXPECT_GE(runs[2], 2) << "the focus ring reads as a ring, not as more paper";
    saveScreenshot(view.get(), QStringLiteral("fresh-capture"));

    // Untouched, Escape closes at once.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(discardQuestion(), nullptr);
    EXPECT_FALSE(view->isVisible());

    show();
    // Nothing is clicked first: the letters reach the text only because it has the focus from the
    // start.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("salt"));
    // Looked up again because show() built a new sheet and the earlier pointer belongs to the old
    // one.
    EXPECT_EQ(part<QPlainTextEdit>(QStringLiteral("quick-capture-text"))->toPlainText(), u"salt");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QMessageBox* question = discardQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("Discard unsaved changes?"));
    control<QPushButton>(question, QStringLiteral("quick-capture-discard-keep"))->click();
    EXPECT_TRUE(view->isVisible());

    double now = 10;
    // The clock is in seconds and reads the local variable by reference, so the test sets the time
    // between taps exactly and must not tap once that variable is gone.
    view->setTapClock([&] { return now; });
    QPushButton* tap = part<QPushButton>(QStringLiteral("quick-capture-tap"));
    QLineEdit* bpm = part<QLineEdit>(QStringLiteral("quick-capture-bpm"));
    QLabel* help = part<QLabel>(QStringLiteral("quick-capture-tap-help"));
    tap->click();
    // One tap gives no interval, so there is no tempo to show yet.
    EXPECT_EQ(help->text(), QStringLiteral("Tap repeatedly or type BPM"));
    EXPECT_TRUE(bpm->text().isEmpty());
    // Taps fall at 10, 10.5, 11 and 11.5. The three intervals of 0.5 seconds give 60 / 0.5 = 120
    // BPM, and since they are equal the stability is 100%.
    for (int i = 0; i < 3; ++i) {
        now += 0.5;
        tap->click();
    }
    EXPECT_EQ(bpm->text(), QStringLiteral("120.0"));
    EXPECT_EQ(help->text(), QStringLiteral("4 taps \u00B7 100% stable"));
    EXPECT_EQ(tap->accessibleDescription(), QStringLiteral("4 taps"));
    part<QPushButton>(QStringLiteral("quick-capture-tap-reset"))->click();
    EXPECT_EQ(help->text(), QStringLiteral("Tap repeatedly or type BPM"));
    // Reset forgets the taps but keeps the tempo they produced.
    EXPECT_EQ(bpm->text(), QStringLiteral("120.0"));
}

// Puts as many parts of the form on show as it can, then checks keyboard access and the contrast
// of its text.
TEST_F(QuickCaptureViewTest, EveryControlIsReachedByTabNamedAndShowsItsFocus)
{
    const QString leftover = incoming() + QStringLiteral("/Voice Sketch 2026-03-01 09.15.02.m4a");
    QDir().mkpath(incoming());
    writeAudioFile(leftover, m4a, 44100, 1, 44100, sine(440, 44100));
    const QString second = incoming() + QStringLiteral("/Voice Sketch 2026-03-02 07.00.00.m4a");
    writeAudioFile(second, m4a, 44100, 2, 44100, sine(440, 44100));
    model().refreshRecoveryCandidates();
    show();
    // Only one of the two recordings is taken over, so an audio row and a recovery button are both
    // present for the checks below.
    recoverButtons().value(0)->click();
    ASSERT_TRUE(fixture.waitFor([&] { return view->stagedSources().size() == 1; }));

    // Every control a person can reach is reached by Tab from the first, named, and shows its focus.
    expectFocusWalk(view.get(), part(QStringLiteral("quick-capture-close")));

    // Text only in palette colours, each on its backdrop at 4.5:1 or more.
    const QList<QColor> palette = {StudioPalette::manuscriptIvory(), StudioPalette::manuscriptMuted(),
                                   StudioPalette::patinaBronze(),    StudioPalette::signalMoss(),
                                   StudioPalette::signalAmber(),     StudioPalette::scoreBlack()};
    // Labels that are hidden at the moment are checked too, as findChildren does not ask about
    // visibility.
    for (QLabel* label : view->findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        SCOPED_TRACE(label->text().toStdString());
        const QColor text = label->palette().color(QPalette::WindowText);
        EXPECT_TRUE(palette.contains(text)) << text.name().toStdString();
        // The sheet's black is assumed unless an ancestor with a ground of its own is met on the
        // way up; the nearest such ancestor decides.
        QColor backdrop = StudioPalette::scoreBlack();
        for (QWidget* up = label->parentWidget(); up; up = up->parentWidget()) {
            if (up->objectName() == u"quick-capture-audio-row" || up->objectName() == u"quick-capture-recovery") {
                backdrop = StudioPalette::tapeBrown();
                break;
            }
            if (up->objectName() == u"archive-metadata-review") {
                // The amber is laid over the black at 8 percent, so contrast is measured against
                // the mixed colour and not against pure amber.
                backdrop = composed(StudioPalette::withAlpha(StudioPalette::signalAmber(), 0.08), backdrop);
                break;
            }
        }
        // 4.5:1 is the least contrast that WCAG level AA accepts for text of normal size.
        EXPECT_GE(contrastRatio(text, backdrop), 4.5)
            << text.name().toStdString() << " on " << backdrop.name().toStdString();
    }
    QPlainTextEdit* text = part<QPlainTextEdit>(QStringLiteral("quick-capture-text"));
    // The editor is no label, so the loop passes it by; its text and ground come from its own
    // palette.
    EXPECT_GE(contrastRatio(text->palette().color(QPalette::Text), text->palette().color(QPalette::Base)), 4.5);
    // This pair is taken straight from the palette, without reading it from a widget.
    EXPECT_GE(contrastRatio(StudioPalette::scoreBlack(), StudioPalette::patinaBronzeBright()), 4.5);
}

}  // namespace
}  // namespace zoduze::testing

/*
 * Checks the three sheets that deal with captured ideas and recordings: recovering interrupted
 * recordings, attaching an idea to a song and turning an idea into a new song. The first tests
 * cover only the text helpers; the rest show a real sheet over a fixture's app model, act on its
 * controls and read the outcome from the model, the stores or a callback. The shared fixture owns
 * one sheet at a time and can leave recordings behind as a crash would. Work started by a click
 * finishes later, so checks made right after the click see the busy state and the others wait.
 */
#include "Models/AppModel/StudioAppEnvironment.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Views/Capture/IdeaAttachmentSheet.h"
#include "Views/Capture/IdeaConversionSheet.h"
#include "Views/Capture/RecordingRecoverySheet.h"
#include "Views/Common/RecyclingList.h"

#include "DesignSystem/StudioAppearance.h"
#include "Domain/Projects/PendingRecording.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Views/Capture/QuickCaptureText.h"
#include "common/AudioFixtures.h"
#include "common/DarkAppearance.h"
#include "common/PageChecks.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace zoduze::testing {
namespace {

// Covers the strings the sheets show, mostly at the values where the wording, the rounding or the
// clamping changes.
TEST(CaptureSheetTexts, SummariesFootersAndDurations)
{
    // Builds an idea with the given text and number of chords, since the summary is made from a
    // whole record.
    const auto summary = [](const QString& text, int chords) {
        IdeaRecordV1 idea;
        idea.text = text;
        for (int i = 0; i < chords; ++i) idea.chordSequence.append(IdeaChordToken{Text::newUuid(), "C", std::nullopt});
        return IdeaConversionText::writingSummary(idea);
    };
    // An empty line is not counted, so "one\n\ntwo" has two, and a carriage return with its
    // newline is one break. A line of spaces does count as one, while empty text has none. The
    // singular is used for exactly one.
    const struct {
        QString text;
        int chords;
        const char* summary;
    } rows[] = {
        {"one\n\ntwo", 0, "2 lyric lines \u00B7 0 chords"},
        {"one\r\ntwo", 2, "2 lyric lines \u00B7 2 chords"},
        {QString("a") + QChar(0x2028) + "b" + QChar(0x0085) + "c\vd\fe", 0, "5 lyric lines \u00B7 0 chords"},
        {"   ", 0, "1 lyric line \u00B7 0 chords"},
        {"", 0, "0 lyric lines \u00B7 0 chords"},
        {"one", 1, "1 lyric line \u00B7 1 chord"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.summary);
        EXPECT_EQ(summary(row.text, row.chords), QString::fromUtf8(row.summary));
    }
    // A half rounds up in the tempo, 92.5 to 93, whereas a duration drops its fraction: 65.9
    // seconds show as 1:05 and not 1:06.
    EXPECT_EQ(IdeaConversionText::tempoSummary(92.5), QStringLiteral("93 BPM"));
    EXPECT_EQ(IdeaConversionText::tempoSummary(std::nullopt), QStringLiteral("Not set"));
    EXPECT_EQ(QuickCaptureText::duration(65.9), QStringLiteral("1:05"));
    // Minutes run past sixty without an hour part: 3725 is 62 x 60 + 5. A negative duration is
    // shown as zero.
    EXPECT_EQ(QuickCaptureText::duration(3725), QStringLiteral("62:05"));
    EXPECT_EQ(QuickCaptureText::duration(-1), QStringLiteral("0:00"));

    // Of the date and time chosen, only the seconds contain 42, so finding that number in the text
    // means the seconds were printed.
    const QString when = RecordingRecoveryText::dateText(QDateTime(QDate(2026, 3, 1), QTime(9, 15, 42)));
    EXPECT_TRUE(when.contains(QStringLiteral("Mar"))) << when.toStdString();
    EXPECT_FALSE(when.contains(QStringLiteral("42"))) << "seconds shown: " << when.toStdString();

    EXPECT_EQ(IdeaAttachmentText::footer(0), QStringLiteral("0 original recordings \u00B7 source Idea retained"));
    EXPECT_EQ(IdeaAttachmentText::footer(1), QStringLiteral("1 original recording \u00B7 source Idea retained"));
    EXPECT_EQ(IdeaAttachmentText::footer(2), QStringLiteral("2 original recordings \u00B7 source Idea retained"));
}

// The list is built as C, A, B, out of alphabetical order, so that a sorted result could not pass
// for the library's order.
TEST(CaptureSheetTexts, EligibleSongsKeepTheLibraryOrder)
{
    SongRecord a = StudioTestFixture::makeSong(QStringLiteral("A"));
    SongRecord b = StudioTestFixture::makeSong(QStringLiteral("B"));
    SongRecord c = StudioTestFixture::makeSong(QStringLiteral("C"));
    c.document.properties.key = QStringLiteral("G");
    IdeaRecordV1 idea;
    const auto titles = [](const QList<SongListingRow>& songs) {
        QStringList result;
        for (const SongListingRow& song : songs) result.append(song.title);
        return result;
    };
    const QList<SongListingRow> listed{SongListingRow::of(c), SongListingRow::of(a), SongListingRow::of(b)};
    // The ids are given as A then C, but the answer follows the list and begins with C. B is left
    // out because its id was not passed.
    EXPECT_EQ(titles(IdeaAttachmentText::eligibleSongs(listed, {a.id, c.id}, idea)), (QStringList{"C", "A"}));
    idea.attachedSongIDs = QList<QUuid>{c.id};
    // All three ids are passed now, yet C drops out because the idea is already attached to it.
    EXPECT_EQ(titles(IdeaAttachmentText::eligibleSongs(listed, {a.id, b.id, c.id}, idea)), (QStringList{"A", "B"}));
    EXPECT_EQ(IdeaAttachmentText::rowCaption(listed[0]), QStringLiteral("Writing \u00B7 G"));
    EXPECT_EQ(IdeaAttachmentText::rowCaption(listed[1]), QStringLiteral("Writing"));
}

// Holds the app fixture and the sheet under test, and offers the steps the tests share: showing a
// sheet, leaving an interrupted recording and walking a sheet's controls.
class CaptureSheetsTest : public testing::DarkAppearanceTest {
protected:
    void TearDown() override
    {
        // The sheet goes first, while the base fixture and the model it was made with still stand.
        sheet.reset();
        DarkAppearanceTest::TearDown();
    }

    StudioAppModel& model() { return fixture.loadedAppModel(); }

    // Takes over the sheet and shows it. The returned reference is good until the next call or the
    // teardown, since either one destroys the sheet.
    template <typename Sheet>
    Sheet& show(std::unique_ptr<Sheet> made)
    {
        // The reference is taken before the move, which leaves the pointer empty. It also keeps
        // the sheet's own type, where the member knows it only as a dialog.
        Sheet& shown = *made;
        sheet = std::move(made);
        sheet->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        return shown;
    }

    // A recording left in "Incoming" with its journal (none when `journal` is false), as a crash leaves it.
    PendingRecording leave(std::optional<RecordingContext> context, const QString& name, bool journal = true)
    {
        const QString path = TestAccess::audioStore(model())->incomingPath() + u'/' + name;
        QDir().mkpath(TestAccess::audioStore(model())->incomingPath());
        writeAudioFile(path, m4a, 44100, 1, 22050, sine(440, 44100));
        const PendingRecording record{Text::newUuid(), context, QDateTime::currentDateTimeUtc(), name};
        // Without a journal only the audio file is on disk, so nothing there links it to a song or
        // an idea. The record is returned in both cases.
        if (journal) PendingRecording::write(record, path);
        return record;
    }

    // Every visible control that takes the focus by Tab has an accessible name, and every enabled one is
    // reached by Tab round the active sheet and shows its focus.
    void expectNamedControls(QWidget* root)
    {
        // The walk needs a control that can take the focus, so it starts from the first enabled
        // one. Disabled controls are still checked for a name.
        QWidget* first = nullptr;
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            if (!widget->isVisible() || !(widget->focusPolicy() & Qt::TabFocus)) continue;
            SCOPED_TRACE(widget->objectName().toStdString());
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            ASSERT_NE(accessible, nullptr);
            EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty());
            if (!first && widget->isEnabled()) first = widget;
        }
        ASSERT_NE(first, nullptr);
        QWidget* focused = QApplication::focusWidget();
        root->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(root));
        expectFocusWalk(root, first);
        // The walk moves the focus about. It is put back if it was inside this sheet, so that a
        // test can go on from where it was.
        if (focused && root->isAncestorOf(focused)) focused->setFocus(Qt::OtherFocusReason);
    }

    // Declared before the sheet, so that the sheet is destroyed first even if the teardown did not
    // release it.
    StudioTestFixture fixture;
    std::unique_ptr<QDialog> sheet;
};

// Follows three recordings, one from a song, one from an idea and one without a link, until each
// has been handled and the sheet has closed itself.
TEST_F(CaptureSheetsTest, RecoveryRowsActOneAtATimeAndTheSheetClosesAfterTheLast)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    const IdeaRecordV1 idea = fixture.addIdea(QStringLiteral("Ferry"), QStringLiteral("engines"));
    // The song and the idea are in the library before the recordings that point to them are left
    // and looked for.
    fixture.run(model().refreshLibrary());
    leave(RecordingContext::song(song.id), QStringLiteral("Voice Sketch 2026-03-01 09.15.02.m4a"));
    leave(RecordingContext::idea(idea.id), QStringLiteral("Voice Sketch 2026-03-01 09.16.00.m4a"));
    leave(std::nullopt, QStringLiteral("Voice Sketch 2026-03-01 09.17.00.m4a"), false);
    model().refreshRecoveryCandidates();
    ASSERT_EQ(model().pendingRecordings().size(), 3);

    auto& recovery = show(std::make_unique<RecordingRecoverySheet>(model()));
    EXPECT_EQ(recovery.size(), QSize(680, 500));
    // Source text and buttons of each row, by the recording's file.
    QHash<QString, QStringList> rows;
    // Keys each row by its accessible name, which is the recording's file name. A file without a
    // row gives an empty list below and so fails the comparison.
    const auto readRows = [&] {
        rows.clear();
        for (QWidget* row : recovery.findChildren<QWidget*>(QStringLiteral("recording-recovery-row"))) {
            // The list keeps row widgets for reuse, and a hidden one may still carry an earlier
            // recording's text.
            if (!row->isVisible()) continue;
            QStringList shown{control<QLabel>(row, QStringLiteral("recording-recovery-source"))->text()};
            for (QPushButton* button : row->findChildren<QPushButton*>()) shown.append(button->text());
            rows.insert(row->accessibleName(), shown);
        }
    };
    readRows();
    EXPECT_EQ(rows.value(QStringLiteral("Voice Sketch 2026-03-01 09.15.02.m4a")),
              (QStringList{"Interrupted Song take", "Recover to Song", "Save as New Idea"}));
    EXPECT_EQ(rows.value(QStringLiteral("Voice Sketch 2026-03-01 09.16.00.m4a")),
              (QStringList{"Interrupted Idea recording", "Recover to Idea", "Save as New Idea"}));
    EXPECT_EQ(rows.value(QStringLiteral("Voice Sketch 2026-03-01 09.17.00.m4a")),
              (QStringList{"Earlier recording with no recoverable source link", "Save as New Idea"}));
    expectNamedControls(&recovery);
    saveScreenshot(&recovery, QStringLiteral("three-rows"));

    // While one action runs every row waits; "Later" does not.
    QPushButton* saveAsIdea = nullptr;
    for (QWidget* row : recovery.findChildren<QWidget*>(QStringLiteral("recording-recovery-row")))
        if (row->accessibleName().endsWith(u"09.17.00.m4a"))
            saveAsIdea = control<QPushButton>(row, QStringLiteral("recording-recovery-save-idea"));
    ASSERT_NE(saveAsIdea, nullptr);
    const qsizetype ideasBefore = model().ideas().size();
    saveAsIdea->click();
    // The working id is set within the click itself, so the disabled buttons can be checked before
    // the action has had time to finish.
    ASSERT_TRUE(recovery.workingID().has_value());
    for (QPushButton* button : recovery.findChildren<QPushButton*>(QStringLiteral("recording-recovery-recover")))
        EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(control<QPushButton>(&recovery, QStringLiteral("recording-recovery-later"))->isEnabled());
    ASSERT_TRUE(fixture.waitFor([&] { return !recovery.workingID(); }));
    // The recording became an idea of its own and left the pending list, from three down to two.
    EXPECT_EQ(model().ideas().size(), ideasBefore + 1);
    EXPECT_EQ(model().pendingRecordings().size(), 2);

    // Back to its song as a take; the sketch back to its idea; then the sheet has nothing left and closes.
    for (const QString& suffix : {QStringLiteral("09.15.02.m4a"), QStringLiteral("09.16.00.m4a")}) {
        // The row is looked up afresh for each recording, because the list changes when one has
        // been dealt with and a button found earlier may stand for another or be gone.
        QPushButton* recover = nullptr;
        for (QWidget* row : recovery.findChildren<QWidget*>(QStringLiteral("recording-recovery-row")))
            if (row->isVisible() && row->accessibleName().endsWith(suffix))
                recover = control<QPushButton>(row, QStringLiteral("recording-recovery-recover"));
        ASSERT_NE(recover, nullptr) << suffix.toStdString();
        recover->click();
        ASSERT_TRUE(fixture.waitFor([&] { return !recovery.workingID(); }));
        EXPECT_EQ(model().errorMessage(), std::nullopt);
    }
    EXPECT_TRUE(model().pendingRecordings().isEmpty());
    // The take is looked for in the song's own workspace, which may need time to load it. The idea
    // is read back from its store, so this sees what was written and not what the sheet believes.
    const std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
    EXPECT_TRUE(fixture.waitFor([&] { return workspace->takes().size() == 1; })) << "no take for the song";
    EXPECT_EQ(TestAccess::ideaStore(model())->read(idea.id).result().audioAssets.size(), 1);
    // Nobody pressed a closing button: handling the last recording closed the sheet, and with the
    // accepted result.
    EXPECT_FALSE(recovery.isVisible());
    EXPECT_EQ(recovery.result(), QDialog::Accepted);
}

// Shows that the list makes widgets for the rows in view only, while it still knows all thousand
// recordings.
TEST_F(CaptureSheetsTest, RecoveryListsOnlyTheRowsInViewOfAThousandRecordings)
{
    const QString folder = TestAccess::audioStore(model())->incomingPath();
    QDir().mkpath(folder);
    for (int index = 0; index < 1000; ++index) {
        // The number is padded to four digits, so the names run from 0000 to 0999 and the two ends
        // can be named below. The content is no audio at all, and the files are listed all the
        // same.
        const QString name = QStringLiteral("Voice Sketch %1.m4a").arg(index, 4, 10, QLatin1Char('0'));
        StudioTestFixture::placeFile(folder + u'/' + name, QByteArray("not audio"));
    }
    model().refreshRecoveryCandidates();
    ASSERT_EQ(model().pendingRecordings().size(), 1000);
    auto& recovery = show(std::make_unique<RecordingRecoverySheet>(model()));
    EXPECT_EQ(recovery.list()->keys().size(), 1000);
    const qsizetype made = recovery.findChildren<QWidget*>(QStringLiteral("recording-recovery-row")).size();
    // The lower bound shows that rows were really made; the upper one is far below the thousand a
    // plain list would need.
    EXPECT_GT(made, 2);
    EXPECT_LT(made, 40);
    // Scrolled to the end, the last rows are there to act on.
    recovery.list()->verticalScrollBar()->setValue(recovery.list()->verticalScrollBar()->maximum());
    // The rows take their recordings as the list lays them out, which under load may take more than one turn.
    const auto lastShown = [&] {
        const QList<QWidget*> rows = recovery.findChildren<QWidget*>(QStringLiteral("recording-recovery-row"));
        // Either end of the numbering will do, so the test does not depend on which way the list
        // is sorted.
        return std::any_of(rows.cbegin(), rows.cend(), [](const QWidget* row) {
            return row->accessibleName() == u"Voice Sketch 0000.m4a"
                || row->accessibleName() == u"Voice Sketch 0999.m4a";
        });
    };
    EXPECT_TRUE(fixture.waitFor(lastShown));
}

// A row shows whichever recording scrolls under it: one scrolled from a recording that can go back to its song
// onto one that cannot carries no Recover button over, and the way back comes with the song's row.
TEST_F(CaptureSheetsTest, RecoveryRowsShowTheRecordingUnderThemAsTheListScrolls)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    fixture.run(model().refreshLibrary());
    leave(RecordingContext::song(song.id), QStringLiteral("Voice Sketch 2026-03-01 09.15.02.m4a"));
    // Thirty recordings without a journal join the song's one, 31 in all, so just one row may
    // offer the way back to a song.
    for (int index = 0; index < 30; ++index)
        leave(std::nullopt, QStringLiteral("Voice Sketch %1.m4a").arg(index, 2, 10, QLatin1Char('0')), false);
    model().refreshRecoveryCandidates();
    ASSERT_EQ(model().pendingRecordings().size(), 31);
    auto& recovery = show(std::make_unique<RecordingRecoverySheet>(model()));
    QScrollBar* bar = recovery.list()->verticalScrollBar();
    // If everything fitted into the view there would be no scrolling, and the rest of the test
    // would prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    // Down the list a row at a time and back up, each row widget showing one recording after another.
    QList<int> values;
    for (int value = 0; value < bar->maximum(); value += bar->singleStep() * 3) values.append(value);
    // The steps may jump over the end, so it is added by hand. The next loop then appends the same
    // positions backwards: 0, 60, 100 would become 0, 60, 100, 100, 60, 0.
    values.append(bar->maximum());
    for (int index = int(values.size()) - 1; index >= 0; --index) values.append(values[index]);
    QSet<QString> seen;
    for (const int value : std::as_const(values)) {
        bar->setValue(value);
        // Rows take their new recordings when the list handles its events, so they may be read
        // only after this.
        QApplication::processEvents();
        for (QWidget* row : recovery.findChildren<QWidget*>(QStringLiteral("recording-recovery-row"))) {
            if (!row->isVisible()) continue;
            const bool fromSong = row->accessibleName().endsWith(u"09.15.02.m4a");
            SCOPED_TRACE(row->accessibleName().toStdString());
            EXPECT_EQ(control<QLabel>(row, QStringLiteral("recording-recovery-name"))->accessibleName(),
                      row->accessibleName());
            // The search also finds a hidden button, so a Recover button left over from the row's
            // earlier recording fails even when it cannot be seen.
            EXPECT_EQ(row->findChild<QPushButton*>(QStringLiteral("recording-recovery-recover")) != nullptr, fromSong);
            seen.insert(row->accessibleName());
        }
    }
    EXPECT_EQ(seen.size(), 31) << "a recording was never shown";
}

// Gives an idea an imported sketch, attaches it to a song through the sheet and checks the busy
// state, the order of callback and closing, and what reached the song and the idea.
TEST_F(CaptureSheetsTest, AttachmentAddsTheIdeaToTheSongAndCallsBackBeforeClosing)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    fixture.run(model().refreshLibrary());
    IdeaRecordV1 idea = fixture.addIdea(QStringLiteral("Ferry"), QStringLiteral("engines in the dark"));
    // The inner function runs at once: it writes a short sound file and returns its path, which is
    // what gets staged. Staging gives back a pair of the new asset and a second value that belongs
    // to it.
    const auto staged = fixture.run(model().stageImportedIdeaAudio([&] {
        const QString path = fixture.home.filePath(QStringLiteral("hum.wav"));
        writeAudioFile(path, wav16, 44100, 1, 22050, sine(330, 44100));
        return path;
    }()));
    ASSERT_TRUE(staged);
    // The asset has to be in the idea's list, and the save also needs the staged value under that
    // asset's id. The sheet is then given the saved record, not the one built here.
    idea.audioAssets.append(staged->first);
    const auto saved = fixture.run(model().saveIdea(idea, {{staged->first.id, staged->second}}));
    ASSERT_TRUE(saved);

    QList<std::pair<QUuid, bool>> attached;
    // Records the song's id together with whether the sheet was still open at that moment. The
    // expected true below is what shows that the callback comes before the closing.
    auto* made = new IdeaAttachmentSheet(model(), *saved, [&](QUuid id) { attached.append({id, sheet->isVisible()}); });
    auto& attachment = show(std::unique_ptr<IdeaAttachmentSheet>(made));
    EXPECT_EQ(control<QLabel>(&attachment, QStringLiteral("idea-attachment-footer"))->text(),
              QStringLiteral("1 original recording \u00B7 source Idea retained"));
    auto* songs = control<RecyclingList>(&attachment, QStringLiteral("idea-attachment-songs"));
    ASSERT_EQ(songs->keys().size(), 1);
    QPushButton* attach = control<QPushButton>(&attachment, QStringLiteral("idea-attachment-attach"));
    // Nothing is chosen when the sheet opens, not even the only song there is.
    EXPECT_FALSE(attach->isEnabled());
    control<QRadioButton>(songs, QStringLiteral("idea-attachment-row"))->click();
    ASSERT_TRUE(attach->isEnabled());
    expectNamedControls(&attachment);
    saveScreenshot(&attachment, QStringLiteral("selected"));

    attach->click();
    EXPECT_TRUE(attachment.isAttaching());
    EXPECT_FALSE(control<QPushButton>(&attachment, QStringLiteral("idea-attachment-cancel"))->isEnabled());
    EXPECT_EQ(attach->text(), QStringLiteral("Attaching\u2026"));
    // A running attachment cannot be called off: cancel is disabled and a close request leaves the
    // sheet where it is.
    attachment.close();
    EXPECT_TRUE(attachment.isVisible()) << "closed while attaching";
    ASSERT_TRUE(fixture.waitFor([&] { return !attached.isEmpty(); }));
    EXPECT_EQ(attached, (QList<std::pair<QUuid, bool>>{{song.id, true}}));
    EXPECT_FALSE(attachment.isVisible());

    const std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->song().has_value(); }));
    QStringList labels;
    for (const SongSection& section : workspace->song()->document.sections()) labels.append(section.label);
    // The idea's text arrives as a section labelled with the idea's title, and its sketch as a
    // take of the song.
    EXPECT_TRUE(labels.contains(QStringLiteral("Imported Idea \u2014 Ferry"))) << labels.join(u'|').toStdString();
    EXPECT_TRUE(fixture.waitFor([&] { return workspace->takes().size() == 1; })) << "the sketch is no take";
    const IdeaRecordV1 stored = TestAccess::ideaStore(model())->read(idea.id).result();
    // The idea stays in its store and now remembers the song, which is what takes that song out of
    // the eligible ones next time.
    EXPECT_EQ(stored.attachedSongIDs, QList<QUuid>{song.id});
}

// Makes the project write fail in the middle of an attachment. The sheet must come back to a
// usable state with the same song chosen, ready for another try.
TEST_F(CaptureSheetsTest, ARefusedAttachmentKeepsTheSheetOpenWithItsSelection)
{
    bool refuse = false;
    // Set before this test first asks for the model. The hook reads the flag each time it is
    // called, so failures can be switched on later.
    fixture.adjustEnvironment = [&](StudioAppModel::Environment& environment) {
        environment.projectWriteCheckpoint = [&](ZoduzeProjectWriteCheckpoint) {
            if (refuse) throw std::runtime_error("disk full");
        };
    };
    fixture.addSong(QStringLiteral("Harbour"));
    fixture.run(model().refreshLibrary());
    const IdeaRecordV1 idea = fixture.addIdea(QStringLiteral("Ferry"), QStringLiteral("engines"));
    // Switched on only now, because writing the song and the idea above has to succeed.
    refuse = true;
    bool called = false;
    auto& attachment = show(std::make_unique<IdeaAttachmentSheet>(model(), idea, [&](QUuid) { called = true; }));
    auto* songs = control<RecyclingList>(&attachment, QStringLiteral("idea-attachment-songs"));
    ASSERT_EQ(songs->keys().size(), 1);
    auto* row = control<QRadioButton>(songs, QStringLiteral("idea-attachment-row"));
    row->click();
    control<QPushButton>(&attachment, QStringLiteral("idea-attachment-attach"))->click();
    ASSERT_TRUE(fixture.waitFor([&] { return !attachment.isAttaching(); }));
    EXPECT_FALSE(called);
    EXPECT_TRUE(attachment.isVisible());
    EXPECT_TRUE(model().errorMessage().has_value());
    // This is the row widget clicked before the failure, so the choice survived in place and needs
    // no second click. With it still made, the attach button is enabled again.
    EXPECT_TRUE(row->isChecked());
    EXPECT_TRUE(control<QPushButton>(&attachment, QStringLiteral("idea-attachment-attach"))->isEnabled());
    EXPECT_TRUE(control<QPushButton>(&attachment, QStringLiteral("idea-attachment-cancel"))->isEnabled());
}

// The songs are one Tab stop; the arrow keys choose as they move, as a click does.
TEST_F(CaptureSheetsTest, AttachmentSongsAreChosenByTheArrowKeys)
{
    const SongRecord first = fixture.addSong(QStringLiteral("Harbour"));
    const SongRecord second = fixture.addSong(QStringLiteral("Lantern"));
    fixture.run(model().refreshLibrary());
    const IdeaRecordV1 idea = fixture.addIdea(QStringLiteral("Ferry"), QStringLiteral("engines"));
    auto& attachment = show(std::make_unique<IdeaAttachmentSheet>(model(), idea, [](QUuid) {}));
    attachment.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&attachment));
    auto* songs = control<RecyclingList>(&attachment, QStringLiteral("idea-attachment-songs"));
    ASSERT_EQ(songs->keys().size(), 2);
    // Lists each row that is checked, not just the first, so two songs chosen at once would show
    // up as a longer list.
    const auto chosen = [&] {
        QStringList names;
        for (QWidget* row : songs->rowWidgets())
            if (static_cast<QRadioButton*>(row)->isChecked()) names.append(row->accessibleName());
        return names;
    };
    // The test takes whichever song the list puts first; the last check makes sure that the two
    // keys are the two songs added.
    const QUuid top = songs->keys().first();
    songs->focusRow(top);
    EXPECT_EQ(attachment.selectedSongID(), std::nullopt) << "the focus alone chose a song";
    // One arrow key moves the focus and the choice together. The expected list has a single name,
    // so the row left behind must have lost its check.
    QTest::keyClick(songs->rowWidget(top), Qt::Key_Down);
    const QUuid below = songs->keys().last();
    EXPECT_EQ(attachment.selectedSongID(), below);
    EXPECT_EQ(QApplication::focusWidget(), songs->rowWidget(below));
    EXPECT_EQ(chosen(), QStringList{songs->rowWidget(below)->accessibleName()});
    EXPECT_TRUE(control<QPushButton>(&attachment, QStringLiteral("idea-attachment-attach"))->isEnabled());
    QTest::keyClick(songs->rowWidget(below), Qt::Key_Up);
    EXPECT_EQ(attachment.selectedSongID(), top);
    EXPECT_EQ(chosen(), QStringList{songs->rowWidget(top)->accessibleName()});
    EXPECT_TRUE((QSet<QUuid>{top, below}) == (QSet<QUuid>{first.id, second.id}));
}

// Makes the record of a voice sketch without any file behind it, which is enough for a sheet that
// shows only names and lengths.
IdeaAudioAsset sketch(const QString& name, double seconds)
{
    IdeaAudioAsset asset;
    asset.id = Text::newUuid();
    asset.fileName = name;
    asset.durationSeconds = seconds;
    asset.source = IdeaAudioSource::recording;
    return asset;
}

// Builds the idea by hand, unticks one of two sketches, creates the song with the Return key and
// compares the options handed to the callback.
TEST_F(CaptureSheetsTest, ConversionHandsOverTheTypedTitleAndTheTickedSketchesAfterClosing)
{
    IdeaRecordV1 idea;
    idea.id = Text::newUuid();
    idea.title = QStringLiteral("Ferry");
    idea.text = QStringLiteral("engines\nin the dark");
    idea.tags = {QStringLiteral("night"), QStringLiteral("sea")};
    idea.bpm = 92.5;
    idea.audioAssets = {sketch(QStringLiteral("hum.m4a"), 65.9), sketch(QString(), 7)};
    QList<IdeaConversionOptions> created;
    // Starts as true, so that only a callback that ran with the sheet already hidden can turn it
    // to false.
    bool shownWhenCalled = true;
    auto& conversion = show(std::make_unique<IdeaConversionSheet>(
        idea, false, [] {},
        [&](const IdeaConversionOptions& options) {
            created.append(options);
            shownWhenCalled = sheet->isVisible();
        }));
    EXPECT_EQ(conversion.size(), QSize(620, 600));
    // The sheet opens on its title, chosen whole.
    conversion.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&conversion));
    EXPECT_EQ(QApplication::focusWidget(), control<QLineEdit>(&conversion, QStringLiteral("idea-conversion-title")));
    EXPECT_EQ(control<QLineEdit>(&conversion, QStringLiteral("idea-conversion-title"))->selectedText(), u"Ferry");
    EXPECT_EQ(control<QLabel>(&conversion, QStringLiteral("idea-conversion-writing"))->text(),
              QStringLiteral("2 lyric lines \u00B7 0 chords"));
    EXPECT_EQ(control<QLabel>(&conversion, QStringLiteral("idea-conversion-tags"))->text(),
              QStringLiteral("night, sea"));
    EXPECT_EQ(control<QLabel>(&conversion, QStringLiteral("idea-conversion-tempo"))->text(), QStringLiteral("93 BPM"));
    // The idea was never converted before, so the banner about an earlier song must not exist at
    // all.
    EXPECT_EQ(conversion.findChild<QWidget*>(QStringLiteral("idea-conversion-banner")), nullptr);
    QLabel* count = control<QLabel>(&conversion, QStringLiteral("idea-conversion-selected"));
    EXPECT_EQ(count->text(), QStringLiteral("2 of 2 selected"));
    const QList<QCheckBox*> checks = conversion.findChildren<QCheckBox*>(QStringLiteral("idea-conversion-sketch"));
    ASSERT_EQ(checks.size(), 2);
    // The second sketch has an empty file name and falls back to a general one, so its box is
    // never without a name.
    EXPECT_EQ(checks[1]->accessibleName(), QStringLiteral("Voice sketch"));
    checks[1]->setChecked(false);
    EXPECT_EQ(count->text(), QStringLiteral("1 of 2 selected"));
    expectNamedControls(&conversion);
    saveScreenshot(&conversion, QStringLiteral("one-unticked"));

    // Return in the title creates the song, the sheet's default action.
    QLineEdit* title = control<QLineEdit>(&conversion, QStringLiteral("idea-conversion-title"));
    QPushButton* create = control<QPushButton>(&conversion, QStringLiteral("idea-conversion-create"));
    EXPECT_TRUE(create->isDefault());
    conversion.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&conversion));
    title->setFocus(Qt::TabFocusReason);
    // With the whole title selected, the next key replaces "Ferry". What is left is a single
    // space, which counts as blank and disables the create button.
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral(" "));
    EXPECT_FALSE(create->isEnabled());
    QTest::keyClick(title, Qt::Key_Return);
    EXPECT_TRUE(conversion.isVisible()) << "a blank title creates nothing";
    QTest::keyClicks(title, QStringLiteral(" Night Ferry "));
    QTest::keyClick(title, Qt::Key_Return);
    EXPECT_FALSE(conversion.isVisible());
    // The sheet is hidden before the callback has necessarily run, so its call is waited for.
    ASSERT_TRUE(fixture.waitFor([&] { return !created.isEmpty(); }));
    EXPECT_FALSE(shownWhenCalled);
    // The title is handed over as typed, without trimming. The single space from the blank try is
    // still there, and " Night Ferry " joins it, which makes two spaces in front and one behind.
    EXPECT_EQ(created[0].title, QStringLiteral("  Night Ferry "));
    EXPECT_EQ(created[0].includedAudioAssetIDs, QSet<QUuid>{idea.audioAssets[0].id});
}

// Uses words too long to wrap easily, Arabic text and a very long file name to see whether a label
// loses part of its text.
TEST_F(CaptureSheetsTest, ConversionOfAnIdeaWithLongAndRightToLeftTextCutsNothing)
{
    IdeaRecordV1 idea;
    idea.id = Text::newUuid();
    idea.title = QStringLiteral("The Lighthouse Keeper's Daughter Sings Across the Grey Water");
    idea.text = QStringLiteral("Supercalifragilisticexpialidociousnesses\n\u0639\u0644\u0649 \u0627\u0644\u0634\u0627"
                               "\u0637\u0626 \u0646\u0645\u0634\u064A");
    idea.tags = {QStringLiteral("Supercalifragilisticexpialidociousnesses"),
                 QStringLiteral("\u0627\u0644\u0628\u062D\u0631")};
    idea.bpm = 120;
    idea.audioAssets = {
        sketch(QStringLiteral(
                   "hum_two_recorded_on_the_harbour_wall_at_dawn_with_the_gulls_and_the_ferry_horn_take_seven.m4a"),
               65.9),
        sketch(QStringLiteral("\u0623\u063A\u0646\u064A\u0629.m4a"), 7)};
    auto& conversion = show(std::make_unique<IdeaConversionSheet>(
        idea, false, [] {}, [](const IdeaConversionOptions&) {}));
    // A file name too long for its row gives up its middle and keeps its whole text in its tip and name.
    EXPECT_EQ(cutLabels(&conversion), QStringList());
    // Both sketches have a label of this name; the one taken is the first sketch's, as the
    // comparison with its file name shows.
    const auto* name = control<QLabel>(&conversion, QStringLiteral("idea-conversion-sketch-name"));
    EXPECT_EQ(name->toolTip(), idea.audioAssets[0].fileName);
    EXPECT_EQ(name->accessibleName(), idea.audioAssets[0].fileName);
    saveScreenshot(&conversion, QStringLiteral("long-text"));
}

// An idea that already has a song may still become another one. The button that opens the first
// song exists only when the sheet is told that it can be opened.
TEST_F(CaptureSheetsTest, AConvertedIdeaOffersItsSongOnlyWithAProjectFile)
{
    IdeaRecordV1 idea;
    idea.id = Text::newUuid();
    idea.text = QStringLiteral("engines");
    idea.convertedSongID = Text::newUuid();
    for (const bool canOpen : {false, true}) {
        SCOPED_TRACE(canOpen);
        int opened = 0;
        // Each pass replaces the sheet of the pass before. Creating a song is not part of this
        // test, so its callback fails the test if it is ever called.
        auto& conversion = show(std::make_unique<IdeaConversionSheet>(
            idea, canOpen, [&] { ++opened; }, [](const IdeaConversionOptions&) { FAIL() << "created a song"; }));
        EXPECT_EQ(conversion.size(), QSize(620, 470));
        EXPECT_EQ(control<QLabel>(&conversion, QStringLiteral("idea-conversion-heading"))->text(),
                  QStringLiteral("Create another Song"));
        EXPECT_NE(conversion.findChild<QWidget*>(QStringLiteral("idea-conversion-banner")), nullptr);
        QPushButton* open = conversion.findChild<QPushButton*>(QStringLiteral("idea-conversion-open"));
        // Stops the test if the button is there when it must not be, or missing when it is needed.
        // The pass without a button has nothing more to check and goes on to the next.
        ASSERT_EQ(open != nullptr, canOpen);
        if (!open) continue;
        saveScreenshot(&conversion, QStringLiteral("converted"));
        open->click();
        EXPECT_FALSE(conversion.isVisible());
        // The sheet closes within the click, but the callback may come later. It has to be called
        // once for the test to pass.
        ASSERT_TRUE(fixture.waitFor([&] { return opened == 1; }));
    }
}

}  // namespace
}  // namespace zoduze::testing

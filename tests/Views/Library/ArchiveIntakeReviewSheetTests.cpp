/*
 * Drives the archive intake review sheet through a real app model and checks what the user sees
 * and what ends up in the library or on disk. A test usually writes files into a temporary home,
 * stages them into a session, opens the sheet on it and acts through its checkboxes, buttons and
 * keys. Import and discard finish asynchronously, so the tests first check the state right after
 * the click and then wait for the sheet to hide or for the model to report an error. The
 * completion callback stores the imported Ideas in the fixture, where an unset value means that it
 * has not run. Failures are provoked by a write checkpoint that throws, by a staged file marked
 * immutable, or by destroying the sheet during an import.
 */
#include "DesignSystem/StudioAppearance.h"
#include "DesignSystem/StudioPalette.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/StudioAppModel.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "Views/Library/ArchiveIntakeReviewSheet.h"
#include "common/AudioFixtures.h"
#include "common/DarkAppearance.h"
#include "common/PageChecks.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/TakeAudio.h"
#include "common/ViewTesting.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zoduze::testing {
namespace {

// Names the second WAV in stageMixed, so the checked rows and the review screenshot include a name
// far longer than its neighbours.
const QString longName = QStringLiteral(
    "hum_two_recorded_on_the_harbour_wall_at_dawn_with_the_gulls_and_the_ferry_horn_take_seven.wav");
// Compared whole with the model's error message. A change of wording there shows up as a timed-out
// wait in the mid-import test, not as a text mismatch.
const QString cancelledMessage = QStringLiteral(
    "Archive import was cancelled. No imported Ideas were kept; the staging review remains available.");

class ArchiveIntakeReviewSheetTest : public testing::DarkAppearanceTest {
protected:
    ArchiveIntakeReviewSheetTest()
    {
        // Set in the constructor, ahead of any model() call. The checkpoint reads failWrites each
        // time it runs, so a test can stage its files with writes working and make them fail
        // afterwards. The exception's text is what the failed-import test expects to find as the
        // model's error message.
        fixture.adjustEnvironment = [this](StudioAppModel::Environment& environment) {
            environment.ideaWriteCheckpoint = [this](ZoduzeIdeaWriteCheckpoint) {
                if (failWrites.load()) throw std::runtime_error("The disk is full.");
            };
        };
    }
    void TearDown() override
    {
        // The sheet works on the fixture's model, so it has to go first. Resetting it here also
        // destroys the widget before the base class tears down.
        sheet.reset();
        DarkAppearanceTest::TearDown();
    }

    StudioAppModel& model() { return fixture.loadedAppModel(); }

    // A file the writer chose from an old folder.
    QString chosen(const QString& name, const QByteArray& bytes)
    {
        // mkpath succeeds when the folder already exists, so repeated calls are fine. stageMixed
        // relies on this having run before it writes WAVs straight into Archive.
        QDir().mkpath(fixture.home.filePath(QStringLiteral("Archive")));
        return writeFile(fixture.home.filePath(QStringLiteral("Archive/") + name), bytes);
    }

    ArchiveIntakeSession stage(const QStringList& paths)
    {
        // Blocks until the asynchronous staging has answered. With no session the test is marked
        // failed with the model's message, and the caller goes on with a default-constructed
        // session.
        const auto session = StudioTestFixture::run(model().stageArchiveIntake(paths));
        EXPECT_TRUE(session) << model().errorMessage().value_or(QString()).toStdString();
        return session.value_or(ArchiveIntakeSession{});
    }

    // Two WAVs, a text file and a copy of an Idea's original, staged in that order.
    ArchiveIntakeSession stageMixed()
    {
        const QString original = chosen(QStringLiteral("harbour lyric.txt"), "harbour lights at dawn");
        const ArchiveIntakeSession first = stage({original});
        // The original has to be imported before its copy is staged, since a candidate counts as a
        // duplicate by matching an Idea already in the library.
        EXPECT_EQ(StudioTestFixture::run(model().importArchiveCandidates(first.candidates, first, std::nullopt)).size(),
                  1);
        // Same bytes under another name, so the match cannot rest on the file name.
        QFile::copy(original, fixture.home.filePath(QStringLiteral("Archive/harbour lyric copy.txt")));
        return stage({writeToneWav(fixture.home.filePath(QStringLiteral("Archive/hum one.wav")), 1.5),
                      writeToneWav(fixture.home.filePath(QStringLiteral("Archive/") + longName), 0.5),
                      chosen(QStringLiteral("verse.txt"), "a verse about the tide"),
                      fixture.home.filePath(QStringLiteral("Archive/harbour lyric copy.txt"))});
    }

    ArchiveIntakeReviewSheet& show(const ArchiveIntakeSession& session)
    {
        // The callback reads the sheet member, so it must not fire before this assignment is
        // complete. When a test shows a second sheet, the new one is built first and the
        // assignment then destroys the old one, ending any reference to it.
        sheet = std::make_unique<ArchiveIntakeReviewSheet>(model(), session, [this](const QList<IdeaRecordV1>& ideas) {
            completed = ideas;
            completedWhileOpen = sheet->isVisible();
        });
        sheet->show();
        // Waits for the window to be on screen, because the later checks on visibility, focus and
        // rendering depend on it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        return *sheet;
    }

    // Tests index this list by candidate position, so it relies on the sheet creating its rows in
    // staging order. Duplicates are included, with their boxes disabled.
    QList<QCheckBox*> toggles() const
    {
        return sheet->findChildren<QCheckBox*>(QStringLiteral("archive-intake-toggle"));
    }
    QPushButton* importButton() const { return control<QPushButton>(sheet.get(), "archive-intake-import"); }
    QString countText() const { return control<QLabel>(sheet.get(), "archive-intake-count")->text(); }
    bool waitClosed() const
    {
        // Closing hides the sheet but does not destroy it, since the fixture owns it. That is why
        // tests can still read result() afterwards.
        return StudioTestFixture::waitFor([this] { return !sheet->isVisible(); });
    }

    // After a failed import or discard: the sheet is open with the first candidate alone ticked, grouped
    // under "Kept", and every control back.
    void expectReviewAsLeft(const ArchiveIntakeSession& session) const
    {
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_FALSE(completed);
        // Holds for a test that unticked the second of two candidates, turned grouping on and
        // typed "Kept" before the failure. Other choices need their own checks.
        EXPECT_EQ(sheet->selectedIDs(), QSet<QUuid>{session.candidates[0].id});
        EXPECT_TRUE(toggles()[0]->isEnabled());
        EXPECT_TRUE(importButton()->isEnabled());
        EXPECT_EQ(importButton()->text(), QStringLiteral("Import to Ideas"));
        EXPECT_TRUE(control<QCheckBox>(sheet.get(), "archive-intake-group")->isChecked());
        EXPECT_EQ(control<QLineEdit>(sheet.get(), "archive-intake-group-title")->text(), QStringLiteral("Kept"));
    }

    StudioTestFixture fixture;
    // Atomic so that the test body can flip it whichever thread the write checkpoint runs on.
    std::atomic<bool> failWrites = false;
    // Declared after fixture, so even without TearDown it would be destroyed before the model it
    // refers to.
    std::unique_ptr<ArchiveIntakeReviewSheet> sheet;
    // Unset until the callback runs, which keeps "not called" apart from "called with an empty
    // list".
    std::optional<QList<IdeaRecordV1>> completed;
    // Visibility sampled inside the callback; read later, it could not show which came first, the
    // handover or the closing.
    bool completedWhileOpen = false;
};

// The strongest pixel of a symbol drawn on nothing, which carries its colour.
QColor symbolColour(QWidget* symbol)
{
    // Starts fully transparent, so any opaque pixel found later was painted by the symbol.
    QImage image(symbol->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Empty render flags drop the defaults, which would also paint the window background. With it,
    // every pixel could be opaque and the strongest one might be background.
    symbol->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    // Antialiased edge pixels have low alpha and an imprecise colour, so the highest alpha wins.
    // The comparison is strict: the first of equal pixels is kept, and a blank symbol returns this
    // transparent black.
    QColor strongest(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > strongest.alpha()) strongest = image.pixelColor(x, y);
    return strongest;
}

TEST_F(ArchiveIntakeReviewSheetTest, RowsShowEachCandidateAndADuplicateCanNeverBeTicked)
{
    const ArchiveIntakeSession session = stageMixed();
    // Stops the test here if the count is wrong, as the code below indexes up to candidate 3.
    ASSERT_EQ(session.candidates.size(), 4);
    ASSERT_TRUE(session.candidates[3].duplicateIdeaID);
    ArchiveIntakeReviewSheet& review = show(session);

    EXPECT_EQ(review.windowModality(), Qt::WindowModal);
    EXPECT_GE(review.width(), 720);
    EXPECT_GE(review.height(), 540);
    const QList<QCheckBox*> boxes = toggles();
    ASSERT_EQ(boxes.size(), 4);
    const QList<QWidget*> rows = review.findChildren<QWidget*>(QStringLiteral("archive-intake-row"));
    ASSERT_EQ(rows.size(), 4);
    // One entry per candidate in staging order. The ticked value also stands for "enabled" and for
    // "has no duplicate mark", because the three go together in a freshly opened sheet.
    const struct {
        const char* kind;
        bool ticked;
        QColor symbol;
    } expected[] = {{"AUDIO", true, StudioPalette::patinaBronze()},
                    {"AUDIO", true, StudioPalette::patinaBronze()},
                    {"TEXT", true, StudioPalette::patinaBronze()},
                    {"TEXT", false, StudioPalette::manuscriptMuted()}};
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        const ArchiveIntakeCandidate& candidate = session.candidates[index];
        QWidget* row = rows[index];
        EXPECT_EQ(row->property("candidateID").toUuid(), candidate.id);
        QCheckBox* box = row->findChild<QCheckBox*>();
        EXPECT_EQ(box->isChecked(), expected[index].ticked);
        EXPECT_EQ(box->isEnabled(), expected[index].ticked);
        EXPECT_EQ(box->accessibleName(), QStringLiteral("Import ") + candidate.originalFileName);
        const QList<QLabel*> facts = row->findChildren<QLabel*>(QStringLiteral("archive-intake-fact"));
        ASSERT_EQ(facts.size(), 3);
        EXPECT_EQ(facts[0]->text(), expected[index].kind);
        // SI units step by 1000 with one decimal, so 1500 bytes would read as 1.5 kB. The text
        // follows the default locale, so it is computed here and not spelled out.
        EXPECT_EQ(facts[1]->text(), QLocale().formattedDataSize(candidate.byteCount, 1, QLocale::DataSizeSIFormat));
        const QLabel* digest = control<QLabel>(row, "archive-intake-digest");
        // The row shows the first ten hex digits of the digest; the tooltip carries the full
        // value.
        EXPECT_EQ(digest->text(), candidate.sha256.left(10));
        EXPECT_EQ(digest->toolTip(), QStringLiteral("SHA-256: ") + candidate.sha256);
        // Both sides are booleans: for the fourth row the mark exists and ticked is false, giving
        // true on each side, while the first three give false on each side.
        EXPECT_EQ(row->findChild<QWidget*>(QStringLiteral("archive-intake-duplicate")) != nullptr,
                  !expected[index].ticked);
        // rgb() leaves the alpha out of the comparison, so a symbol whose strongest pixel is not
        // fully opaque can still match its palette colour.
        EXPECT_EQ(symbolColour(control(row, "archive-intake-symbol")).rgb(), expected[index].symbol.rgb());
    }
    // Three of the four candidates start ticked, the duplicate being left out of the count.
    EXPECT_EQ(countText(), QStringLiteral("3 selected \u00B7 Cancel removes staging only"));

    // A click on the duplicate's box does nothing.
    QTest::mouseClick(boxes[3], Qt::LeftButton);
    EXPECT_FALSE(boxes[3]->isChecked());
    EXPECT_FALSE(review.selectedIDs().contains(session.candidates[3].id));

    // Unticking everything leaves nothing to import; one tick brings the import back.
    for (int index = 0; index < 3; ++index) boxes[index]->click();
    EXPECT_EQ(countText(), QStringLiteral("0 selected \u00B7 Cancel removes staging only"));
    EXPECT_FALSE(importButton()->isEnabled());
    boxes[1]->click();
    EXPECT_TRUE(importButton()->isEnabled());
    // Ticks the remaining two again, so the tab walk and the screenshot show the sheet with its
    // three importable rows selected.
    for (int index : {0, 2}) boxes[index]->click();

    // Every control is reached by Tab; the title field shows while grouping.
    review.activateWindow();
    // Keyboard focus belongs to the active window; without this wait focusWidget() could be null
    // in the loop below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&review));
    control<QCheckBox>(sheet.get(), "archive-intake-group")->click();
    auto* title = control<QLineEdit>(sheet.get(), "archive-intake-group-title");
    title->setText(QStringLiteral("Harbour"));
    boxes[0]->setFocus(Qt::TabFocusReason);
    QStringList reached;
    // Seven stops: three enabled ticks, the grouping, its title, Cancel and Import. The
    // duplicate's disabled box takes no focus and is skipped. Each name is recorded before Tab is
    // pressed, so the list begins with the starting box.
    for (int step = 0; step < 7; ++step) {
        reached.append(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(
        reached,
        QStringList({"archive-intake-toggle", "archive-intake-toggle", "archive-intake-toggle", "archive-intake-group",
                     "archive-intake-group-title", "archive-intake-cancel", "archive-intake-import"}));
    // The last Tab moved focus past Import, so it is put back on the first row for the screenshot.
    boxes[0]->setFocus(Qt::TabFocusReason);
    saveScreenshot(&review, QStringLiteral("review"));
}

TEST_F(ArchiveIntakeReviewSheetTest, ASessionOfDuplicatesOnlyOffersOnlyCancel)
{
    const QString original = chosen(QStringLiteral("hook.txt"), "a hook");
    const ArchiveIntakeSession first = stage({original});
    ASSERT_EQ(StudioTestFixture::run(model().importArchiveCandidates(first.candidates, first, std::nullopt)).size(), 1);
    // Staging the very same file again after its import gives a session whose one candidate is a
    // duplicate.
    const ArchiveIntakeSession session = stage({original});
    // value(0) returns a default candidate for an empty list, so an empty session fails this check
    // instead of reading out of range.
    ASSERT_TRUE(session.candidates.value(0).duplicateIdeaID);

    show(session);

    EXPECT_EQ(countText(), QStringLiteral("0 selected \u00B7 Cancel removes staging only"));
    EXPECT_FALSE(importButton()->isEnabled());
    EXPECT_EQ(importButton()->text(), QStringLiteral("Import to Ideas"));
    EXPECT_FALSE(toggles().value(0)->isEnabled());
    EXPECT_TRUE(control<QPushButton>(sheet.get(), "archive-intake-cancel")->isEnabled());
}

// Ticked in any order, imported in staging order; while the import runs nothing can be changed or closed, and
// the Ideas are handed over before the sheet closes.
TEST_F(ArchiveIntakeReviewSheetTest, ImportsTheTickedItemsInStagingOrderThenCompletesAndCloses)
{
    const ArchiveIntakeSession session = stageMixed();
    ArchiveIntakeReviewSheet& review = show(session);
    const QList<QCheckBox*> boxes = toggles();
    // The three importable rows start ticked, so this clears them. The next two clicks tick the
    // text file first and the WAV second, the reverse of staging order.
    for (int index = 0; index < 3; ++index) boxes[index]->click();
    boxes[2]->click();
    boxes[0]->click();

    importButton()->click();

    // The importing state must already be in place when click() returns, leaving no gap in which a
    // second click or a close could get through.
    EXPECT_TRUE(review.isImporting());
    EXPECT_EQ(importButton()->text(), QStringLiteral("Importing\u2026"));
    EXPECT_FALSE(importButton()->isEnabled());
    EXPECT_FALSE(control<QPushButton>(sheet.get(), "archive-intake-cancel")->isEnabled());
    EXPECT_FALSE(control<QCheckBox>(sheet.get(), "archive-intake-group")->isEnabled());
    for (QCheckBox* box : boxes) EXPECT_FALSE(box->isEnabled());
    // Escape and close() are both tried, since each is a way of dismissing a dialog and both must
    // be refused during the import.
    QTest::keyClick(&review, Qt::Key_Escape);
    review.close();
    EXPECT_TRUE(review.isVisible());

    ASSERT_TRUE(waitClosed());
    ASSERT_TRUE(completed);
    EXPECT_TRUE(completedWhileOpen);
    // Two Ideas in the order of candidates 0 and 2, although 2 was ticked first.
    ASSERT_EQ(completed->size(), 2);
    EXPECT_EQ((*completed)[0].title, session.candidates[0].inferredTitle);
    EXPECT_EQ((*completed)[1].title, session.candidates[2].inferredTitle);
    EXPECT_EQ(review.result(), QDialog::Accepted);
}

TEST_F(ArchiveIntakeReviewSheetTest, GroupingPassesTheTitleOnlyWhileOn)
{
    // With grouping on, both files become one Idea: an empty title falls back to the first file's
    // name, and "  Harbour  " is trimmed. With grouping off, the typed title is ignored and each
    // file becomes an Idea under its own name.
    const struct {
        bool groups;
        QString title;
        QStringList ideaTitles;
    } rows[] = {
        {true, QString(), {QStringLiteral("tide a")}},
        {true, QStringLiteral("  Harbour  "), {QStringLiteral("Harbour")}},
        {false, QStringLiteral("Harbour"), {QStringLiteral("tide a"), QStringLiteral("tide b")}},
    };
    int round = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title.toStdString() + (row.groups ? " grouped" : " apart"));
        // The rounds share one library and reuse the file names. The number keeps the bytes new,
        // as in "round 1 a" and "round 2 a"; otherwise the second round would stage duplicates
        // that cannot be ticked.
        const QByteArray words = "round " + QByteArray::number(++round);
        const ArchiveIntakeSession session = stage(
            {chosen(QStringLiteral("tide a.txt"), words + " a"), chosen(QStringLiteral("tide b.txt"), words + " b")});
        // Cleared so that the result of the previous round cannot satisfy the check below.
        completed.reset();
        ArchiveIntakeReviewSheet& review = show(session);
        auto* groups = control<QCheckBox>(sheet.get(), "archive-intake-group");
        auto* title = control<QLineEdit>(sheet.get(), "archive-intake-group-title");
        EXPECT_FALSE(title->isVisible());
        // Typed while grouping, then grouping set as the row asks: the text is kept while hidden.
        groups->click();
        EXPECT_TRUE(title->isVisible());
        title->setText(row.title);
        // Grouping was switched on above to type the title, so a second click switches it off
        // again.
        if (!row.groups) groups->click();
        EXPECT_EQ(title->isVisible(), row.groups);
        EXPECT_EQ(title->text(), row.title);

        importButton()->click();
        ASSERT_TRUE(waitClosed());
        ASSERT_TRUE(completed);
        QStringList titles;
        for (const IdeaRecordV1& idea : *completed) titles.append(idea.title.value_or(QString()));
        EXPECT_EQ(titles, row.ideaTitles);
        EXPECT_EQ(review.result(), QDialog::Accepted);
    }
}

// A failed import answers with nothing: the sheet stays open and usable with the same choices.
TEST_F(ArchiveIntakeReviewSheetTest, AnEmptyAnswerLeavesTheReviewAsItWas)
{
    const ArchiveIntakeSession session = stage(
        {chosen(QStringLiteral("a.txt"), "first"), chosen(QStringLiteral("b.txt"), "second")});
    ArchiveIntakeReviewSheet& review = show(session);
    toggles()[1]->click();
    control<QCheckBox>(sheet.get(), "archive-intake-group")->click();
    control<QLineEdit>(sheet.get(), "archive-intake-group-title")->setText(QStringLiteral("Kept"));
    // Flipped after staging, so the failure falls on the import's writes.
    failWrites = true;

    importButton()->click();

    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return !review.isImporting(); }));
    EXPECT_EQ(model().errorMessage(), QStringLiteral("The disk is full."));
    expectReviewAsLeft(session);
    // Covers the unticked candidate too: a failed import must leave the whole staging in place for
    // another try.
    for (const ArchiveIntakeCandidate& candidate : session.candidates) EXPECT_TRUE(QFile::exists(candidate.stagedPath));
}

// A file marked immutable while it lives, so that not even its owner (nor root) can remove it. `isSet` is false
// where the file system keeps no such mark.
class ImmutableFile {
public:
    // Changing the flags needs no write access to the contents, so a read-only descriptor will do.
    // It stays open for the object's lifetime, so the mark can be cleared on the same file.
    explicit ImmutableFile(const QString& path)
        : m_descriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        // A failed open skips the ioctl and leaves m_set false; the destructor then neither clears
        // nor closes anything.
        m_set = m_descriptor >= 0 && setImmutable(true);
    }
    ~ImmutableFile()
    {
        // Clears the mark while the descriptor is still open. A file left immutable would outlive
        // the test, as its temporary home could not be removed.
        if (m_set) setImmutable(false);
        if (m_descriptor >= 0) ::close(m_descriptor);
    }
    // A copy would share the descriptor and close it a second time.
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;

    bool isSet() const { return m_set; }
    // Lifts the mark early. With m_set false the destructor skips the clearing but still closes
    // the descriptor.
    void release()
    {
        if (m_set) setImmutable(false);
        m_set = false;
    }

private:
    bool setImmutable(bool immutable)
    {
        int flags = 0;
        // Reads the present flags first because the set call replaces the whole word; writing the
        // immutable bit alone would drop the file's other attributes.
        if (::ioctl(m_descriptor, FS_IOC_GETFLAGS, &flags) != 0) return false;
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        // Linux demands the CAP_LINUX_IMMUTABLE capability for this change. For an ordinary user
        // the call fails, isSet() is false and the test that needs the mark is skipped.
        return ::ioctl(m_descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    }

    int m_descriptor;
    bool m_set = false;
};

// Staged files that cannot be removed keep the review open as the writer left it, to cancel again.
TEST_F(ArchiveIntakeReviewSheetTest, AFailedDiscardKeepsTheReviewAsTheWriterLeftIt)
{
    const ArchiveIntakeSession session = stage(
        {chosen(QStringLiteral("a.txt"), "first"), chosen(QStringLiteral("b.txt"), "second")});
    show(session);
    toggles()[1]->click();
    control<QCheckBox>(sheet.get(), "archive-intake-group")->click();
    control<QLineEdit>(sheet.get(), "archive-intake-group-title")->setText(QStringLiteral("Kept"));
    // Pinned after staging, so just the removal is blocked. As a local it also lifts the mark when
    // a failed assertion leaves the test early.
    ImmutableFile pinned(session.candidates[0].stagedPath);
    if (!pinned.isSet()) GTEST_SKIP() << "this file system keeps no immutable mark";

    auto* cancel = control<QPushButton>(sheet.get(), "archive-intake-cancel");
    cancel->click();

    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return model().errorMessage().has_value(); }));
    // The error alone does not show that the sheet has recovered, so the test also waits for
    // Cancel to be enabled again before checking the other controls.
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return cancel->isEnabled(); }));
    expectReviewAsLeft(session);
    EXPECT_TRUE(QFile::exists(session.candidates[0].stagedPath));

    // The mark has to go before the second Cancel, or that discard would fail in the same way.
    pinned.release();
    model().setErrorMessage(std::nullopt);
    cancel->click();
    ASSERT_TRUE(waitClosed());
    EXPECT_FALSE(QDir(session.stagingDirectoryPath).exists());
}

// The sheet holds the import's cancellation: when it goes mid-import, the model undoes the run and keeps the
// staging.
TEST_F(ArchiveIntakeReviewSheetTest, ASheetThatGoesMidImportCancelsIt)
{
    const ArchiveIntakeSession session = stage(
        {chosen(QStringLiteral("a.txt"), "first"), chosen(QStringLiteral("b.txt"), "second")});
    show(session);
    importButton()->click();
    // Destroyed straight after the click, with no wait in between, so the import is still under
    // way. The model belongs to the fixture and lives on to report the outcome.
    sheet.reset();

    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return model().errorMessage() == cancelledMessage; }));
    ASSERT_TRUE(waitForIdle(model()));
    // Refreshed once the model is idle, so the empty list reflects the library after the undo and
    // not a list loaded earlier.
    StudioTestFixture::run(model().refreshLibrary());
    EXPECT_TRUE(model().ideas().isEmpty());
    for (const ArchiveIntakeCandidate& candidate : session.candidates) EXPECT_TRUE(QFile::exists(candidate.stagedPath));
}

// "Cancel" and Escape discard the staging, every control disabled meanwhile, and close only then.
TEST_F(ArchiveIntakeReviewSheetTest, CancelAndEscapeDiscardTheStagingThenClose)
{
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "Cancel");
        const ArchiveIntakeSession session = stage({chosen(QStringLiteral("a.txt"), byEscape ? "escape" : "cancel")});
        ASSERT_TRUE(QDir(session.stagingDirectoryPath).exists());
        ArchiveIntakeReviewSheet& review = show(session);
        // Watches from before the cancel, so the count below shows that the dialog finished
        // exactly once. The spy dies at the end of the round, before the next show() replaces the
        // sheet.
        QSignalSpy finished(&review, &QDialog::finished);

        if (byEscape) {
            QTest::keyClick(&review, Qt::Key_Escape);
        } else {
            control<QPushButton>(sheet.get(), "archive-intake-cancel")->click();
        }

        // These checks come before any wait, so the controls must be locked as soon as the cancel
        // is taken, not when the discard ends.
        EXPECT_FALSE(importButton()->isEnabled());
        EXPECT_FALSE(control<QPushButton>(sheet.get(), "archive-intake-cancel")->isEnabled());
        EXPECT_FALSE(toggles()[0]->isEnabled());
        EXPECT_FALSE(control<QCheckBox>(sheet.get(), "archive-intake-group")->isEnabled());
        ASSERT_TRUE(waitClosed());
        EXPECT_EQ(finished.size(), 1);
        EXPECT_EQ(review.result(), QDialog::Rejected);
        EXPECT_FALSE(QDir(session.stagingDirectoryPath).exists());
        EXPECT_FALSE(completed);
    }
}

TEST_F(ArchiveIntakeReviewSheetTest, ALongQueueIsWalkedByKeyboardInViewAndTickedWithSpace)
{
    QStringList paths;
    // Numbers are padded to two digits, so index 3 gives "verse 03.txt". The take number makes
    // each file's bytes differ.
    for (int index = 1; index <= 14; ++index)
        paths.append(chosen(QStringLiteral("verse %1.txt").arg(index, 2, 10, QChar(u'0')),
                            QStringLiteral("a verse about the tide, take %1").arg(index).toUtf8()));
    ArchiveIntakeReviewSheet& review = show(stage(paths));
    review.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&review));
    const QList<QCheckBox*> boxes = toggles();
    ASSERT_EQ(boxes.size(), 14);

    // Every row's tick is a named stop, scrolled into view with its focus shown; the queue itself is none.
    const QList<QWidget*> inside = expectWalkThroughArea(boxes.first(),
                                                         control<QScrollArea>(sheet.get(), "archive-intake-list"));
    // One stop per row. An additional stop in the area, such as the scroll area itself, would
    // raise the count.
    EXPECT_EQ(inside.size(), 14);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(boxes.first())->role(), QAccessible::CheckBox);

    // After the last row: grouping, then Cancel and Import as the footer reads.
    boxes.last()->setFocus(Qt::TabFocusReason);
    QStringList after;
    // The title field is hidden while grouping is off, so Tab goes from the grouping straight to
    // Cancel. Here each name is recorded after the key press, which leaves the last row itself
    // out.
    for (int step = 0; step < 3; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        after.append(QApplication::focusWidget()->objectName());
    }
    EXPECT_EQ(after,
              (QStringList{QStringLiteral("archive-intake-group"), QStringLiteral("archive-intake-cancel"),
                           QStringLiteral("archive-intake-import")}));

    // Space unticks a row and ticks the grouping, whose title is the next stop.
    QTest::keyClick(boxes.first(), Qt::Key_Space);
    // Fourteen rows less the one just unticked; the sheet's own static formatter supplies the
    // expected wording.
    EXPECT_EQ(countText(), ArchiveIntakeReviewSheet::countText(13));
    auto* group = control<QCheckBox>(sheet.get(), "archive-intake-group");
    group->setFocus(Qt::TabFocusReason);
    QTest::keyClick(group, Qt::Key_Space);
    QTest::keyClick(group, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), u"archive-intake-group-title");
    saveScreenshot(sheet.get(), QStringLiteral("keyboard"));

    // Esc discards the staging and closes, as Cancel does.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitClosed());
    EXPECT_FALSE(completed);
    EXPECT_EQ(review.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace zoduze::testing

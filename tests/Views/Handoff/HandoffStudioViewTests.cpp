/*
 * Drives the handoff page with simulated clicks and key presses, then checks the files it writes,
 * the status it shows, and how it reads by keyboard, accessible name and contrast. Most tests open
 * a song, add takes and versions through the model and then show the page, in that order, because
 * the page picks its default takes and version when it is built. Scripted panels stand in for file
 * dialogs and questions, so their answers are set before the press that needs them. Exports run
 * asynchronously: a test waits for the model to go idle before reading status or disk.
 */
#include "DesignSystem/StudioAppearance.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "Exports/StudioExportService.h"
#include "Views/Handoff/HandoffStudioView.h"
#include "Views/Workspace/SongWindowRoot.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "common/AudioFixtures.h"
#include "common/DarkAppearance.h"
#include "common/PageChecks.h"
#include "common/Screenshot.h"
#include "common/ScriptedFilePanel.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace zoduze::testing {
namespace {

// The accent, capitals, space and exclamation mark are deliberate: file names built from this
// title must come out as "cafe-noir", which the export tests below compare against literally.
const QString title = QStringLiteral("Café Noir!");

// Every file below `folder` whose name ends in `suffix`.
int filesEndingIn(const QString& folder, const QString& suffix)
{
    // The suffix is compared case-sensitively against the full path, and a folder that holds no
    // matching file, or does not exist, gives 0.
    int count = 0;
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        if (files.next().endsWith(suffix)) ++count;
    return count;
}

// Comparing takes as a set of ids makes the order of the list irrelevant, which lets tests state a
// selection without knowing how the page or the model sorts it.
QSet<QUuid> takeIDs(const QList<SongTake>& takes)
{
    QSet<QUuid> ids;
    for (const SongTake& take : takes) ids.insert(take.id);
    return ids;
}

// `over` laid on `under` at its own opacity.
QColor composed(const QColor& over, const QColor& under)
{
    // Each channel is over * alpha + under * (1 - alpha). With alpha 0.08, a channel of 1.0 over
    // 0.1 gives 0.08 + 0.092 = 0.172. The result is opaque, because fromRgbF defaults its alpha to
    // 1, so it can go straight into a contrast calculation.
    const double alpha = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * alpha + under.redF() * (1 - alpha)),
                            float(over.greenF() * alpha + under.greenF() * (1 - alpha)),
                            float(over.blueF() * alpha + under.blueF() * (1 - alpha)));
}

// Holds one song's model, the page that shows it and the scripted panels, with helpers to add
// data, find controls by object name and wait for exports. The model must be set before takes or
// versions are added or the page is shown, and the page must exist before a control is looked up
// through these helpers.
class HandoffStudioViewTest : public testing::DarkAppearanceTest {
protected:
    SongWorkspaceModel& openSong()
    {
        const SongRecord song = fixture.addSong(title);
        workspace = fixture.workspaceModel(song.id);
        // The song arrives asynchronously, so callers would otherwise add takes to a model that
        // has no song yet.
        EXPECT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
        return *workspace;
    }

    // A take imported from a new WAV, with `intent` when given.
    SongTake addTake(const QString& name, std::optional<TakeIntent> intent = std::nullopt)
    {
        const QString path = fixture.home.filePath(name + QStringLiteral(".wav"));
        writeAudioFile(path, wav16, 44100, 1, 4410, sine(440, 44100));
        // The import is not asked for the new take's id. The ids present beforehand are
        // remembered, and the first take not among them is the new one, so this also works when
        // the song already has takes.
        const QSet<QUuid> before = takeIDs(workspace->takes());
        EXPECT_TRUE(fixture.run(workspace->importAudio(path, TakeSource::imported)));
        for (SongTake take : workspace->takes()) {
            if (before.contains(take.id)) continue;
            // The intent is set in a second step, after the import, by saving a changed copy. The
            // returned take is that copy, so its id and intent match what was handed to the model.
            if (intent) {
                take.intent = intent;
                fixture.run(workspace->saveTake(take));
            }
            return take;
        }
        // ASSERT macros need a function that returns void, so a helper with a result records the
        // failure and hands back an empty value instead. The test goes on, but is already marked
        // failed.
        ADD_FAILURE() << "no take was imported";
        return {};
    }

    // Finds the created version by its name, so each name may be used once per song; with a
    // duplicate the first match in the list would be returned. A failed creation shows up as a
    // missing name.
    SongVersion addVersion(const QString& name, const QList<QUuid>& takes)
    {
        fixture.run(workspace->createVersion(name, std::nullopt, takes));
        for (const SongVersion& version : workspace->versions())
            if (version.name == name) return version;
        ADD_FAILURE() << "no version was created";
        return {};
    }

    // The page keeps to the defaults it chose from the takes and versions present now, so tests
    // add these first, unless the late arrival is what they check.
    HandoffStudioView* showPage()
    {
        // The page is built on a reference to the model, which therefore has to outlive it.
        page = std::make_unique<HandoffStudioView>(*workspace);
        page->resize(1100, 1500);
        page->show();
        return page.get();
    }

    // Looks a control up by object name inside the current page. Without a type argument it serves
    // for checks that apply to plain widgets, such as visibility.
    template <typename T = QWidget>
    T* at(const QString& name)
    {
        return control<T>(page.get(), name);
    }

    // The preset is the last part of the object name: "archive" finds "handoff-intent-archive".
    // The tests use archive, producerPack, localReviewPack and sessionLyricSheet.
    QAbstractButton* intent(const char* preset)
    {
        return at<QAbstractButton>(QStringLiteral("handoff-intent-") + preset);
    }
    // The raw value of the format completes the name, so plainText is found as
    // "handoff-export-plainText".
    QAbstractButton* card(StudioExportFormat format)
    {
        return at<QAbstractButton>(QStringLiteral("handoff-export-") + rawValue(format));
    }
    // Built from the take's id rather than its label, so takes that share a label still have
    // distinct boxes.
    QCheckBox* takeBox(const SongTake& take)
    {
        return at<QCheckBox>(QStringLiteral("handoff-take-") + Text::uuidText(take.id));
    }

    // A page that has not reported any export yet gives an empty string, so comparisons need no
    // check for a missing status.
    QString statusText() { return page->exportStatus() ? page->exportStatus()->text : QString(); }

    // Presses `button`, waits for the export it starts and checks the status it then shows.
    void pressAndAwait(QAbstractButton* button, const QString& expected)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        // A timeout here leaves this helper and not the calling test, which carries on with its
        // next statement and has the failure recorded.
        ASSERT_TRUE(waitForIdle(*workspace, 30000));
        EXPECT_EQ(statusText(), expected) << "error: " << workspace->errorMessage().value_or(QString()).toStdString();
    }

    // The one folder an export made inside `folder`.
    static QString onlyFolderIn(const QString& folder)
    {
        const QStringList entries = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        EXPECT_EQ(entries.size(), 1) << entries.join(u' ').toStdString();
        // QList::value returns an empty string for an empty list, so a failed export ends in a
        // failed comparison and not in an out-of-range access.
        return entries.value(0);
    }

    // Members are destroyed in reverse order of declaration: the page goes first, then this
    // class's hold on the model it refers to, then the destination folder and panels, and the
    // fixture last. Keep the page declared after the model.
    StudioTestFixture fixture;
    // Answers and records the open panels, save panels and confirmation questions, so that tests
    // run without a person and can inspect what was asked.
    ScriptedFilePanel panels;
    QTemporaryDir destination;
    std::shared_ptr<SongWorkspaceModel> workspace;
    std::unique_ptr<HandoffStudioView> page;
};

// Covers the three starting selections: keepers when there are some, otherwise all takes,
// otherwise nothing. The loop leaves the page of its last row in place, and the checks after it
// rely on that song having neither takes nor versions.
TEST_F(HandoffStudioViewTest, PreselectsKeepersOrElseEveryTakeAndTheFirstVersion)
{
    struct Row {
        const char* name;
        int keepers;
        int others;
    };
    const Row rows[] = {{"two keepers of five", 2, 3}, {"no keeper", 0, 3}, {"no takes", 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The old page refers to the model that openSong is about to replace, so it has to go
        // first.
        page.reset();
        openSong();
        QSet<QUuid> expected;
        for (int index = 0; index < row.keepers; ++index)
            expected.insert(addTake(QStringLiteral("Keeper %1").arg(index), TakeIntent::keeper).id);
        QSet<QUuid> others;
        for (int index = 0; index < row.others; ++index)
            others.insert(addTake(QStringLiteral("Other %1").arg(index), TakeIntent::alternate).id);
        // Without a keeper the whole list is expected. For "no keeper" that is all three
        // alternates; for "no takes" both sets are empty and the page shows its no-takes notice.
        if (row.keepers == 0) expected = others;

        showPage();
        EXPECT_EQ(page->selectedTakeIDs(), expected);
        for (const SongTake& take : workspace->takes())
            EXPECT_EQ(takeBox(take)->isChecked(), expected.contains(take.id)) << take.label.toStdString();
        EXPECT_EQ(at(QStringLiteral("handoff-no-takes"))->isVisible(), row.others + row.keepers == 0);
        EXPECT_EQ(at(QStringLiteral("handoff-keeper-note"))->isVisible(), row.keepers > 0);
        if (row.keepers == 2) saveScreenshot(page.get(), QStringLiteral("keepers-without-versions"));
    }

    // No versions: the review card is refused with its reason, the producer picker offers the working draft.
    EXPECT_FALSE(intent("localReviewPack")->isEnabled());
    EXPECT_EQ(intent("localReviewPack")->toolTip(), u"Create a named version before preparing a local review pack.");
    EXPECT_TRUE(at(QStringLiteral("handoff-no-versions"))->isVisible());
    auto* producer = at<QComboBox>(QStringLiteral("handoff-producer-version"));
    ASSERT_EQ(producer->count(), 1);
    // The single entry stands for the unsaved state of the song and carries its current revision
    // number, since no named version exists to offer.
    EXPECT_EQ(producer->currentText(), QStringLiteral("Working Draft r%1").arg(workspace->song()->revision));
    QTest::mouseClick(at<QAbstractButton>(QStringLiteral("handoff-go-to-versions")), Qt::LeftButton);
    EXPECT_EQ(workspace->mode(), WorkspaceMode::versions);
}

// Runs the page inside the workspace view, where switching modes discards the choices made on it.
// Each choice is first moved away from its default, so that finding the default afterwards proves
// a fresh start.
TEST_F(HandoffStudioViewTest, LeavingTheModeAndComingBackStartsFromTheKeepersAgain)
{
    openSong();
    const SongTake keeper = addTake(QStringLiteral("Keeper"), TakeIntent::keeper);
    const SongTake other = addTake(QStringLiteral("Other"));
    const SongVersion version = addVersion(QStringLiteral("Demo for Ana"), {keeper.id});
    SongWorkspaceView workspaceView(*workspace, false, false, false);
    workspaceView.resize(1100, 1500);
    workspaceView.show();
    // Asked anew each time, because the mode view may be a different object after a switch and a
    // kept pointer could dangle.
    const auto shownPage = [&] { return qobject_cast<HandoffStudioView*>(workspaceView.modeView()); };

    ASSERT_TRUE(workspaceView.selectWorkspace(QStringLiteral("handoff")));
    ASSERT_NE(shownPage(), nullptr);
    EXPECT_EQ(shownPage()->producerPackVersionID(), version.id);
    EXPECT_EQ(shownPage()->localReviewVersionID(), version.id);
    // Unticks the preselected keeper and ticks the other take, which swaps the selection from
    // {keeper} to {other}.
    control<QCheckBox>(shownPage(), QStringLiteral("handoff-take-") + Text::uuidText(keeper.id))->click();
    control<QCheckBox>(shownPage(), QStringLiteral("handoff-take-") + Text::uuidText(other.id))->click();
    EXPECT_EQ(shownPage()->selectedTakeIDs(), QSet<QUuid>{other.id});
    control<QAbstractButton>(shownPage(), QStringLiteral("handoff-include-originals"))->click();
    auto* producer = control<QComboBox>(shownPage(), QStringLiteral("handoff-producer-version"));
    producer->setCurrentIndex(0);
    // Qt emits activated when a user picks a row, not when code calls setCurrentIndex, so the
    // signal is sent by hand to make the page react. Row 0 is the working draft, hence the absent
    // version id.
    emit producer->activated(0);
    EXPECT_FALSE(shownPage()->producerPackVersionID());

    ASSERT_TRUE(workspaceView.selectWorkspace(QStringLiteral("write")));
    ASSERT_TRUE(workspaceView.selectWorkspace(QStringLiteral("handoff")));
    EXPECT_EQ(shownPage()->selectedTakeIDs(), QSet<QUuid>{keeper.id});
    EXPECT_TRUE(shownPage()->includeOriginalTakes());
    EXPECT_EQ(shownPage()->producerPackVersionID(), version.id);
    EXPECT_EQ(control<QComboBox>(shownPage(), QStringLiteral("handoff-producer-version"))->currentText(),
              QStringLiteral("Demo for Ana \u00B7 r%1").arg(version.sourceRevision));
    EXPECT_TRUE(waitForIdle(*workspace));
}

// The counterpart of the default choice: a version that exists when the page is built is
// preselected, but one that arrives later only becomes available. The card is enabled, yet
// pressing it without a choice must warn instead of exporting.
TEST_F(HandoffStudioViewTest, AVersionMadeWhileThePageShowsIsNotPickedForTheWriter)
{
    openSong();
    const SongTake take = addTake(QStringLiteral("Verse"));
    showPage();
    addVersion(QStringLiteral("Late"), {take.id});

    EXPECT_TRUE(intent("localReviewPack")->isEnabled());
    auto* review = at<QComboBox>(QStringLiteral("handoff-review-version"));
    EXPECT_TRUE(review->isVisible());
    // Index -1 means that no row is chosen. The producer picker has no such state here: it stays
    // on row 0, the working draft.
    EXPECT_EQ(review->currentIndex(), -1);
    EXPECT_FALSE(at(QStringLiteral("handoff-review-count"))->isVisible());
    EXPECT_FALSE(page->localReviewVersionID());
    EXPECT_FALSE(page->producerPackVersionID());
    EXPECT_EQ(at<QComboBox>(QStringLiteral("handoff-producer-version"))->currentIndex(), 0);

    // An answer is ready, so if the page did open a panel the export could proceed and the count
    // below would show it.
    panels.choose({destination.path()});
    QTest::mouseClick(intent("localReviewPack"), Qt::LeftButton);
    EXPECT_EQ(panels.panelCount(), 0) << "no panel opens without a version";
    ASSERT_TRUE(page->exportStatus());
    EXPECT_EQ(page->exportStatus()->text, u"Create a named version before preparing a local review pack.");
    EXPECT_TRUE(page->exportStatus()->warning);
    saveScreenshot(page.get(), QStringLiteral("missing-version-warning"));

    // As with any choice made from code, the signal has to follow the index change before the page
    // takes notice; the count line then describes the one take in the version.
    review->setCurrentIndex(0);
    emit review->activated(0);
    EXPECT_EQ(at<QLabel>(QStringLiteral("handoff-review-count"))->text(),
              u"The browser pack will include 1 original Take selected when this version was created.");
}

// Presses each kind of control with the originals switch and the comments box in different
// positions, and reads the written files back to see which settings that control obeys. The
// version holds takes one and scratch while the selection holds both keepers, so the packs and the
// archive draw on different sets.
TEST_F(HandoffStudioViewTest, EachControlHandsOnItsTakesOriginalsAndComments)
{
    openSong();
    const SongTake first = addTake(QStringLiteral("Keeper one"), TakeIntent::keeper);
    const SongTake second = addTake(QStringLiteral("Keeper two"), TakeIntent::keeper);
    const SongTake scratch = addTake(QStringLiteral("Scratch"), TakeIntent::reference);
    addVersion(QStringLiteral("Mix A"), {first.id, scratch.id});
    showPage();
    const QSet<QUuid> keepers{first.id, second.id};
    ASSERT_EQ(page->selectedTakeIDs(), keepers);

    // What a written export must contain: the take ids in the package, the number of WAV files,
    // and whether private comments are in it. Package exports are checked on all three, packs on
    // WAV files, and the metadata card on comments.
    struct Outcome {
        QSet<QUuid> takes;
        int originals;
        bool comments;
    };
    struct Row {
        const char* control;
        bool include;
        bool comments;
        Outcome expected;
    };
    // The archive ignores both settings and keeps 2 originals without comments. The producer pack
    // follows the originals switch, 2 or 0, and the review pack has 2 either way. The package card
    // follows both: with originals off it still lists both keepers but holds 0 WAV files. The
    // metadata card follows the comments box.
    const Row rows[] = {
        {"archive", true, false, {keepers, 2, false}}, {"archive", false, true, {keepers, 2, false}},
        {"producer", true, true, {{}, 2, false}},      {"producer", false, false, {{}, 0, false}},
        {"review", false, true, {{}, 2, false}},       {"review", true, false, {{}, 2, false}},
        {"card", true, false, {keepers, 2, false}},    {"card", false, true, {keepers, 0, true}},
        {"metadata card", false, true, {{}, 0, true}}, {"metadata card", true, false, {{}, 0, false}},
    };
    auto* include = at<QAbstractButton>(QStringLiteral("handoff-include-originals"));
    // Read out of its panel, the switch says what it includes.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(include)->text(QAccessible::Name), u"Include original takes");
    auto* comments = at<QCheckBox>(QStringLiteral("handoff-private-feedback"));
    int run = 0;
    for (const Row& row : rows) {
        const std::string control = row.control;
        SCOPED_TRACE(control + (row.include ? ", include" : ", no originals") + (row.comments ? ", comments" : ""));
        // The switches keep their state from row to row, so they are clicked only where the row
        // differs; an unconditional click would flip a setting that is already right.
        if (include->isChecked() != row.include) include->click();
        if (comments->isChecked() != row.comments) comments->click();
        EXPECT_EQ(takeBox(first)->isEnabled(), row.include);
        EXPECT_TRUE(takeBox(first)->isChecked()) << "a disabled box keeps its mark";
        // A new numbered folder per row keeps earlier output out of the counts and means that no
        // export finds something to replace. The number also appears in the status, so the first
        // archive row expects "in 1".
        const QString folder = destination.filePath(QString::number(++run));
        ASSERT_TRUE(QDir().mkpath(folder));
        panels.choose({folder});

        QString written;
        if (control == "archive") {
            pressAndAwait(intent("archive"), QStringLiteral("Created Archive record in ") + QString::number(run));
            written = QDir(folder).filePath(QStringLiteral("cafe-noir.zoduzesong"));
        } else if (control == "producer" || control == "review") {
            const bool producer = control == "producer";
            QTest::mouseClick(intent(producer ? "producerPack" : "localReviewPack"), Qt::LeftButton);
            ASSERT_TRUE(waitForIdle(*workspace, 30000));
            // The pack's folder name is read from disk instead of being predicted, and then serves
            // as the expected end of the status line.
            const QString pack = onlyFolderIn(folder);
            EXPECT_TRUE(pack.contains(u"Mix A")) << "the pack is locked to the first version";
            EXPECT_EQ(statusText(),
                      (producer ? QStringLiteral("Created Producer pack in ")
                                : QStringLiteral("Created local review pack in "))
                          + pack);
            written = QDir(folder).filePath(pack);
        } else {
            const bool metadata = control == "metadata card";
            const StudioExportFormat format = metadata ? StudioExportFormat::metadataJSON
                                                       : StudioExportFormat::zoduzeSong;
            written = QDir(folder).filePath(metadata ? QStringLiteral("metadata.json")
                                                     : QStringLiteral("cafe-noir.zoduzesong"));
            panels.saveTo(written);
            pressAndAwait(card(format), QStringLiteral("Exported ") + QFileInfo(written).fileName());
            if (metadata) {
                // The metadata export is a single file, so it is searched for the feedback key,
                // and the folder checks after this branch are skipped.
                EXPECT_EQ(contents(written).contains("\"feedback\""), row.expected.comments);
                continue;
            }
        }
        // A package is a folder despite its file-like name, and that is why WAV files can be
        // counted inside it.
        ASSERT_TRUE(QFileInfo(written).isDir()) << written.toStdString();
        EXPECT_EQ(filesEndingIn(written, QStringLiteral(".wav")), row.expected.originals);
        if (control == "archive" || control == "card") {
            EXPECT_EQ(takeIDs(StudioExportService::readZoduzeSongPackage(written).takes), row.expected.takes);
            EXPECT_EQ(QFileInfo::exists(QDir(written).filePath(QStringLiteral("metadata/feedback.json"))),
                      row.expected.comments);
        }
    }
    // The lyric sheet is the PDF in the chosen folder.
    const QString folder = destination.filePath(QStringLiteral("sheet"));
    ASSERT_TRUE(QDir().mkpath(folder));
    panels.choose({folder});
    pressAndAwait(intent("sessionLyricSheet"), QStringLiteral("Created Session lyric sheet in sheet"));
    EXPECT_TRUE(QFileInfo(QDir(folder).filePath(QStringLiteral("cafe-noir.pdf"))).isFile());
    // The reference points into the list of recorded requests, so it must be used before another
    // panel is opened.
    const OpenPanelRequest& request = panels.openRequests.constLast();
    EXPECT_EQ(request.title, u"Choose a folder for Session lyric sheet");
    EXPECT_EQ(request.acceptLabel, u"Export Here");
    EXPECT_EQ(request.kind, OpenPanelRequest::Kind::directories);
    EXPECT_FALSE(request.allowsMultiple);
    saveScreenshot(page.get(), QStringLiteral("versions-and-takes"));
    EXPECT_TRUE(waitForIdle(*workspace));
}

// Accepts the proposed name for each format in turn, which ties together the card's accessible
// name, the panel's title, name and suffix, the status line and the file on disk.
TEST_F(HandoffStudioViewTest, EveryCardWritesItsFormatUnderTheNameThePanelProposes)
{
    openSong();
    addTake(QStringLiteral("Verse"));
    showPage();
    const QList<StudioExportFormat> formats = SongWorkspaceModel::allExportFormats();
    ASSERT_EQ(formats.size(), 9);
    for (const StudioExportFormat format : formats) {
        const QString name = SongWorkspaceModel::exportFormatName(format);
        SCOPED_TRACE(name.toStdString());
        auto* exportCard = card(format);
        EXPECT_EQ(exportCard->accessibleName(), QStringLiteral("Export ") + name);
        // Folders are named after the format's raw value. The replacement check at the end depends
        // on this to find the package again under "zoduzeSong".
        const QString folder = destination.filePath(rawValue(format));
        ASSERT_TRUE(QDir().mkpath(folder));
        // The folder is captured by value because the panels object keeps this function after the
        // loop's local variable is gone.
        panels.answerSave = [folder](const SavePanelRequest& request) {
            return std::optional<QString>(QDir(folder).filePath(request.proposedName));
        };
        const QString expected = SongWorkspaceModel::suggestedExportFileName(title, format);
        pressAndAwait(exportCard, QStringLiteral("Exported ") + expected);
        const SavePanelRequest& request = panels.saveRequests.constLast();
        EXPECT_EQ(request.title, QStringLiteral("Export ") + name);
        EXPECT_EQ(request.proposedName, expected);
        EXPECT_EQ(request.defaultSuffix, SongWorkspaceModel::exportFileExtension(format));
        EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(expected)));
    }
    EXPECT_EQ(SongWorkspaceModel::suggestedExportFileName(title, StudioExportFormat::pdf), u"cafe-noir.pdf");
    EXPECT_EQ(SongWorkspaceModel::suggestedExportFileName(title, StudioExportFormat::chordPro), u"cafe-noir.cho");

    // A package already there is replaced only when the writer says so.
    const QString package = destination.filePath(QStringLiteral("zoduzeSong/cafe-noir.zoduzesong"));
    panels.saveTo(package);
    // Questions add up over the test, so the check is for exactly one more than before this press.
    const int before = int(panels.questions.size());
    QTest::mouseClick(card(StudioExportFormat::zoduzeSong), Qt::LeftButton);
    ASSERT_EQ(panels.questions.size(), before + 1);
    EXPECT_EQ(panels.questions.constLast(), u"Replace \u201Ccafe-noir.zoduzesong\u201D?");
    EXPECT_TRUE(waitForIdle(*workspace));
}

// Needs a real song window, since the window presents the alert. The fixture's own page stays
// empty here, so controls are looked up from the page inside the window and not through the
// helpers.
TEST_F(HandoffStudioViewTest, AFailedCardShowsTheAlertAndKeepsTheLastStatus)
{
    const SongRecord song = fixture.addSong(title);
    SongWindowRoot* window = fixture.openSong(song.id);
    workspace = window->model();
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
    workspace->setMode(WorkspaceMode::handoff);
    auto* shown = control<HandoffStudioView>(window, QStringLiteral("handoff-studio"));

    // A successful export comes first, so that there is a status for the failure to leave
    // untouched.
    panels.saveTo(destination.filePath(QStringLiteral("cafe-noir.txt")));
    QTest::mouseClick(control<QAbstractButton>(shown, QStringLiteral("handoff-export-plainText")), Qt::LeftButton);
    ASSERT_TRUE(waitForIdle(*workspace, 30000));
    ASSERT_TRUE(shown->exportStatus());
    EXPECT_EQ(shown->exportStatus()->text, u"Exported cafe-noir.txt");

    // The folder the writer chose is a plain file by the time the export runs.
    const QString gone = destination.filePath(QStringLiteral("gone"));
    // With a plain file where the folder should be, no file can be created below it, which makes
    // the write fail in the same way on any machine.
    fixture.placeFile(gone, "not a folder");
    panels.saveTo(gone + QStringLiteral("/cafe-noir.md"));
    QTest::mouseClick(control<QAbstractButton>(shown, QStringLiteral("handoff-export-markdown")), Qt::LeftButton);
    // The alert is what ends the wait, and its text must equal the model's non-empty error
    // message.
    ASSERT_TRUE(fixture.waitFor([&] { return presented<QMessageBox>(window) != nullptr; }));
    EXPECT_EQ(presented<QMessageBox>(window)->text(), workspace->errorMessage().value_or(QString()));
    EXPECT_FALSE(workspace->errorMessage().value_or(QString()).isEmpty());
    EXPECT_EQ(shown->exportStatus()->text, u"Exported cafe-noir.txt");
    saveScreenshot(window, QStringLiteral("export-failed"));
    QTest::mouseClick(control<QPushButton>(presented(window), QStringLiteral("error-alert-ok")), Qt::LeftButton);
    EXPECT_TRUE(waitForIdle(*workspace));
}

// A version still refers to a take after that take has left the song. The pack must then be
// written without error, and the page has to announce beforehand that it will hold no audio.
TEST_F(HandoffStudioViewTest, AReviewPackOfAVersionWhoseTakeWasRemovedIsWrittenWithoutAudio)
{
    openSong();
    const SongTake take = addTake(QStringLiteral("Only take"));
    addVersion(QStringLiteral("Rough"), {take.id});
    fixture.run(workspace->removeTake(take));
    ASSERT_TRUE(workspace->takes().isEmpty());
    showPage();
    EXPECT_EQ(at<QLabel>(QStringLiteral("handoff-review-count"))->text(),
              u"This version has no selected audio. The browser pack will contain the manuscript and feedback form "
              u"only.");

    panels.choose({destination.path()});
    QTest::mouseClick(intent("localReviewPack"), Qt::LeftButton);
    ASSERT_TRUE(waitForIdle(*workspace, 30000));
    // The message after the stream operator is evaluated only when the check fails, so the
    // optional is not dereferenced while it is empty.
    EXPECT_FALSE(workspace->errorMessage()) << workspace->errorMessage()->toStdString();
    const QString pack = onlyFolderIn(destination.path());
    EXPECT_EQ(statusText(), QStringLiteral("Created local review pack in ") + pack);
    EXPECT_TRUE(pack.endsWith(u" - Rough - Review"));
    EXPECT_EQ(filesEndingIn(destination.filePath(pack), QStringLiteral(".wav")), 0);
}

// Exporting a pack of the same version into the same folder again says which pack it would replace, and leaves
// it as it was when the writer says no.
TEST_F(HandoffStudioViewTest, ExportingAPackAgainAsksBeforeItReplacesTheEarlierOne)
{
    openSong();
    const SongTake take = addTake(QStringLiteral("Only take"));
    addVersion(QStringLiteral("Rough"), {take.id});
    showPage();
    panels.choose({destination.path()});
    QTest::mouseClick(intent("localReviewPack"), Qt::LeftButton);
    ASSERT_TRUE(waitForIdle(*workspace, 30000));
    const QString pack = onlyFolderIn(destination.path());
    ASSERT_FALSE(pack.isEmpty());
    EXPECT_TRUE(panels.questions.isEmpty());
    const QString manifestPath = destination.filePath(pack + QStringLiteral("/00-manifest.json"));
    // QFile::copy refuses to overwrite, so a leftover mark is removed first. The mark is an extra
    // file inside the pack that an export does not write: while it exists the old folder is still
    // there, and once it is gone the folder was replaced.
    QFile::remove(manifestPath + QStringLiteral(".mark"));
    ASSERT_TRUE(QFile::copy(manifestPath, manifestPath + QStringLiteral(".mark")));
    const QString question =
        QStringLiteral("“%1” in this folder is an earlier export of this song and version. Replace it?").arg(pack);

    // Refusing must leave the mark in place and add one question. Accepting afterwards adds the
    // same question again, removes the mark and ends with one folder under the same name.
    panels.confirms = false;
    QTest::mouseClick(intent("localReviewPack"), Qt::LeftButton);
    ASSERT_TRUE(waitForIdle(*workspace, 30000));
    EXPECT_EQ(panels.questions, QStringList{question});
    EXPECT_TRUE(QFileInfo::exists(manifestPath + QStringLiteral(".mark"))) << "the earlier pack was replaced";

    panels.confirms = true;
    QTest::mouseClick(intent("localReviewPack"), Qt::LeftButton);
    ASSERT_TRUE(waitForIdle(*workspace, 30000));
    EXPECT_EQ(panels.questions, (QStringList{question, question}));
    EXPECT_EQ(onlyFolderIn(destination.path()), pack);
    EXPECT_FALSE(QFileInfo::exists(manifestPath + QStringLiteral(".mark")));
    EXPECT_EQ(statusText(), QStringLiteral("Created local review pack in ") + pack);
}

// First collects the controls that ought to be reachable, then walks with Tab and compares. The
// version is there so that the review picker is shown and can be counted.
TEST_F(HandoffStudioViewTest, EveryControlIsNamedReachedByTabAndShowsItsFocus)
{
    openSong();
    addTake(QStringLiteral("Keeper"), TakeIntent::keeper);
    addTake(QStringLiteral("Other"));
    addVersion(QStringLiteral("Mix A"), {});
    showPage();
    page->activateWindow();
    // Without an active window QApplication::focusWidget() returns null, and the key presses below
    // would have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));

    QList<QWidget*> expected;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        // Hidden widgets and those that refuse focus cannot be Tab stops, so they are left out of
        // the expected list.
        if (!widget->isVisible() || widget->focusPolicy() == Qt::NoFocus) continue;
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget)) {
            expected.append(widget);
            EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
        }
    }
    // Four intents, nine cards, two pickers, the switch, two takes and the comments box.
    EXPECT_EQ(expected.size(), 4 + 9 + 2 + 1 + 2 + 1);

    intent("sessionLyricSheet")->setFocus();
    QSet<QWidget*> reached;
    // The walk ends when focus returns to a widget already seen, which is one full round. With 19
    // expected controls, the limit of 38 steps stops a chain that does not close.
    for (int step = 0; step < expected.size() * 2 && !reached.contains(QApplication::focusWidget()); ++step) {
        QWidget* focused = QApplication::focusWidget();
        reached.insert(focused);
        EXPECT_TRUE(showsFocus(focused)) << focused->objectName().toStdString();
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    for (QWidget* widget : expected) EXPECT_TRUE(reached.contains(widget)) << widget->objectName().toStdString();

    // In a short window each stop is scrolled into view as the walk reaches it.
    page->resize(900, 420);
    // Lets the resize and its layout take effect before positions are judged. The walk may include
    // further stops, hence the comparison with at least the expected number.
    QCoreApplication::processEvents();
    EXPECT_GE(expectWalkThroughArea(intent("sessionLyricSheet"), page.get()).size(), expected.size());
}

// Goes from a take's box to an export card without the mouse, in a window shorter than the one
// showPage makes.
TEST_F(HandoffStudioViewTest, AnExportIsReachedAndWrittenByKeyboardAlone)
{
    openSong();
    const SongTake keeper = addTake(QStringLiteral("Keeper"), TakeIntent::keeper);
    const SongTake other = addTake(QStringLiteral("Other"));
    showPage();
    page->resize(900, 520);
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    // Presses Tab until the target has focus, at most 60 times, and reports whether it got there,
    // so an unreachable control fails the test instead of hanging it.
    const auto tabTo = [](QWidget* target) {
        for (int press = 0; press < 60 && QApplication::focusWidget() != target; ++press)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget() == target;
    };

    // Space ticks the other take too; Tab then goes on to the plain text card, and Space exports it.
    intent("sessionLyricSheet")->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tabTo(takeBox(other)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // The keeper was already ticked by default, so adding the other gives both.
    EXPECT_EQ(page->selectedTakeIDs(), (QSet<QUuid>{keeper.id, other.id}));
    ASSERT_TRUE(tabTo(card(StudioExportFormat::plainText)));
    panels.saveTo(destination.filePath(QStringLiteral("cafe-noir.txt")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(waitForIdle(*workspace, 30000));
    EXPECT_EQ(statusText(), u"Exported cafe-noir.txt");
    EXPECT_TRUE(QFileInfo::exists(destination.filePath(QStringLiteral("cafe-noir.txt"))));
    saveScreenshot(page.get(), QStringLiteral("exported-by-keyboard"));
}

// Sends both keys labelled Enter, the main one to an export card and the keypad one to an intent,
// since Qt reports them as different key codes and handling one does not cover the other.
TEST_F(HandoffStudioViewTest, ReturnPressesTheFocusedCardAsSpaceDoes)
{
    openSong();
    const SongTake take = addTake(QStringLiteral("Paper Boats"), TakeIntent::keeper);
    addVersion(QStringLiteral("first draft"), {take.id});
    showPage();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));

    card(StudioExportFormat::chordPro)->setFocus(Qt::TabFocusReason);
    panels.saveTo(destination.filePath(QStringLiteral("cafe-noir.cho")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitForIdle(*workspace, 30000));
    EXPECT_EQ(statusText(), u"Exported cafe-noir.cho");
    EXPECT_TRUE(QFileInfo::exists(destination.filePath(QStringLiteral("cafe-noir.cho"))));

    const QString folder = destination.filePath(QStringLiteral("review"));
    ASSERT_TRUE(QDir().mkpath(folder));
    panels.choose({folder});
    intent("localReviewPack")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(waitForIdle(*workspace, 30000));
    EXPECT_TRUE(statusText().startsWith(u"Created local review pack in ")) << statusText().toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

// Two pickers showing the same row can be told apart only by their accessible names, so the name
// must say what the control is for while the chosen row is exposed as its value.
TEST_F(HandoffStudioViewTest, EachControlIsNamedForWhatItIsForAndNoTwoShareAName)
{
    openSong();
    const SongTake take = addTake(QStringLiteral("Paper Boats"), TakeIntent::keeper);
    // Both pickers then show the same row.
    const SongVersion version = addVersion(QStringLiteral("first draft"), {take.id});
    showPage();
    EXPECT_EQ(at<QComboBox>(QStringLiteral("handoff-review-version"))->currentText(),
              at<QComboBox>(QStringLiteral("handoff-producer-version"))->currentText());
    const auto nameOf = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    EXPECT_EQ(nameOf(at(QStringLiteral("handoff-review-version"))), u"Immutable version");
    EXPECT_EQ(nameOf(at(QStringLiteral("handoff-producer-version"))), u"Version identity");
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(at(QStringLiteral("handoff-review-version")))->text(QAccessible::Value),
        QStringLiteral("first draft \u00B7 r%1").arg(version.sourceRevision));
    EXPECT_EQ(nameOf(takeBox(take)), u"Include take Paper Boats");
    // The helper lists the names that fail to tell controls apart; an empty list means that none
    // do.
    EXPECT_EQ(namesNotTellingControlsApart(page.get()), QStringList());
}

// Checks each visible, non-empty label for two things: its colour comes from the palette, and its
// contrast with the background it sits on is at least 4.5.
TEST_F(HandoffStudioViewTest, TextTakesPaletteColoursThatReadOnTheirBackground)
{
    openSong();
    addTake(QStringLiteral("Keeper"), TakeIntent::keeper);
    showPage();
    const QList<QColor> palette{StudioPalette::manuscriptIvory(), StudioPalette::manuscriptMuted(),
                                StudioPalette::patinaBronze(), StudioPalette::signalMoss(),
                                StudioPalette::signalAmber()};
    int checked = 0;
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        // Reads the active colour group explicitly, so the result does not depend on whether the
        // window has focus.
        const QColor ink = label->palette().color(QPalette::Active, QPalette::WindowText);
        EXPECT_TRUE(palette.contains(ink)) << label->text().toStdString();
        bool onPanel = false;
        // Climbs the parents until a panel is found. A label inside a panel, at any depth, is
        // judged against the panel's brown, and the rest against the page's black.
        for (QWidget* up = label->parentWidget(); up && !onPanel; up = up->parentWidget())
            onPanel = qobject_cast<StudioPanel*>(up) != nullptr;
        const QColor backdrop = onPanel ? StudioPalette::tapeBrown() : StudioPalette::scoreBlack();
        EXPECT_GE(contrastRatio(ink, backdrop), 4.5) << label->text().toStdString();
        ++checked;
    }
    // Guards against a page that shows hardly any labels, where the loop would pass without having
    // checked much.
    EXPECT_GT(checked, 20);
    // The status line's wash under its own colour.
    for (const QColor& signal : {StudioPalette::signalMoss(), StudioPalette::signalAmber()})
        EXPECT_GE(contrastRatio(signal, composed(StudioPalette::withAlpha(signal, 0.08), StudioPalette::scoreBlack())),
                  4.5);
}

}  // namespace
}  // namespace zoduze::testing

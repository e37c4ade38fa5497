// A view keeps what the writer typed, or its sheet open, when the operation it waits on fails.
#include "DesignSystem/StudioAppearance.h"
#include "Domain/Coding/Text.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageError.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Views/Common/ViewOperation.h"
#include "Views/Credits/CreditsStudioView.h"
#include "Views/Session/ProfessionalSessionSummarySheet.h"
#include "Views/Takes/TakeAnnotationRenameSheet.h"
#include "Views/Takes/TakeCard.h"
#include "Views/Takes/TakesStudioView.h"
#include "Views/Versions/ConflictResolutionSheet.h"
#include "Views/Versions/VersionsStudioView.h"
#include "common/ModelIdle.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/TakeAudio.h"
#include "common/ViewTesting.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace zoduze::testing {
namespace {

// Whether a view can say what follows the success of an operation giving `Result`.
template <typename Result, typename OnSuccess>
concept TakesSuccessCallback = requires(QObject* view, QCoro::Task<Result> operation, OnSuccess onSuccess)
{
    // The requires expression only checks that this call would compile. Nothing here runs, so no
    // view or task is needed.
    runViewOperation(view, std::move(operation), std::move(onSuccess));
};
// A task without a result ends alike whether it did what was asked or not: a success callback on it does not
// compile, while one that reports its success takes one, and either runs without.
static_assert(!TakesSuccessCallback<void, std::function<void()>>);
// A bool task calls back without an argument, because true says nothing more than that it was
// done. An optional one, on the next line, hands the callback the value it holds.
static_assert(TakesSuccessCallback<bool, std::function<void()>>);
static_assert(TakesSuccessCallback<std::optional<QString>, std::function<void(const QString&)>>);
// Passing nullptr as the callback is how a view says that nothing follows, and it is accepted even
// for a task without a result.
static_assert(TakesSuccessCallback<void, std::nullptr_t>);

// Every operation of the application model that can fail says whether it was done, so a view may act on its
// success: a success callback on it compiles.
template <typename Operation>
constexpr bool appOperationReportsSuccess = false;
// Matches a pointer to a non-const member function of StudioAppModel that returns a QCoro::Task,
// whatever its arguments. A pointer of another shape falls back to the primary template above and
// counts as not reporting.
template <typename Result, typename... Arguments>
constexpr bool appOperationReportsSuccess<QCoro::Task<Result> (StudioAppModel::*)(Arguments...)> =
    TakesSuccessCallback<Result, std::function<void()>>;
// The list is kept by hand: an operation is covered only once it has a line here. If one of these
// is changed to return a plain QCoro::Task<void>, its line stops the build, before a view could
// take a failure for a success.
static_assert(appOperationReportsSuccess<decltype(&StudioAppModel::refreshLibrary)>);
static_assert(appOperationReportsSuccess<decltype(&StudioAppModel::refreshLibraryAtOnce)>);
static_assert(appOperationReportsSuccess<decltype(&StudioAppModel::signUp)>);
static_assert(appOperationReportsSuccess<decltype(&StudioAppModel::signIn)>);
static_assert(appOperationReportsSuccess<decltype(&StudioAppModel::signInWithGoogle)>);
static_assert(appOperationReportsSuccess<decltype(&StudioAppModel::consumeAuthCallback)>);
static_assert(appOperationReportsSuccess<decltype(&StudioAppModel::revealInFinder)>);
static_assert(appOperationReportsSuccess<decltype(&StudioAppModel::deleteProject)>);
static_assert(appOperationReportsSuccess<decltype(&StudioAppModel::setPinned)>);
static_assert(appOperationReportsSuccess<decltype(&StudioAppModel::archive)>);
static_assert(appOperationReportsSuccess<decltype(&StudioAppModel::removeUnavailableProjectFromLibrary)>);
static_assert(appOperationReportsSuccess<decltype(&StudioAppModel::deleteIdea)>);
static_assert(appOperationReportsSuccess<decltype(&StudioAppModel::archiveIdea)>);

// Gives the workspace one conflict to resolve and returns the same draft for the sheet to show.
// The song must be loaded already, since its revision and document are read without a check, and
// writes must still succeed.
ConflictDraft storedConflict(StudioTestFixture& fixture, SongWorkspaceModel& workspace)
{
    ConflictDraft draft;
    draft.id = Text::newUuid();
    draft.songID = workspace.songID();
    draft.baseRevision = workspace.song()->revision;
    // Both sides carry the same document, so the single conflict appended below is the only
    // difference there is to settle.
    draft.localDocument = workspace.song()->document;
    draft.remoteDocument = workspace.song()->document;
    draft.conflicts.append(MergeConflict{Text::newUuid(), MergeConflictKind::sameLine, std::nullopt, std::nullopt,
                                         QStringLiteral("mine"), QStringLiteral("theirs")});
    draft.createdAt = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch(), Qt::UTC);
    // The draft goes straight to the repository, past the workspace, so the workspace is loaded
    // again afterwards to take the conflict in. The sheet's check that one conflict remains counts
    // on that.
    TestAccess::repository(fixture.loadedAppModel())->saveConflict(draft).waitForFinished();
    StudioTestFixture::run(workspace.load());
    return draft;
}

// The Takes mode over one imported take that holds the marker "Breath".
std::unique_ptr<QWidget> takesWithMarker(StudioTestFixture& fixture, SongWorkspaceModel& workspace)
{
    SongTake take = importToneTake(workspace, fixture.home.filePath(QStringLiteral("Sources")),
                                   QStringLiteral("Room take.wav"), 30);
    // Replaces the whole marker list, so the take holds exactly one marker whatever the import
    // made. The checks for a single marker and for the label "Breath" rest on this.
    take.markers = {TakeMarker{Text::newUuid(), 2, QStringLiteral("Breath"), std::nullopt, std::nullopt}};
    EXPECT_TRUE(StudioTestFixture::run(workspace.saveTake(take)));
    return std::make_unique<TakesStudioView>(workspace);
}

// Runs each row of a table through the same steps: build the view while writes succeed, make
// writes fail, act as the writer would, wait until the workspace reports the failure, then check
// what is left. A new view that waits on a write is covered by adding a row.
TEST(ViewOperationFailure, TypedInputStaysAndSheetsStayOpenWhenTheSongCannotBeWritten)
{
    // The steps are separate functions because the switch to failing writes falls between make and
    // act. An ASSERT inside act or kept leaves only that function, not the test.
    struct Site {
        const char* name;
        // Made before writes fail: the view or sheet, shown.
        std::function<std::unique_ptr<QWidget>(StudioTestFixture&, SongWorkspaceModel&)> make;
        // What the writer does.
        std::function<void(QWidget*)> act;
        // What must still be there afterwards.
        std::function<void(QWidget*, SongWorkspaceModel&)> kept;
    };
    // A failed write may surface as an error message or as a failed save state, and either one
    // counts, so a row need not say which way its operation reports.
    const auto failureShown = [](SongWorkspaceModel& workspace) {
        return workspace.errorMessage().has_value() || workspace.saveState().kind == LocalSaveState::Kind::failed;
    };
    const Site sites[] = {
        {"a new contributor",
         [](StudioTestFixture&, SongWorkspaceModel& workspace) -> std::unique_ptr<QWidget> {
             return std::make_unique<CreditsStudioView>(workspace);
         },
         [](QWidget* view) {
             // The form opens already filled in with the local writer's name, so it is emptied
             // first. Otherwise the typed keys would join that name.
             auto* name = control<QLineEdit>(view, QStringLiteral("credits-name"));
             name->clear();
             QTest::keyClicks(name, QStringLiteral("Cleo Marsh"));
             QTest::mouseClick(control<QPushButton>(view, QStringLiteral("credits-add")), Qt::LeftButton);
         },
         [](QWidget* view, SongWorkspaceModel&) {
             // The page empties this field once a contributor has been added, so text still
             // standing here shows that the steps meant for success did not run.
             EXPECT_EQ(control<QLineEdit>(view, QStringLiteral("credits-name"))->text(), u"Cleo Marsh");
         }},
        {"a new version",
         [](StudioTestFixture&, SongWorkspaceModel& workspace) -> std::unique_ptr<QWidget> {
             return std::make_unique<VersionsStudioView>(workspace);
         },
         [](QWidget* view) {
             QTest::keyClicks(control<QLineEdit>(view, QStringLiteral("version-name-field")),
                              QStringLiteral("Demo for Ana"));
             QTest::mouseClick(control<QPushButton>(view, QStringLiteral("create-version")), Qt::LeftButton);
         },
         [](QWidget* view, SongWorkspaceModel& workspace) {
             EXPECT_EQ(control<QLineEdit>(view, QStringLiteral("version-name-field"))->text(), u"Demo for Ana");
             EXPECT_TRUE(workspace.versions().isEmpty());
         }},
        {"resolving a conflict",
         [](StudioTestFixture& fixture, SongWorkspaceModel& workspace) -> std::unique_ptr<QWidget> {
             // The conflict is stored while the sheet is being made, before writes are refused.
             // Stored any later, the setup itself would fail.
             return std::make_unique<ConflictResolutionSheet>(workspace, storedConflict(fixture, workspace));
         },
         [](QWidget* sheet) {
             QTest::mouseClick(control<QPushButton>(sheet, QStringLiteral("keep-my-draft")), Qt::LeftButton);
         },
         [](QWidget* sheet, SongWorkspaceModel& workspace) {
             // Three things have to hold together: the sheet is open, its button can be pressed
             // again, and the conflict has not been dropped from the workspace.
             EXPECT_TRUE(sheet->isVisible());
             EXPECT_TRUE(control<QPushButton>(sheet, QStringLiteral("keep-my-draft"))->isEnabled())
                 << "the writer can try again";
             EXPECT_EQ(workspace.conflicts().size(), 1);
         }},
        {"ending a songwriting session",
         [](StudioTestFixture&, SongWorkspaceModel& workspace) -> std::unique_ptr<QWidget> {
             // The session has to be under way before the sheet that ends it is made, and
             // beginning it belongs to the part where writes still succeed.
             StudioTestFixture::run(workspace.beginProfessionalSession());
             return std::make_unique<ProfessionalSessionSummarySheet>(workspace);
         },
         [](QWidget* sheet) {
             QTest::mouseClick(control<QPushButton>(sheet, QStringLiteral("session-summary-end")), Qt::LeftButton);
         },
         [](QWidget* sheet, SongWorkspaceModel&) {
             EXPECT_TRUE(sheet->isVisible());
             EXPECT_TRUE(control<QPushButton>(sheet, QStringLiteral("session-summary-end"))->isEnabled());
         }},
        {"a new marker", takesWithMarker,
         [](QWidget* view) {
             auto* label = control<QLineEdit>(view, QStringLiteral("take-marker-label"));
             QTest::keyClicks(label, QStringLiteral("Count-in "));
             QTest::mouseClick(control<QPushButton>(view, QStringLiteral("take-mark-current-time")), Qt::LeftButton);
         },
         [](QWidget* view, SongWorkspaceModel& workspace) {
             // The space at the end is typed on purpose: the field must hold the text exactly as
             // entered, not a tidied copy. The one marker counted below is the "Breath" that was
             // there before.
             EXPECT_EQ(control<QLineEdit>(view, QStringLiteral("take-marker-label"))->text(), u"Count-in ");
             EXPECT_EQ(workspace.takes().constFirst().markers.size(), 1);
         }},
        {"renaming a marker", takesWithMarker,
         [](QWidget* view) {
             TakeCard* card = view->findChildren<TakeCard*>().constFirst();
             // Asks the card for the rename directly, with the id and label of its own first
             // marker, instead of looking for a menu or button. The sheet is then found through
             // the view that presents it.
             card->requestRename(TakeAnnotationKind::marker(card->take().markers.constFirst().id),
                                 card->take().markers.constFirst().label);
             auto* sheet = presented<TakeAnnotationRenameSheet>(view);
             ASSERT_NE(sheet, nullptr);
             auto* name = control<QLineEdit>(sheet, QStringLiteral("rename-annotation-name"));
             // With the old label selected, the first key replaces it, so the field ends up
             // holding "Long breath" alone.
             name->selectAll();
             QTest::keyClicks(name, QStringLiteral("Long breath"));
             QTest::mouseClick(control<QPushButton>(sheet, QStringLiteral("rename-annotation-save")), Qt::LeftButton);
         },
         [](QWidget* view, SongWorkspaceModel& workspace) {
             // The sheet is looked up again rather than remembered from the step before, so one
             // that has closed is found missing instead of being reached through an old pointer.
             auto* sheet = presented<TakeAnnotationRenameSheet>(view);
             ASSERT_NE(sheet, nullptr) << "the sheet stays open";
             EXPECT_EQ(control<QLineEdit>(sheet, QStringLiteral("rename-annotation-name"))->text(), u"Long breath");
             EXPECT_TRUE(control<QPushButton>(sheet, QStringLiteral("rename-annotation-save"))->isEnabled())
                 << "the writer can try again";
             EXPECT_EQ(workspace.takes().constFirst().markers.constFirst().label, u"Breath");
             // Closes the sheet by hand, as nothing else does after a failed save, before the
             // screenshot is taken and the view is destroyed.
             sheet->reject();
         }},
    };

    StudioAppearance::applyDark();
    for (const Site& site : sites) {
        SCOPED_TRACE(site.name);
        // Each row gets its own fixture, song and workspace, so a failure left behind by one row
        // cannot satisfy the wait of the next.
        StudioTestFixture fixture;
        std::atomic<bool> refuse = false;
        fixture.adjustEnvironment = [&](StudioAppModel::Environment& environment) {
            // The switch is read at each checkpoint, not when the hook is installed. Adding the
            // song and making the view therefore go through, and the same stores start to fail
            // once it is turned on. The checkpoint's stage is ignored, so the first one reached
            // throws.
            environment.projectWriteCheckpoint = [&](ZoduzeProjectWriteCheckpoint) {
                if (refuse) throw ZoduzeProjectPackageError::coordinationFailed(QStringLiteral("read-only folder"));
            };
        };
        const SongRecord song = fixture.addSong(QStringLiteral("Harbour Lights"));
        const std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
        ASSERT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
        std::unique_ptr<QWidget> shown = site.make(fixture, *workspace);
        shown->resize(900, 700);
        shown->show();
        // Work started by making and showing the view has to end before writes are refused.
        // Otherwise its failure could be mistaken for that of the writer's action.
        ASSERT_TRUE(waitForIdle(*workspace));

        refuse = true;
        site.act(shown.get());
        // Waits for the failure first and for idleness second: right after the click the workspace
        // might still look idle, and the checks would then run before anything had failed.
        ASSERT_TRUE(fixture.waitFor([&] { return failureShown(*workspace); }));
        ASSERT_TRUE(waitForIdle(*workspace));
        QTest::qWait(50);  // a continuation that should not run would have run by now
        site.kept(shown.get(), *workspace);
        // Spaces become hyphens, so "a new marker" is saved as "kept-after-failure-a-new-marker".
        saveScreenshot(shown.get(),
                       QStringLiteral("kept-after-failure-") + QString::fromLatin1(site.name).replace(u' ', u'-'));
    }
    // The palette belongs to the whole application and would stay dark for the tests that run
    // afterwards.
    QApplication::setPalette(StudioAppearance::systemPalette());
}

}  // namespace
}  // namespace zoduze::testing

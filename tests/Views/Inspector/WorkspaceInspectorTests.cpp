/*
 * Tests how the inspector rail of a song workspace follows its model. The first test saves a song
 * with versions, review links, comments and other records to the fixture's repository, loads them
 * into a workspace model, then switches modes and reads labels and symbols found by object name.
 * The second delivers layout requests by hand and checks the height of the rail's content. Records
 * are written before the model is made, and the model must finish loading before the inspector is
 * built and read.
 */
#include "DesignSystem/StudioAppearance.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Persistence/LocalStudioRepository.h"
#include "Views/Common/SymbolView.h"
#include "Views/Inspector/WritingInspectorView.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/WorkspaceInspector.h"
#include "common/DarkAppearance.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

// Counts from the present moment in UTC; a negative number gives a past time, so inDays(-1) is
// this hour yesterday.
QDateTime inDays(int days)
{
    return QDateTime::currentDateTimeUtc().addDays(days);
}

class WorkspaceInspectorTest : public testing::DarkAppearanceTest {
protected:
    StudioTestFixture fixture;
};

TEST_F(WorkspaceInspectorTest, EachModeButWriteShowsItsRuleAndTwoFactsCountedFromTheModel)
{
    const SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour Lights"));
    const std::shared_ptr<LocalStudioRepository> repository = TestAccess::repository(fixture.loadedAppModel());
    // Each save is waited for, so the record is stored before the workspace model loads the song.
    repository->saveSong(song, false).waitForFinished();
    const QDateTime past = inDays(-3);
    // The first version's id is kept because the links and comments below point at it; the second
    // version only raises the count to two.
    const QUuid versionID = QUuid::createUuid();
    for (const QUuid& id : {versionID, QUuid::createUuid()}) {
        repository
            ->saveVersion(
                SongVersion{
                    id, song.id, QStringLiteral("Demo"), std::nullopt, 1, song.document, {}, song.ownerID, past},
                false)
            .waitForFinished();
    }
    repository->saveConflict(ConflictDraft{QUuid::createUuid(), song.id, 1, song.document, song.document, {}, past})
        .waitForFinished();
    const auto link = [&](QDateTime expiresAt, std::optional<QDateTime> revokedAt) {
        repository
            ->saveReviewLink(
                ReviewLink{QUuid::createUuid(), song.id, versionID, std::nullopt, expiresAt, false, revokedAt, past})
            .waitForFinished();
    };
    // Only this link is active: the next has seven days left but was revoked three days ago, and
    // the last was never revoked but ran out yesterday. Three are saved and one is counted.
    link(inDays(7), std::nullopt);
    link(inDays(7), past);
    link(inDays(-1), std::nullopt);
    // Returns the saved record so that the resolved comment can be handed to resolve() later. An
    // empty resolvedAt makes the comment an open one.
    const auto comment = [&](std::optional<QDateTime> resolvedAt) {
        const ReviewFeedback feedback{QUuid::createUuid(),
                                      song.id,
                                      versionID,
                                      QStringLiteral("Reviewer"),
                                      FeedbackAnchor::general(QStringLiteral("Whole song")),
                                      QStringLiteral("Lovely"),
                                      resolvedAt,
                                      past};
        repository->saveFeedback(feedback).waitForFinished();
        return feedback;
    };
    comment(std::nullopt);
    const ReviewFeedback resolved = comment(past);
    for (const char* name : {"Ada", "Ben"}) {
        repository
            ->saveContributor(Contributor{QUuid::createUuid(), song.id, std::nullopt, QString::fromLatin1(name),
                                          std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                              false)
            .waitForFinished();
    }
    // One proposal is superseded and the other is current, yet both count towards the "2
    // proposals" expected below.
    for (const std::optional<QDateTime>& supersededAt : {std::optional(past), std::optional<QDateTime>()}) {
        repository
            ->saveSplitProposal(
                SplitProposal{
                    QUuid::createUuid(), song.id, {}, QString(64, u'a'), song.ownerID, past, supersededAt, {}},
                false)
            .waitForFinished();
    }

    std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
    // With all three links in the model, "1 active link" can only come from leaving out the
    // revoked and the expired one, not from records that never arrived.
    ASSERT_EQ(workspace->reviewLinks().size(), 3);
    LyricEditingSession session(song.id);
    WorkspaceInspector inspector(*workspace, session);
    inspector.resize(320, 520);
    inspector.show();
    EXPECT_EQ(inspector.accessibleName(), u"Song workspace inspector");
    EXPECT_EQ(inspector.objectName(), u"song-workspace-inspector");

    const auto text = [&](const char* name) { return control<QLabel>(&inspector, QString::fromLatin1(name))->text(); };
    // A label's symbol is found under the label's own name plus "-symbol", such as
    // workspace-inspector-first-label-symbol.
    const auto symbol = [&](const char* name) {
        return control<SymbolView>(&inspector, QString::fromLatin1(name) + QStringLiteral("-symbol"))->symbol();
    };
    // The expected numbers follow from the records saved above. No take is saved, so the takes row
    // has "0 originals"; two versions and one conflict draft give the versions row its figures.
    const struct {
        WorkspaceMode mode;
        const char* title;
        const char* first;
        const char* firstSymbol;
        const char* second;
        const char* secondSymbol;
    } rows[] = {
        {WorkspaceMode::takes, "TAKE NOTES", "0 originals", "waveform", "Markers can target a section or lyric line.",
         "mappin.and.ellipse"},
        {WorkspaceMode::versions, "NAMED MOMENTS", "2 snapshots", "point.3.connected.trianglepath.dotted",
         "1 conflict draft", "arrow.triangle.branch"},
        {WorkspaceMode::review, "PRIVATE REVIEW", "1 active link", "link", "1 open comment", "text.bubble"},
        {WorkspaceMode::credits, "CREDITS & APPROVALS", "2 contributors", "person.2", "2 proposals", "checkmark.seal"},
        {WorkspaceMode::handoff, "PORTABLE HANDOFF", "No lock-in", "shippingbox", "Original takes stay original",
         "waveform.badge.plus"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        // The test runs no event loop between this call and the checks, so the labels must be
        // right as soon as setMode returns.
        workspace->setMode(row.mode);
        EXPECT_EQ(text("workspace-inspector-title"), QString::fromUtf8(row.title));
        EXPECT_EQ(text("workspace-inspector-first-label"), QString::fromUtf8(row.first));
        EXPECT_EQ(symbol("workspace-inspector-first-label"), QString::fromUtf8(row.firstSymbol));
        EXPECT_EQ(text("workspace-inspector-second-label"), QString::fromUtf8(row.second));
        EXPECT_EQ(symbol("workspace-inspector-second-label"), QString::fromUtf8(row.secondSymbol));
        EXPECT_EQ(inspector.writingInspector(), nullptr);
        saveScreenshot(&inspector, WorkspaceModeTexts::id(row.mode));
    }
    // The hand-off panel states no number at all.
    static const QRegularExpression digit(QStringLiteral("\\d"));
    // Relies on the hand-off row being the last one in the table, since its panel is the one still
    // showing here.
    for (QLabel* label : inspector.findChildren<QLabel*>()) EXPECT_FALSE(label->text().contains(digit));

    workspace->setMode(WorkspaceMode::review);
    EXPECT_EQ(text("workspace-inspector-detail"),
              u"Reviewers see only the selected version and linked takes\u2014not the working project.");
    // Reopening the resolved comment counts it again.
    fixture.run(workspace->resolve(resolved));
    // The reopened comment joins the one that was open all along, while the link count must not
    // move.
    EXPECT_EQ(text("workspace-inspector-second-label"), u"2 open comments");
    EXPECT_EQ(text("workspace-inspector-first-label"), u"1 active link");

    // The write mode shows the writing inspector alone, made anew on each return.
    workspace->setMode(WorkspaceMode::write);
    // A QPointer turns null once its object is destroyed, which shows below that leaving the write
    // mode deletes the view at once and does not just hide it.
    const QPointer<WritingInspectorView> first = inspector.writingInspector();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(inspector.findChild<QWidget*>(QStringLiteral("workspace-inspector-heading")), nullptr);
    workspace->setMode(WorkspaceMode::takes);
    EXPECT_TRUE(first.isNull());
    workspace->setMode(WorkspaceMode::write);
    // Only presence is checked: the new view may get the freed address, so comparing pointers
    // would prove nothing.
    EXPECT_NE(inspector.writingInspector(), nullptr);
    EXPECT_TRUE(waitForIdle(*workspace));
}

// A part that grows lays the rail out at its new height in the turn that lays the part out, before any frame:
// the frame never shows the other parts squeezed into the old height.
TEST_F(WorkspaceInspectorTest, TheRailTakesAGrownPartsHeightBeforeTheNextFrame)
{
    const SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour Lights"));
    TestAccess::repository(fixture.loadedAppModel())->saveSong(song, false).waitForFinished();
    std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
    LyricEditingSession session(song.id);
    WorkspaceInspector inspector(*workspace, session);
    inspector.resize(320, 520);
    inspector.show();
    QWidget* content = inspector.widget();
    // Settles the layout that show() started, so the height noted next is the resting one to come
    // back to.
    QCoreApplication::processEvents();
    const int before = content->height();

    // Growing past the rail's height, and back as the part goes.
    auto* part = new QWidget(content);
    // Higher than the whole content was, so spare room cannot absorb it: a content of 520 gets a
    // part of 920.
    part->setFixedHeight(before + 400);
    content->layout()->addWidget(part);
    part->show();
    // Delivers only the content's own pending layout request. Painting and other events stay
    // queued, so the new height has to be set while this request is handled.
    QCoreApplication::sendPostedEvents(content, QEvent::LayoutRequest);
    // The part alone is before + 400 high, so a content of just that height would leave no room
    // for the parts already there.
    EXPECT_GT(content->height(), before + 400);
    // Deleting the widget takes it out of the layout and queues a new request, which the next line
    // delivers.
    delete part;
    QCoreApplication::sendPostedEvents(content, QEvent::LayoutRequest);
    EXPECT_EQ(content->height(), before);
    EXPECT_TRUE(waitForIdle(*workspace));
}

}  // namespace
}  // namespace zoduze::testing

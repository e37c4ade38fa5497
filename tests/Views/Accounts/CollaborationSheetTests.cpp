/*
 * Checks what the collaboration sheet offers for different roles and cloud states, and that
 * inviting or removing someone goes from the sheet through the workspace model to the fake cloud
 * and back into the member rows. A test fixes the cloud state with model(), stores a song and its
 * members with song(), and then builds a workspace and a sheet on them. That order matters,
 * because song() already asks the fixture for the loaded application model. Loading and cloud
 * calls may finish from the event loop, so tests wait on a condition before they read results.
 */
#include "DesignSystem/StudioAppearance.h"
#include "Domain/Coding/Text.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Sync/StudioCloudError.h"
#include "Views/Accounts/CollaborationSheet.h"
#include "common/DarkAppearance.h"
#include "common/FakeCloudServices.h"
#include "common/PageChecks.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

// Whether the environment is given a cloud session or keeps the one the fixture set up.
enum class Session { local, cloud };

// model() and song() take the fixture as an argument, so a test that loops over rows can give each
// row its own, while the other tests pass the member below.
class CollaborationSheetTest : public testing::DarkAppearanceTest {
protected:
    // The application model with the given cloud state, on the fixture's fake cloud.
    static StudioAppModel& model(StudioTestFixture& fixture, bool configured, Session session)
    {
        // Captured by copy, because the fixture keeps the function after this call returns. It has
        // to be stored before loadedAppModel() runs, or the model would be made without it.
        fixture.adjustEnvironment = [=](StudioAppModel::Environment& environment) {
            if (configured) environment.cloudConfiguration = fakeCloudConfiguration();
            if (session == Session::cloud)
                environment.session = StudioSession{Text::newUuid(), QStringLiteral("ada@example.com"),
                                                    QStringLiteral("Ada"), false};
        };
        return fixture.loadedAppModel();
    }

    // A song in which the writer has `role`: an owner's song has its package, a shared one lives in the
    // catalogue only. `members` are catalogued with it.
    static SongRecord song(StudioTestFixture& fixture, SongRole role, const QList<StudioMember>& members = {})
    {
        // Relies on model() having set the cloud state beforehand, since this call would otherwise
        // create the model with the fixture's defaults.
        StudioAppModel& app = fixture.loadedAppModel();
        SongRecord made = StudioTestFixture::makeSong(QStringLiteral("Harbour Lights"));
        made.currentRole = role;
        // Waiting for the repository makes sure that a shared song is stored before a workspace
        // looks for it.
        if (role == SongRole::owner) fixture.writeSongPackage(made);
        else TestAccess::repository(app)->saveSong(made, false).waitForFinished();
        // People are made before there is a song, so the song's ID is filled in here, on a copy
        // because the list is const.
        for (StudioMember member : members) {
            member.songID = made.id;
            TestAccess::repository(app)->saveMember(member).waitForFinished();
        }
        return made;
    }

    // Members join a minute apart, in the order they are made.
    static StudioMember member(const QString& name, const QString& email, SongRole role)
    {
        // The counter runs on through all tests of the process, so the first member joins at
        // 1700000060000 ms and the next at 1700000120000 ms. Members in a braced list are made
        // from left to right, so their order in the list is also their joining order, which the
        // tests use to index members().
        static int joined = 0;
        return StudioMember{{},   Text::newUuid(),
                            name, email,
                            role, QDateTime::fromMSecsSinceEpoch(1700000000000 + 60000 * ++joined, Qt::UTC)};
    }

    // isVisibleTo() asks whether a button would show if the sheet did, so this also works on a
    // sheet that has not been shown yet.
    static QList<QPushButton*> visibleRemoveButtons(QWidget* sheet)
    {
        QList<QPushButton*> found;
        for (auto* button : sheet->findChildren<QPushButton*>())
            if (button->objectName().startsWith(u"collaboration-remove-") && button->isVisibleTo(sheet))
                found.append(button);
        return found;
    }

    // Visibility is judged against the whole window and not against `root`, so a label inside a
    // hidden section is left out even when the section itself is passed in. Empty labels are
    // skipped.
    static QStringList texts(QWidget* root)
    {
        QStringList found;
        for (auto* label : root->findChildren<QLabel*>())
            if (label->isVisibleTo(root->window()) && !label->text().isEmpty()) found.append(label->text());
        return found;
    }

    StudioTestFixture fixture;
};

// Each row builds its own model, song and sheet, then compares badge, remove buttons, form, notice
// and sign-in button with the row.
TEST_F(CollaborationSheetTest, RoleAndCloudStateDecideWhatTheSheetOffers)
{
    struct Row {
        const char* name;
        SongRole role;
        bool configured;
        Session session;
        QString badge;
        bool manages;  // remove buttons and the invitation section
        bool form;
        bool signIn;
    };
    // Only an owner manages. The form needs both a configuration and a session; without them the
    // notice takes its place, and the sign-in button comes with it only when there is a
    // configuration to sign in to. So a configured owner without a session gets notice and button,
    // and an owner without a configuration the notice alone.
    const Row rows[] = {
        {"owner, not configured", SongRole::owner, false, Session::local, QStringLiteral("OWNER"), true, false, false},
        {"owner, configured, local", SongRole::owner, true, Session::local, QStringLiteral("OWNER"), true, false, true},
        {"owner, configured, cloud", SongRole::owner, true, Session::cloud, QStringLiteral("OWNER"), true, true, false},
        {"editor, configured, cloud", SongRole::editor, true, Session::cloud, QStringLiteral("EDITOR"), false, false,
         false},
        {"viewer, not configured", SongRole::viewer, false, Session::local, QStringLiteral("VIEWER"), false, false,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StudioTestFixture rowFixture;
        model(rowFixture, row.configured, row.session);
        const SongRecord shown = song(
            rowFixture, row.role, {member(QStringLiteral("Ben"), QStringLiteral("ben@example.com"), SongRole::owner)});
        const std::shared_ptr<SongWorkspaceModel> workspace = rowFixture.workspaceModel(shown.id);
        // Made before the wait below, so an owner's sheet has to follow the song as it arrives and
        // not merely read a finished state.
        CollaborationSheet sheet(*workspace);
        auto* section = control(&sheet, QStringLiteral("collaboration-invitation"));
        auto* session = control(&sheet, QStringLiteral("collaboration-session"));

        // Before the song has loaded the writer is only a member, and nothing can be managed. A package
        // loads from the event loop; a song the catalogue already holds may be there at once.
        if (row.role == SongRole::owner) {
            ASSERT_FALSE(workspace->song());
            EXPECT_TRUE(texts(session).contains(QStringLiteral("MEMBER")));
            EXPECT_FALSE(section->isVisibleTo(&sheet));
        }

        // Song and member list are waited for together, because one may be there before the other.
        ASSERT_TRUE(rowFixture.waitFor([&] { return workspace->song() && workspace->members().size() == 1; }));
        EXPECT_TRUE(texts(session).contains(row.badge)) << texts(session).join(u'|').toStdString();
        EXPECT_EQ(visibleRemoveButtons(&sheet).size(), row.manages ? 1 : 0)
            << "a member who owns the song can be removed like any other";
        EXPECT_EQ(section->isVisibleTo(&sheet), row.manages);
        EXPECT_EQ(control(&sheet, QStringLiteral("collaboration-form"))->isVisibleTo(&sheet), row.manages && row.form);
        EXPECT_EQ(control(&sheet, QStringLiteral("collaboration-cloud-notice"))->isVisibleTo(&sheet),
                  row.manages && !row.form);
        auto* signIn = control<QPushButton>(&sheet, QStringLiteral("collaboration-sign-in"));
        EXPECT_EQ(signIn->isVisibleTo(&sheet), row.manages && row.signIn);
        // Only the configured owner without a session gets here. The window has to be active for
        // the focus walk, which the other checks do not need.
        if (row.signIn) {
            sheet.show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
            saveScreenshot(&sheet, QStringLiteral("notice"));
            expectFocusWalk(&sheet, control(&sheet, QStringLiteral("collaboration-done")));
            // Listens to the sheet before the click, so that one press has to give exactly one
            // request.
            CloudAccountRequests requests(&sheet);
            signIn->click();
            EXPECT_EQ(requests.count, 1);
        }
    }
}

// One sheet goes through the whole sequence, and each stage starts from the state the last one
// left: two members, still two after the failed invitation, three after the successful one and two
// again after the removal.
TEST_F(CollaborationSheetTest, OwnerInvitesAndRemovesThroughTheWorkspace)
{
    model(fixture, true, Session::cloud);
    const SongRecord shown = song(fixture, SongRole::owner,
                                  {member(QStringLiteral("ben"), QStringLiteral("ben@example.com"), SongRole::editor),
                                   member(QString(), QStringLiteral("cy@example.com"), SongRole::viewer)});
    const std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(shown.id);
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->song() && workspace->members().size() == 2; }));
    CollaborationSheet sheet(*workspace);
    // Copies, since the workspace's list changes below while the IDs are still needed. ben comes
    // first because he has the earlier joining time.
    const StudioMember ben = workspace->members()[0];
    const StudioMember cy = workspace->members()[1];
    // Kept for the pointer comparison after the invitation.
    auto* benRow = control(&sheet, QStringLiteral("collaboration-member-") + Text::uuidText(ben.userID));
    EXPECT_TRUE(texts(benRow).contains(QStringLiteral("EDITOR")));
    EXPECT_EQ(control<QPushButton>(benRow, QStringLiteral("collaboration-remove-") + Text::uuidText(ben.userID))
                  ->accessibleName(),
              QStringLiteral("Remove ben"));

    auto* email = control<QLineEdit>(&sheet, QStringLiteral("collaboration-email"));
    auto* role = control<QComboBox>(&sheet, QStringLiteral("collaboration-role"));
    auto* invite = control<QPushButton>(&sheet, QStringLiteral("collaboration-invite"));
    EXPECT_FALSE(invite->isEnabled());
    // Without an @ the address does not enable the button.
    email->setText(QStringLiteral("dee.example.com"));
    EXPECT_FALSE(invite->isEnabled());
    email->setText(QStringLiteral(" Dee@Example.com "));
    EXPECT_TRUE(invite->isEnabled());
    // Index 1 is the viewer, which sheet.role() confirms below.
    role->setCurrentIndex(1);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    saveScreenshot(&sheet, QStringLiteral("owner"));
    expectFocusWalk(&sheet, control(&sheet, QStringLiteral("collaboration-done")));

    // A failed invitation leaves the address and the role as the writer chose them, to send again.
    fixture.cloud->failure = std::make_exception_ptr(StudioCloudError::malformedResponse());
    invite->click();
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->errorMessage().has_value(); }));
    // Waited for separately, because the error message may be set before the button is enabled
    // again.
    ASSERT_TRUE(fixture.waitFor([&] { return invite->isEnabled(); }));
    EXPECT_EQ(email->text(), QStringLiteral(" Dee@Example.com "));
    EXPECT_EQ(sheet.role(), SongRole::viewer);
    EXPECT_EQ(workspace->members().size(), 2);
    workspace->setErrorMessage(std::nullopt);
    // With the fake working again, the unchanged form can be sent by a second click.
    fixture.cloud->failure = nullptr;

    invite->click();
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->members().size() == 3; }));
    EXPECT_EQ(email->text(), QString()) << "emptied once the person is invited";
    EXPECT_FALSE(invite->isEnabled());
    // Success empties the address, which disables the button again, but the chosen role stays for
    // the next person.
    EXPECT_EQ(sheet.role(), SongRole::viewer);
    ASSERT_EQ(fixture.cloud->invitations.size(), 1);
    EXPECT_EQ(fixture.cloud->invitations[0].email, QStringLiteral("dee@example.com"));
    EXPECT_EQ(fixture.cloud->invitations[0].role, SongRole::viewer);
    // Compares widgets, not texts: ben's row has to be the same object as before the list grew. A
    // rebuilt row would take the keyboard focus down with it, which the next test checks.
    EXPECT_EQ(control(&sheet, QStringLiteral("collaboration-member-") + Text::uuidText(ben.userID)), benRow)
        << "a kept member keeps its row";

    control<QPushButton>(&sheet, QStringLiteral("collaboration-remove-") + Text::uuidText(cy.userID))->click();
    // Waits for the row itself to go and not only for the shorter member list, since the sheet may
    // delete the widget later. findChild() gives null once no such row is left.
    ASSERT_TRUE(fixture.waitFor([&] {
        return sheet.findChild<QWidget*>(QStringLiteral("collaboration-member-") + Text::uuidText(cy.userID))
            == nullptr;
    }));
    ASSERT_EQ(fixture.cloud->removals.size(), 1);
    // The second half of a recorded removal is the user ID, so this proves that cy was removed and
    // not ben.
    EXPECT_EQ(fixture.cloud->removals[0].second, cy.userID);
    EXPECT_EQ(workspace->members().size(), 2);
}

TEST_F(CollaborationSheetTest, AKeptMemberRowKeepsTheFocusWhileOthersJoinOrLeave)
{
    model(fixture, true, Session::cloud);
    const SongRecord shown = song(fixture, SongRole::owner,
                                  {member(QStringLiteral("ben"), QStringLiteral("ben@example.com"), SongRole::editor),
                                   member(QStringLiteral("cy"), QStringLiteral("cy@example.com"), SongRole::viewer)});
    const std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(shown.id);
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->song() && workspace->members().size() == 2; }));
    CollaborationSheet sheet(*workspace);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    // Looks the button up anew on each call, so comparing the result with an older pointer tells
    // whether the row was replaced.
    const auto removeButton = [&](const StudioMember& person) {
        return control<QPushButton>(&sheet, QStringLiteral("collaboration-remove-") + Text::uuidText(person.userID));
    };
    const StudioMember ben = workspace->members()[0];
    const StudioMember cy = workspace->members()[1];

    // Someone joins while ben's remove button has the keyboard.
    QPushButton* removeBen = removeButton(ben);
    removeBen->setFocus(Qt::TabFocusReason);
    auto* email = control<QLineEdit>(&sheet, QStringLiteral("collaboration-email"));
    email->setText(QStringLiteral("dee@example.com"));
    // click() does not move the focus as a mouse press could, so ben's button still holds it when
    // the new row arrives.
    control<QPushButton>(&sheet, QStringLiteral("collaboration-invite"))->click();
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->members().size() == 3; }));
    EXPECT_EQ(removeButton(ben), removeBen);
    EXPECT_TRUE(removeBen->hasFocus());

    // Space on the last member's button removes her; the keyboard stays in the list, on the member above,
    // rather than wrapping round to the top of the sheet.
    const StudioMember dee = workspace->members()[2];
    // dee joined last and sits at index 2, so cy at index 1 is the member above her.
    QPushButton* removeDee = removeButton(dee);
    removeDee->setFocus(Qt::TabFocusReason);
    // A real key press on the focused button, so the button that is about to be deleted holds the
    // focus when the removal starts, as it does for someone at the keyboard.
    QTest::keyClick(removeDee, Qt::Key_Space);
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->members().size() == 2; }));
    EXPECT_TRUE(removeButton(cy)->hasFocus())
        << "focus on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
}

// Follows the fallbacks for the letter, name and e-mail of a row when parts of them are missing.
// The three members have a name with an accent, a name that is only a space, and neither name nor
// e-mail.
TEST_F(CollaborationSheetTest, AvatarsAndTheSessionRowWithoutASession)
{
    StudioAppModel& app = model(fixture, false, Session::local);
    const SongRecord shown = song(fixture, SongRole::owner,
                                  {member(QStringLiteral("ében"), QStringLiteral("eben@example.com"), SongRole::editor),
                                   member(QStringLiteral(" "), QStringLiteral("quiet@example.com"), SongRole::viewer),
                                   member(QString(), QString(), SongRole::viewer)});
    // Built directly and not through the fixture, so that the optional arguments can be left empty
    // while the stores still come from the fixture's model.
    SongWorkspaceModel workspace(
        shown.id, TestAccess::repository(app), TestAccess::audioStore(app), TestAccess::recorder(app),
        TestAccess::playback(app), TestAccess::projectStore(app), std::nullopt, std::nullopt, QStringLiteral("Writer"),
        QStringLiteral("Songwriter"), std::nullopt, nullptr, [] { return std::make_unique<FakeToneOutput>(); },
        fixture.cloud);
    ASSERT_TRUE(fixture.waitFor([&] { return workspace.song() && workspace.members().size() == 3; }));
    CollaborationSheet sheet(workspace);
    // Each row's avatar letter, name, e-mail and badge.
    const auto row = [&](const QString& name) {
        QStringList shown;
        // Unlike texts(), this keeps empty labels, so a position has a fixed meaning: 0 is the
        // letter, 1 the name, 2 the e-mail and 3 the badge.
        for (auto* label : control(&sheet, name)->findChildren<QLabel*>()) shown.append(label->text());
        return shown;
    };
    // "Writer" was passed to the workspace, yet the row reads "Song owner" with the letter O, and
    // the e-mail label is empty.
    EXPECT_EQ(row(QStringLiteral("collaboration-session")),
              (QStringList{QStringLiteral("O"), QStringLiteral("Song owner"), QString(), QStringLiteral("OWNER")}));
    const QString prefix = QStringLiteral("collaboration-member-");
    // The first letter is capitalised beyond ASCII too: "ében" gives É.
    EXPECT_EQ(row(prefix + Text::uuidText(workspace.members()[0].userID)).value(0), QStringLiteral("É"));
    // Without a name, the e-mail address stands in for it, once; with neither, the row is left blank.
    EXPECT_EQ(
        row(prefix + Text::uuidText(workspace.members()[1].userID)),
        (QStringList{QStringLiteral("Q"), QStringLiteral("quiet@example.com"), QString(), QStringLiteral("VIEWER")}));
    // The button's accessible name falls back to the e-mail in the same way, so it still says who
    // would be removed when the name is only a space.
    EXPECT_EQ(
        qobject_cast<QPushButton*>(
            control(&sheet, QStringLiteral("collaboration-remove-") + Text::uuidText(workspace.members()[1].userID)))
            ->accessibleName(),
        QStringLiteral("Remove quiet@example.com"));
    EXPECT_EQ(row(prefix + Text::uuidText(workspace.members()[2].userID)).value(0), QString());
}

}  // namespace
}  // namespace zoduze::testing

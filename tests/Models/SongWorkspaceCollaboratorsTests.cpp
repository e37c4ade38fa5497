/*
 * Checks who may invite or remove a song's collaborators, and what each attempt leaves behind in
 * the model, the catalogue and the cloud service. SharedSong fills the catalogue before it opens
 * the model, so the model starts out with the same two members that the test holds. The tests then
 * call inviteCollaborator or removeCollaborator, wait for the task, and compare the model's list
 * with a separate read of the repository. The fake cloud services record what reached them and can
 * be told to fail, which shows whether the service or the catalogue was changed first.
 */
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/WorkspaceCloudFakes.h"
#include "Models/WorkspaceTestSupport.h"

#include <gtest/gtest.h>

namespace zoduze {
namespace {

using testing::CloudAccountRequests;
using testing::FakeCloudServices;
using testing::SessionKind;
using testing::WorkspaceFixture;

// These sentences are compared whole with errorMessage(), so a change of wording in the model has
// to be made here too.
const QString ownerOnly = QStringLiteral("Only the song owner can invite collaborators.");
const QString comingSoon = QStringLiteral(
    "Cloud collaboration is coming soon. Local writing and exports do not require an account.");
const QString notConfigured = QStringLiteral("Zazadu Vodoro cloud services have not been configured for this build.");

StudioMember member(QUuid songID, const QString& name, qint64 joined)
{
    return StudioMember{songID,
                        QUuid::createUuid(),
                        name,
                        name.toLower() + QStringLiteral("@example.com"),
                        SongRole::editor,
                        QDateTime::fromSecsSinceEpoch(joined, Qt::UTC)};
}

// A song in the role given, with two members in the catalogue, opened with the session and configuration
// given over fake cloud services.
struct SharedSong {
    // Declaration order matters: the members are built from fixture.songID, so the fixture has to
    // come first. The model comes last and is therefore destroyed before the fixture and the
    // services it was opened over.
    WorkspaceFixture fixture;
    std::shared_ptr<FakeCloudServices> cloud = std::make_shared<FakeCloudServices>();
    // Ann joins 100 seconds before Bo. The tests compare whole lists, order included, so the
    // members are kept here in the order they joined.
    QList<StudioMember> members{member(fixture.songID, QStringLiteral("Ann"), 1700000000),
                                member(fixture.songID, QStringLiteral("Bo"), 1700000100)};
    std::unique_ptr<SongWorkspaceModel> model;

    SharedSong(SongRole role, SessionKind session, bool configured)
    {
        fixture.store(fixture.song(1, role));
        // Each save is waited for, so both members are in the catalogue by the time the model is
        // opened.
        for (const StudioMember& held : members) fixture.repository->saveMember(held).waitForFinished();
        model = testing::openWorkspace(
            fixture, session, configured ? std::optional(testing::fakeCloudConfiguration()) : std::nullopt, cloud);
    }

    // Reads the repository directly and blocks for the answer, so a change made only in the
    // model's own list would show up as a difference.
    QList<StudioMember> stored() const { return fixture.repository->members(fixture.songID).result(); }
};

// Invitations that end before reaching the service, in the order the checks are made.
TEST(SongWorkspaceCollaborators, InvitationsThatNeverReachTheService)
{
    struct Row {
        const char* name;
        SongRole songRole;
        SessionKind session;
        bool configured;
        QString email;
        SongRole role;
        // Empty when the invitation is turned down without any message.
        std::optional<QString> message;
        int requests;
    };
    // Several rows break more than one condition, and the expected message shows which check comes
    // first. An editor who types "cy" is told about ownership, so the role is checked before the
    // address. An address without @ in a local session asks for no account, so the address is
    // checked before the session. With no session and no configuration the answer is comingSoon,
    // so the session is checked before the configuration.
    const Row rows[] = {
        {"viewer", SongRole::viewer, SessionKind::cloud, true, u"cy@example.com"_qs, SongRole::editor, ownerOnly, 0},
        {"editor, no @", SongRole::editor, SessionKind::local, false, u"cy"_qs, SongRole::viewer, ownerOnly, 0},
        {"no @", SongRole::owner, SessionKind::local, true, u" cy.example.com "_qs, SongRole::editor, std::nullopt, 0},
        {"as owner", SongRole::owner, SessionKind::local, true, u"cy@example.com"_qs, SongRole::owner, std::nullopt, 0},
        {"local session", SongRole::owner, SessionKind::local, true, u"cy@example.com"_qs, SongRole::editor, comingSoon,
         1},
        {"no session", SongRole::owner, SessionKind::none, false, u"cy@example.com"_qs, SongRole::viewer, comingSoon,
         1},
        {"not configured", SongRole::owner, SessionKind::cloud, false, u"cy@example.com"_qs, SongRole::editor,
         notConfigured, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SharedSong song(row.songRole, row.session, row.configured);
        ASSERT_EQ(song.model->members(), song.members);
        // Taken after the model is opened, so that only services made by the invitation itself
        // would change the count.
        const int servicesMade = song.cloud->servicesMade;
        CloudAccountRequests requests(song.model.get());

        EXPECT_FALSE(QCoro::waitFor(song.model->inviteCollaborator(row.email, row.role))) << "nobody was invited";

        EXPECT_EQ(song.model->errorMessage(), row.message);
        EXPECT_EQ(requests.count, row.requests);
        EXPECT_EQ(song.cloud->servicesMade, servicesMade);
        EXPECT_EQ(song.model->members(), song.members);
        EXPECT_EQ(song.stored(), song.members);
    }
}

TEST(SongWorkspaceCollaborators, OnlyTheOwnerRemovesAndTheLocalSessionOnlyTouchesTheCatalogue)
{
    for (const SongRole role : {SongRole::owner, SongRole::editor}) {
        SCOPED_TRACE(rawValue(role).toStdString());
        SharedSong song(role, SessionKind::local, true);

        QCoro::waitFor(song.model->removeCollaborator(song.members.first()));

        // For the owner, mid(1) drops Ann and leaves Bo; for an editor both stay. The editor's
        // refusal sets no error message, unlike a refused invitation.
        const QList<StudioMember> expected = role == SongRole::owner ? song.members.mid(1) : song.members;
        EXPECT_EQ(song.model->errorMessage(), std::nullopt);
        EXPECT_EQ(song.model->members(), expected);
        EXPECT_EQ(song.stored(), expected);
        EXPECT_TRUE(song.cloud->removals.isEmpty());
    }
}

TEST(SongWorkspaceCollaborators, TheCloudIsAvailableOnlyWhenConfiguredWithACloudSession)
{
    // Of the six combinations only a configured build with a cloud session makes the cloud
    // available, while isCloudConfigured() follows the configuration whatever the session is.
    for (const bool configured : {false, true}) {
        for (const SessionKind session : {SessionKind::none, SessionKind::local, SessionKind::cloud}) {
            SCOPED_TRACE(QStringLiteral("configured %1, session %2").arg(configured).arg(int(session)).toStdString());
            WorkspaceFixture fixture;
            const auto model = testing::openWorkspace(
                fixture, session, configured ? std::optional(testing::fakeCloudConfiguration()) : std::nullopt,
                std::make_shared<FakeCloudServices>());
            EXPECT_EQ(model->isCloudConfigured(), configured);
            EXPECT_EQ(model->isCloudAvailable(), configured && session == SessionKind::cloud);
        }
    }
}

// On the cloud course the service hears of a change first, and the catalogue mirrors what it answered.
TEST(SongWorkspaceCollaborators, OnTheCloudCourseTheServiceIsAskedFirst)
{
    SharedSong song(SongRole::owner, SessionKind::cloud, true);
    auto& model = *song.model;

    EXPECT_TRUE(QCoro::waitFor(model.inviteCollaborator(u"  Cy.Smith@Example.COM \n"_qs, SongRole::viewer)));
    ASSERT_EQ(model.errorMessage(), std::nullopt);
    ASSERT_EQ(song.cloud->invitations.size(), 1);
    EXPECT_EQ(song.cloud->invitations.first().songID, song.fixture.songID);
    EXPECT_EQ(song.cloud->invitations.first().email, u"cy.smith@example.com"_qs);
    EXPECT_EQ(song.cloud->invitations.first().role, SongRole::viewer);
    ASSERT_EQ(model.members().size(), 3);
    // Held as a copy, because the same member is removed twice below and the model's list changes
    // in between.
    const StudioMember invited = model.members().last();  // joined last
    EXPECT_EQ(invited.email, u"cy.smith@example.com"_qs);
    EXPECT_EQ(song.stored(), model.members());

    // With the service failing, the catalogue must still hold three members. Had the catalogue
    // been changed before the service was asked, only two would be left.
    song.cloud->failure = std::make_exception_ptr(StudioCloudError::malformedResponse());
    QCoro::waitFor(model.removeCollaborator(invited));
    EXPECT_EQ(model.errorMessage(), StudioCloudError::malformedResponse().message());
    EXPECT_EQ(song.stored().size(), 3);

    song.cloud->failure = nullptr;
    // The earlier message is cleared by hand, so that an empty one after the second removal shows
    // that this removal raised no error.
    model.setErrorMessage(std::nullopt);
    QCoro::waitFor(model.removeCollaborator(invited));
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    // Two removals were asked for but one is recorded, as the failed attempt leaves no entry in
    // the fake.
    ASSERT_EQ(song.cloud->removals.size(), 1);
    EXPECT_EQ(song.cloud->removals.first(), std::pair(song.fixture.songID, invited.userID));
    EXPECT_EQ(model.members(), song.members);
    EXPECT_EQ(song.stored(), song.members);
}

// A removal says whether it was done: only the owner's is.
TEST(SongWorkspaceCollaborators, ARemovalSaysWhetherItWasDone)
{
    for (const SongRole role : {SongRole::owner, SongRole::editor}) {
        SCOPED_TRACE(rawValue(role).toStdString());
        SharedSong song(role, SessionKind::local, true);
        // The result is the only sign the caller gets of an editor's refusal, since no error
        // message is set for it.
        EXPECT_EQ(QCoro::waitFor(song.model->removeCollaborator(song.members.first())), role == SongRole::owner);
    }
}

}  // namespace
}  // namespace zoduze

/*
 * Exercises how the app model takes a project package into the local catalogue, how it writes a
 * song's catalogued records back to a package, and how it hands out workspace models. Each test
 * starts from the fixture's loaded model, with test access hooks such as adoptPackage and
 * writeProjectSnapshot where it needs them, and then reads the catalogue, the package or the
 * workspace back. Records get fixed times and new ids, so whole records and lists can be compared
 * by value. Setup rows go straight into the repository, each save waited for before the next step.
 */
#include "Models/AppModel/StudioAppModel.h"

#include "AppModelTestAccess.h"
#include "Domain/Coding/Text.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Sync/StudioCloudConfiguration.h"
#include "Sync/StudioSyncEngine.h"
#include "common/StudioTestFixture.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

using testing::StudioTestFixture;

// Times are whole seconds in UTC counted from one fixed base, so a record read back can equal the
// one saved whatever the clock says, and a larger argument means a later record.
QDateTime stampedAt(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(1700000000 + seconds, Qt::UTC);
}

// Makes the record only: no audio file is placed, and the digest is 64 repeated letters, not the
// hash of any content. The path is built from song id and label, so two takes of one song need
// different labels to get different paths.
SongTake take(const SongRecord& song, const QString& label, qint64 createdAt)
{
    SongTake result;
    result.id = Text::newUuid();
    result.songID = song.id;
    result.createdBy = song.ownerID;
    result.label = label;
    result.fileName = label + QStringLiteral(".m4a");
    result.relativeLocalPath = Text::uuidText(song.id) + u'/' + result.fileName;
    result.mimeType = QStringLiteral("audio/mp4");
    result.sha256 = QString(64, u'a');
    result.createdAt = stampedAt(createdAt);
    return result;
}

// A project with one record of every kind a package holds, its own take among them.
ZoduzeProjectV1 fullProject(const SongRecord& song)
{
    SongVersion version;
    version.id = Text::newUuid();
    version.songID = song.id;
    version.name = QStringLiteral("Demo");
    version.document = song.document;
    version.createdBy = song.ownerID;
    version.createdAt = stampedAt(1);
    Contributor contributor;
    contributor.id = Text::newUuid();
    contributor.songID = song.id;
    contributor.displayName = QStringLiteral("Ada");
    SplitProposal proposal;
    proposal.id = Text::newUuid();
    proposal.songID = song.id;
    proposal.proposalHash = QString(64, u'b');
    proposal.createdBy = song.ownerID;
    proposal.createdAt = stampedAt(2);
    ReviewFeedback feedback;
    feedback.id = Text::newUuid();
    feedback.songID = song.id;
    // Points at the version built above, so the feedback refers to a record that the same package
    // carries.
    feedback.versionID = version.id;
    feedback.authorName = QStringLiteral("Grace");
    feedback.anchor = FeedbackAnchor::general(QStringLiteral("Whole song"));
    feedback.body = QStringLiteral("Lift the chorus.");
    feedback.createdAt = stampedAt(3);
    // The take made here exists only in the package. Its label and new id let a test tell it from
    // cached and restored takes.
    return ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, song.id, song, {version},
                                 {take(song, QStringLiteral("In the package"), 4)}, {contributor}, {proposal},
                                 {feedback});
}

TEST(AppModelProjectCache, CachesEveryRecordButOnlyTheRestoredTakesAndQueuesNothing)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    LocalStudioRepository& catalogue = *TestAccess::repository(model);

    struct Row {
        const char* name;
        bool restores;
    };
    // Each row uses a new song, so both can share one catalogue, and the outbox check after the
    // loop covers both.
    for (const Row row : {Row{"without restored takes", false}, Row{"with restored takes", true}}) {
        SCOPED_TRACE(row.name);
        const SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
        // Saved as the very record the package will carry, so the equality check below shows that
        // adopting changes none of its fields.
        catalogue.saveSong(song, false).waitForFinished();
        const SongTake cached = take(song, QStringLiteral("Already cached"), 5);
        catalogue.saveTake(cached, false).waitForFinished();
        const ZoduzeProjectV1 project = fullProject(song);
        const SongTake restored = take(song, QStringLiteral("Restored"), 6);

        // The optional carries the choice: nullopt hands over no restored takes at all, a list
        // hands over those to be cached beside the existing one.
        StudioAppModelTestAccess::adoptPackage(model, project,
                                               row.restores ? std::optional(QList{restored}) : std::nullopt);

        EXPECT_EQ(catalogue.song(song.id).result(), song);
        EXPECT_EQ(catalogue.versions(song.id).result(), project.versions);
        EXPECT_EQ(catalogue.contributors(song.id).result(), project.contributors);
        EXPECT_EQ(catalogue.splitProposals(song.id).result(), project.splitProposals);
        EXPECT_EQ(catalogue.feedback(song.id).result(), project.feedback);
        // The package's own take list is never stored; what was cached before stays.
        const QList<SongTake> expected = row.restores ? QList{restored, cached} : QList{cached};
        EXPECT_EQ(catalogue.takes(song.id).result(), expected);
    }
    EXPECT_TRUE(catalogue.pendingOutbox(500).result().isEmpty());
}

TEST(AppModelProjectCache, SnapshotsASongWithoutChildrenAsItWasPassed)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    TestAccess::repository(model)->saveSong(song, false).waitForFinished();
    // Changed in memory only. The catalogue still holds "Harbour", so a snapshot equal to `song`
    // must have used the argument and not the stored row.
    song.title = QStringLiteral("Harbour, retitled");

    const ZoduzeProjectV1 snapshot = StudioAppModelTestAccess::projectSnapshot(model, song);

    // Compared with the literal and not with zoduzeProjectSchemaVersion, so a changed constant
    // fails here.
    EXPECT_EQ(snapshot.schemaVersion, 1);
    EXPECT_EQ(snapshot.projectID, song.id);
    EXPECT_EQ(snapshot.song, song);
    EXPECT_TRUE(snapshot.versions.isEmpty());
    EXPECT_TRUE(snapshot.takes.isEmpty());
    EXPECT_TRUE(snapshot.contributors.isEmpty());
    EXPECT_TRUE(snapshot.splitProposals.isEmpty());
    EXPECT_TRUE(snapshot.feedback.isEmpty());
    EXPECT_TRUE(snapshot.attachments.isEmpty());
    EXPECT_EQ(snapshot.syncMetadata, std::nullopt);
}

TEST(AppModelProjectCache, WritesTheSnapshotOnlyOverARegisteredPackage)
{
    StudioTestFixture fixture;
    QList<ZoduzeProjectWriteCheckpoint> writes;
    // Set before loadedAppModel(), so the model is built with the checkpoint in place. Every
    // checkpoint that its package writes reach is then recorded in order.
    fixture.adjustEnvironment = [&](StudioAppModel::Environment& environment) {
        environment.projectWriteCheckpoint = [&](ZoduzeProjectWriteCheckpoint point) { writes.append(point); };
    };
    StudioAppModel& model = fixture.loadedAppModel();

    // This song has a catalogue row but no registered package location, so the snapshot call must
    // not reach a single checkpoint.
    const SongRecord draft = StudioTestFixture::makeSong(QStringLiteral("Catalogue only"));
    TestAccess::repository(model)->saveSong(draft, false).waitForFinished();
    StudioAppModelTestAccess::writeProjectSnapshot(model, draft);
    EXPECT_TRUE(writes.isEmpty());

    SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    const QString package = fixture.writeSongPackage(song);
    const ZoduzeProjectV1 project = fullProject(song);
    // Puts the versions and feedback into the catalogue. The song passed to the snapshot call
    // carries neither, so finding them in the written package shows that they were gathered from
    // there.
    StudioAppModelTestAccess::adoptPackage(model, project, std::nullopt);
    // Drops the checkpoints reached during setup, so the last one checked below belongs to the
    // snapshot write.
    writes.clear();
    song.status = SongStatus::archived;
    StudioAppModelTestAccess::writeProjectSnapshot(model, song);

    EXPECT_EQ(writes.last(), ZoduzeProjectWriteCheckpoint::committed);
    const ZoduzeProjectV1 written = TestAccess::projectStore(model)->read(package).result();
    EXPECT_EQ(written.song, song);
    EXPECT_EQ(written.versions, project.versions);
    EXPECT_EQ(written.feedback, project.feedback);
    EXPECT_EQ(model.errorMessage(), std::nullopt);
}

TEST(AppModelWorkspaceRegistry, HandsOutOneModelPerSongWithTheCreditItWasMadeWith)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const QUuid first = Text::newUuid();

    // The registry is keyed by song id: the same id gives the same object, and the new id used
    // further down gives another.
    const auto workspace = model.makeWorkspaceModel(first);
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(model.makeWorkspaceModel(first), workspace);
    // Made once: one tone output for one sketch player.
    EXPECT_EQ(fixture.toneOutputs.size(), 1);
    EXPECT_EQ(workspace->songID(), first);
    // Addresses are compared here and in the next lines: the workspace has to work on the app
    // model's own stores, recorder and player, since equal but separate objects would not share
    // state.
    EXPECT_EQ(&TestAccess::repository(*workspace), TestAccess::repository(model).get());
    EXPECT_EQ(&TestAccess::audioStore(*workspace), TestAccess::audioStore(model).get());
    EXPECT_EQ(&TestAccess::recorder(*workspace), &TestAccess::recorder(model));
    EXPECT_EQ(&TestAccess::playback(*workspace), &TestAccess::playback(model));
    EXPECT_EQ(&TestAccess::projectStore(*workspace), TestAccess::projectStore(model).get());
    EXPECT_EQ(workspace->session(), model.session());
    // No profile has been saved yet, so the credit comes from the local defaults.
    EXPECT_EQ(workspace->localProfileID(), std::nullopt);
    EXPECT_EQ(workspace->localCreditName(), QStringLiteral("Local Writer"));
    EXPECT_EQ(workspace->localCreditRole(), QStringLiteral("Writer / composer"));
    EXPECT_EQ(workspace->cloudConfiguration(), std::nullopt);
    EXPECT_EQ(TestAccess::syncEngine(*workspace), nullptr);

    // A profile saved afterwards reaches the workspaces made after it, not the one that exists.
    LocalWriterProfileV1 profile;
    profile.id = Text::newUuid();
    profile.displayName = QStringLiteral("Ada");
    profile.creditName = QStringLiteral("A. Lovelace");
    profile.primaryRole = WriterPrimaryRole::producer;
    // The two names differ on purpose of the checks below: creditName becomes the credit, while
    // displayName becomes the session's name.
    StudioAppModelTestAccess::setLocalProfile(model, profile);

    EXPECT_EQ(workspace->localCreditName(), QStringLiteral("Local Writer"));
    EXPECT_EQ(workspace->localCreditRole(), QStringLiteral("Writer / composer"));
    EXPECT_EQ(workspace->session()->displayName, QStringLiteral("Local Writer"));
    const auto later = model.makeWorkspaceModel(Text::newUuid());
    EXPECT_EQ(later->localProfileID(), profile.id);
    EXPECT_EQ(later->localCreditName(), QStringLiteral("A. Lovelace"));
    EXPECT_EQ(later->localCreditRole(), QStringLiteral("Producer"));
    EXPECT_EQ(later->session()->displayName, QStringLiteral("Ada"));

    // Each workspace loads its song (here: finds none) on its own; let that end before the models go.
    fixture.waitFor([&] { return !workspace->isLoading() && !later->isLoading(); }, 1000);
}

// Needs the workspace's own load, which starts in its constructor.
TEST(AppModelWorkspaceRegistry, TwoRequestsForASongStartOneLoad)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    fixture.writeSongPackage(song);

    const auto workspace = model.makeWorkspaceModel(song.id);
    int loadsEnded = 0;
    // The load is already under way when this is connected, so what gets counted is its end, which
    // arrives once the event loop runs. The signal also fires when a load begins, hence the test
    // for not loading.
    QObject::connect(workspace.get(), &SongWorkspaceModel::isLoadingChanged, [&] {
        if (!workspace->isLoading()) ++loadsEnded;
    });
    EXPECT_EQ(model.makeWorkspaceModel(song.id), workspace);

    ASSERT_TRUE(fixture.waitFor([&] { return !workspace->isLoading(); }));
    // A second load would end too, a little later.
    QTest::qWait(200);
    EXPECT_EQ(loadsEnded, 1);
    ASSERT_TRUE(workspace->song());
    EXPECT_EQ(workspace->song()->id, song.id);
}

}  // namespace
}  // namespace zoduze

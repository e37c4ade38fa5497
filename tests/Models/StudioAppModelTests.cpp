/*
 * Builds StudioAppModel in controlled homes and checks what its start-up makes of them: the
 * environment it runs on, the stores it opens, the messages it raises and the writer it settles
 * on. A home or fixture comes before the model, and whatever a test puts on disk, in UserDefaults
 * or in TMPDIR beforehand is what the start-up finds. The model's private parts are reached
 * through TestAccess. Loading runs on after construction, so tests that need its result wait for
 * it through loadedAppModel() or the event loop before they check.
 */
#include "Models/AppModel/StudioAppModel.h"

#include "Audio/ArchiveIntakeStore.h"
#include "Audio/AudioFileStore.h"
#include "Domain/Coding/Text.h"
#include "Foundation/UserDefaults.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Persistence/LocalStudioRepository.h"
#include "Persistence/LocalWriterProfileStore.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Sync/StudioCloudConfiguration.h"
#include "Sync/StudioCloudServices.h"
#include "Sync/StudioSyncEngine.h"
#include "common/AudioFixtures.h"
#include "common/FakeCaptureDevice.h"
#include "common/FakeTakePlayer.h"
#include "common/FakeToneOutput.h"
#include "common/RecordingFileManagerService.h"
#include "common/StudioTestFixture.h"
#include "common/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

// What the application gets: it passes nothing.
TEST(StudioAppModelEnvironment, ByDefaultTheModelRunsOnTheSystemsDevices)
{
    // Declared before the model, so it is destroyed after it: the home is still there while the
    // model shuts down.
    testing::TestHome home;
    StudioAppModel model;

    EXPECT_FALSE(TestAccess::recorder(model).isRecording());
    EXPECT_FALSE(TestAccess::playback(model).isPlaying());
    EXPECT_NE(model.environment().fileManager, nullptr);
    EXPECT_NE(model.environment().makeToneOutput(), nullptr);
    // The device player reads the file before it opens any output, so a missing one is refused on any machine.
    EXPECT_THROW(model.environment().makeTakePlayer(home.filePath(QStringLiteral("missing.m4a"))), StudioError);
    // The optional hooks test as false when nobody supplied them, unlike the device factories and
    // the file manager above, which have defaults.
    EXPECT_FALSE(model.environment().projectWriteCheckpoint);
    EXPECT_FALSE(model.environment().ideaWriteCheckpoint);
    EXPECT_FALSE(model.isCloudConfigured());
    EXPECT_FALSE(model.environment().sessionReplacement);
}

// What a test gets: every device and service is its fake.
TEST(StudioAppModelEnvironment, ATestBuildsTheModelOnFakes)
{
    testing::TestHome home;
    // The recorder is built once, yet it must notice when `available` changes further down. The
    // fake therefore has to read these controls at each request, and they have to outlive the
    // model.
    testing::FakeCaptureDevice::Controls microphone;
    microphone.available = false;
    testing::FakeTakePlayers players;
    // Plain pointers for comparison; they own nothing. Each output belongs to whoever called the
    // factory, so an entry dangles once that caller lets go.
    QList<testing::FakeToneOutput*> toneOutputs;
    auto fileManager = std::make_shared<testing::RecordingFileManagerService>();
    QList<ZoduzeProjectWriteCheckpoint> projectCheckpoints;

    // The lambdas capture the test's locals by reference. Those locals are declared above the
    // model, so they are destroyed after it and a late call from the model still finds them alive.
    StudioAppModel model({
        .makeCaptureDevice = [&] { return std::make_unique<testing::FakeCaptureDevice>(microphone); },
        .makeTakePlayer = players.factory(),
        .makeToneOutput =
            [&] {
                auto output = std::make_unique<testing::FakeToneOutput>();
                // The address is noted before ownership leaves with the return; moving the
                // unique_ptr does not move the object, so the address stays right.
                toneOutputs.append(output.get());
                return output;
            },
        .fileManager = fileManager,
        .projectWriteCheckpoint = [&](ZoduzeProjectWriteCheckpoint point) { projectCheckpoints.append(point); },
    });

    // Asked twice around a change of the controls: refused while the fake microphone is
    // unavailable, granted afterwards by the same recorder. This shows that the model records
    // through the fake.
    EXPECT_FALSE(TestAccess::recorder(model).requestPermission());
    microphone.available = true;
    EXPECT_TRUE(TestAccess::recorder(model).requestPermission());

    // The process's take player plays through the fake players.
    QTemporaryDir audio;
    AudioFileStore store(audio.path());
    SongTake take;
    take.id = Text::newUuid();
    take.songID = Text::newUuid();
    take.label = QStringLiteral("Verse");
    take.fileName = QStringLiteral("Verse.m4a");
    // The path is relative to the store's root and has the shape song id, slash, take id, dash,
    // file name. The folder of the song is made next, before the file is written into it.
    take.relativeLocalPath = Text::uuidText(take.songID) + u'/' + Text::uuidText(take.id) + u'-' + take.fileName;
    ASSERT_TRUE(QDir().mkpath(audio.filePath(Text::uuidText(take.songID))));
    testing::writeFile(audio.filePath(take.relativeLocalPath), "audio");
    const QFuture<void> toggled = TestAccess::playback(model).toggle(take, store);
    // toggle() finishes later, so the test waits with the event loop running, up to the five
    // seconds qWaitFor allows by default. The assertions here and on the next line stop the test
    // before players[0] is read from an empty list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toggled.isFinished(); }));
    ASSERT_EQ(players.players.size(), 1);
    EXPECT_TRUE(players.players[0]->playing);
    EXPECT_TRUE(TestAccess::playback(model).isPlaying());

    // Held in a local so that the recorded pointer still refers to a living object when compared.
    // The one-entry list also proves that the model has made no other tone output up to here.
    const auto toneOutput = model.environment().makeToneOutput();
    EXPECT_EQ(toneOutputs, QList<testing::FakeToneOutput*>{static_cast<testing::FakeToneOutput*>(toneOutput.get())});

    // No such file exists; the fake just records the path it was asked to show.
    model.environment().fileManager->reveal(home.filePath(QStringLiteral("Song.vtr")));
    EXPECT_EQ(fileManager->revealed, QStringList{home.filePath(QStringLiteral("Song.vtr"))});

    model.environment().projectWriteCheckpoint(ZoduzeProjectWriteCheckpoint::committed);
    EXPECT_EQ(projectCheckpoints, QList{ZoduzeProjectWriteCheckpoint::committed});

    // The start-up that began while the test waited ends before the model goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.isLoading(); }));
}

TEST(StudioAppModelEnvironment, ATestStartsWithACloudStateAndReplacesTheSessionWhileTheModelRuns)
{
    testing::TestHome home;
    // The fields are the user id, email, display name and the local-development flag. The local
    // session has no email and the flag set; the cloud one is the reverse.
    const StudioSession local{Text::newUuid(), QString(), QStringLiteral("Local Writer"), true};
    const StudioSession cloud{Text::newUuid(), QStringLiteral("writer@example.com"), QStringLiteral("Ada"), false};
    // Shared by the test and the model: the test keeps its handle so that it can push a new
    // session into a model that is already running.
    auto replacement = std::make_shared<StudioSessionReplacement>();
    StudioAppModel model({
        .cloudConfiguration = StudioCloudConfiguration{QUrl(QStringLiteral("https://backend.example.com")),
                                                       QStringLiteral("publishable"),
                                                       QUrl(QStringLiteral("zoduze-studio://auth/callback")),
                                                       QUrl(QStringLiteral("https://review.example.com/review"))},
        .session = local,
        .sessionReplacement = replacement,
    });
    EXPECT_TRUE(model.isCloudConfigured());
    EXPECT_EQ(model.session(), local);

    int changes = 0;
    // Connected before the replacement, and without a context object, so the lambda runs directly
    // in the emitting thread. No event loop runs between replace() and the count, which means the
    // signal has to arrive within that call, exactly once.
    QObject::connect(&model, &StudioAppModel::sessionChanged, [&] { ++changes; });
    replacement->replace(cloud);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model.session(), cloud);
}

LocalWriterProfileV1 profile(const QString& displayName, std::optional<QString> creditName, WriterPrimaryRole role)
{
    return testing::StudioTestFixture::makeProfile(displayName, std::move(creditName), role);
}

// Saves the profile where the model will look for it.
void storeProfile(const LocalWriterProfileV1& stored)
{
    // Blocks until the save has ended; a model made right afterwards could otherwise start before
    // the profile is on disk.
    LocalWriterProfileStore(LocalWriterProfileStore::defaultRootPath()).save(stored, std::nullopt).waitForFinished();
}

// Points the temporary folder elsewhere while it lives; the sandboxes of blocked models land there.
class TemporaryFolderOverride {
public:
    explicit TemporaryFolderOverride(const QString& path)
        : m_had(qEnvironmentVariableIsSet("TMPDIR"))
        , m_previous(qgetenv("TMPDIR"))
    {
        // The members have saved the old value by now, since initialisers run before the body. The
        // environment belongs to the whole process, so other code sees the change too while this
        // object lives.
        qputenv("TMPDIR", QFile::encodeName(path));
    }
    ~TemporaryFolderOverride()
    {
        // qgetenv gives an empty array both for an unset variable and for an empty one. The flag
        // tells them apart, so a variable that was unset is removed again instead of being left
        // empty.
        if (m_had) qputenv("TMPDIR", m_previous);
        else qunsetenv("TMPDIR");
    }

private:
    bool m_had;
    QByteArray m_previous;
};

TEST(StudioAppModelStartup, StartsOnTheStoresOfTheHomeOrBlocksOnASandbox)
{
    const QString garbage = QStringLiteral("this is not a database");
    struct Row {
        const char* name;
        std::function<void(testing::StudioTestFixture&)> prepare;
        // The defaults from here on describe a first launch, so a row names just what differs. An
        // empty prefix is itself an expectation: it demands that there is no such message at all.
        bool blocked = false;
        std::optional<QString> recoveryMessagePrefix{};
        std::optional<QString> errorPrefix{};
        QString sessionName = StudioAppModel::localWriterName;
        bool hasProfile = false;
        bool offersOnboarding = true;
    };
    const QString profilePrefix = QStringLiteral("Zoduze could not open the local writer profile: ");
    const QString rebuilt = QStringLiteral(
        "Zoduze rebuilt its local catalogue after the cache could not be opened. Your project and Idea packages "
        "were not changed.");
    const Row rows[] = {
        {.name = "first launch", .prepare = [](auto&) {}},
        {.name = "stored identifier is not a UUID",
         .prepare =
             [](auto&) {
                 // "writer-7" does not parse as a UUID. The checks below require a stored
                 // identifier that does, so the model must have replaced this one.
                 UserDefaults().setString(StudioAppModel::localWriterIdentifierKey, QStringLiteral("writer-7"));
             }},
        {.name = "stored profile",
         .prepare =
             [](auto&) { storeProfile(profile(QStringLiteral("Ada"), std::nullopt, WriterPrimaryRole::artist)); },
         .sessionName = QStringLiteral("Ada"),
         .hasProfile = true,
         .offersOnboarding = false},
        {.name = "onboarding already seen",
         .prepare = [](auto&) { UserDefaults().setBoolean(StudioAppModel::profileOnboardingSeenKey, true); },
         .offersOnboarding = false},
        {.name = "damaged catalogue",
         .prepare =
             [&](auto&) {
                 // 22 characters repeated 200 times make 4400 bytes, well past SQLite's 100-byte
                 // header, so the file is neither empty nor a database. The row still expects
                 // unblocked storage: a catalogue can be rebuilt from the packages, which is what
                 // the message says.
                 testing::StudioTestFixture::placeFile(testing::StudioTestFixture::applicationSupportPath()
                                                           + QStringLiteral("/studio.sqlite"),
                                                       garbage.toUtf8().repeated(200));
             },
         .recoveryMessagePrefix = rebuilt},
        {.name = "unreadable profile",
         .prepare =
             [](auto&) {
                 // A profile that cannot be parsed is an ordinary error and does not block
                 // storage. The session falls back to the local writer's name and the onboarding
                 // is still offered.
                 testing::StudioTestFixture::placeFile(LocalWriterProfileStore::defaultRootPath()
                                                           + LocalWriterProfileStore::profileFileName,
                                                       "{ not json");
             },
         .errorPrefix = profilePrefix},
        {.name = "data folder is a file",
         .prepare =
             [](auto&) {
                 // A plain file stands where the data folder belongs, so no store can be opened
                 // beneath it. Of these rows, this is the one that ends up blocked.
                 testing::StudioTestFixture::placeFile(testing::StudioTestFixture::applicationSupportPath(),
                                                       "in the way");
             },
         .blocked = true,
         .recoveryMessagePrefix = QStringLiteral("Zoduze could not open its data folder: "),
         .offersOnboarding = false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh fixture for each row keeps files and settings of one case out of the next.
        testing::StudioTestFixture fixture;
        const TemporaryFolderOverride temporary(fixture.home.filePath(QStringLiteral("tmp")));
        QDir().mkpath(fixture.home.filePath(QStringLiteral("tmp")));
        // Has to come before appModel(), because the start-up reads what is prepared here.
        row.prepare(fixture);

        StudioAppModel& model = fixture.appModel();
        // Blocked storage has nothing to load: the model is ready as it is made.
        EXPECT_EQ(model.isLoading(), !row.blocked);
        fixture.loadedAppModel();

        EXPECT_EQ(model.storageIsBlocked(), row.blocked);
        if (row.recoveryMessagePrefix) {
            // Guards the dereferences that follow. A failed ASSERT leaves the whole test function,
            // so the remaining rows are not run either.
            ASSERT_TRUE(model.storageRecoveryMessage());
            EXPECT_TRUE(model.storageRecoveryMessage()->startsWith(*row.recoveryMessagePrefix))
                << model.storageRecoveryMessage()->toStdString();
            // The message joins a reason to further text that begins with a full stop. A reason
            // that kept its own final stop would give "..", for example "failed.. Local editing".
            EXPECT_FALSE(model.storageRecoveryMessage()->contains(QStringLiteral("..")))
                << model.storageRecoveryMessage()->toStdString();
        } else {
            EXPECT_EQ(model.storageRecoveryMessage(), std::nullopt);
        }
        if (row.errorPrefix) {
            ASSERT_TRUE(model.errorMessage());
            EXPECT_TRUE(model.errorMessage()->startsWith(*row.errorPrefix)) << model.errorMessage()->toStdString();
        } else {
            EXPECT_EQ(model.errorMessage(), std::nullopt);
        }

        // The session is the local writer's, under the stored identifier, named by the profile when there is one.
        const auto storedID = UserDefaults().string(StudioAppModel::localWriterIdentifierKey);
        // Each assertion makes the next step possible: the identifier exists, it parses, and there
        // is a session to compare it with.
        ASSERT_TRUE(storedID);
        ASSERT_TRUE(Text::parseUuid(*storedID));
        ASSERT_TRUE(model.session());
        EXPECT_EQ(model.session()->userID, *Text::parseUuid(*storedID));
        EXPECT_EQ(model.session()->displayName, row.sessionName);
        EXPECT_TRUE(model.session()->isLocalDevelopment);
        EXPECT_EQ(model.session()->email, QString());
        EXPECT_EQ(model.localProfile().has_value(), row.hasProfile);
        EXPECT_EQ(model.shouldPresentProfileOnboarding(), row.offersOnboarding);

        // Without a cloud configuration there is neither an authentication service nor a sync
        // engine, whether storage is blocked or not.
        EXPECT_EQ(model.cloudConfiguration(), std::nullopt);
        EXPECT_EQ(TestAccess::authService(model), nullptr);
        EXPECT_EQ(TestAccess::syncEngine(model), nullptr);

        if (row.blocked) {
            EXPECT_TRUE(model.storageRecoveryMessage()->endsWith(
                QStringLiteral(". Local editing is blocked until this storage problem is resolved.")));
            // Every store works in one sandbox of the temporary folder, which stays there.
            const QString sandbox = QFileInfo(TestAccess::audioStore(model)->rootPath()).path();
            // The sandbox is the parent of the audio root, and its own parent must be the
            // temporary folder, which on Unix QDir::tempPath() takes from the TMPDIR set above.
            EXPECT_EQ(QFileInfo(sandbox).path(), QDir::tempPath());
            EXPECT_TRUE(QFileInfo(sandbox).fileName().startsWith(QStringLiteral("Zazadu Vodoro Recovery-")));
            // The prefix checked above is 23 characters long, dash included, so mid(23) is the
            // rest of the name and must be a UUID by itself.
            EXPECT_TRUE(Text::parseUuid(QFileInfo(sandbox).fileName().mid(23)));
            EXPECT_EQ(TestAccess::ideaStore(model)->rootPath(), sandbox + QStringLiteral("/Ideas"));
            EXPECT_EQ(TestAccess::archiveIntakeStore(model)->rootPath(), sandbox + QStringLiteral("/Archive Intake"));
            EXPECT_EQ(TestAccess::profileStore(model)->rootPath(), sandbox + QStringLiteral("/Profile"));
            EXPECT_TRUE(model.songs().isEmpty());
            EXPECT_TRUE(model.ideas().isEmpty());
            // The sandbox catalogue works.
            TestAccess::repository(model)
                ->saveSong(testing::StudioTestFixture::makeSong(QStringLiteral("Draft")), false)
                .waitForFinished();
        } else {
            EXPECT_EQ(TestAccess::audioStore(model)->rootPath(), AppPaths::current()->audio());
        }
    }
}

// When not even the temporary folder can hold a sandbox there is nothing to work on: the model stays
// blocked, and every operation does nothing.
TEST(StudioAppModelStartup, WithoutAnyStorageEveryOperationDoesNothing)
{
    testing::StudioTestFixture fixture;
    testing::StudioTestFixture::placeFile(testing::StudioTestFixture::applicationSupportPath(), "in the way");
    // placeFile gives back the path of the file it wrote, so TMPDIR names a plain file and no
    // sandbox folder can be made under it.
    const TemporaryFolderOverride temporary(
        testing::StudioTestFixture::placeFile(fixture.home.filePath(QStringLiteral("tmp")), "file"));

    StudioAppModel& model = fixture.appModel();
    EXPECT_TRUE(model.storageIsBlocked());
    EXPECT_FALSE(model.isLoading());
    ASSERT_TRUE(model.storageRecoveryMessage());
    EXPECT_TRUE(model.storageRecoveryMessage()->startsWith(QStringLiteral("Zoduze could not open its data folder: ")));
    EXPECT_FALSE(model.storageRecoveryMessage()->contains(QStringLiteral("..")));
    // The stores are null here, not sandboxed as in the blocked row above, so the calls below must
    // cope without them.
    EXPECT_EQ(TestAccess::repository(model), nullptr);
    EXPECT_EQ(TestAccess::audioStore(model), nullptr);

    testing::StudioTestFixture::run(model.refreshLibrary());
    model.refreshRecoveryCandidates();
    model.scheduleLibraryRefresh();
    // Twice the refresh delay, so that a refresh scheduled above would have come due and shown any
    // error before the checks.
    QTest::qWait(int(StudioAppModel::libraryRefreshDelay.count()) * 2);
    EXPECT_EQ(model.makeWorkspaceModel(Text::newUuid()), nullptr);
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    ASSERT_TRUE(model.session());
    EXPECT_EQ(model.session()->displayName, StudioAppModel::localWriterName);
}

// Settings that cannot be written keep their values for the run, and the writer hears of it once.
TEST(StudioAppModelSettings, SettingsThatCannotBeSavedAreToldOnceAndKeptForTheRun)
{
    testing::StudioTestFixture fixture;
    // Done before the model is made, so that its very first attempt to store the writer identifier
    // already fails.
    ASSERT_TRUE(QDir().mkpath(UserDefaults().filePath()));  // a folder where the settings file belongs
    StudioAppModel& model = fixture.loadedAppModel();

    ASSERT_TRUE(model.errorMessage());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Zoduze could not save its settings: a folder "
                                                                "stands where the file “%1”")
                                                     .arg(UserDefaults().filePath())))
        << model.errorMessage()->toStdString();
    // The local writer stays one writer.
    const QUuid writer = model.localWriterID();
    // Asked a second time on purpose: an identifier that was generated but not kept would differ
    // from call to call.
    EXPECT_EQ(model.localWriterID(), writer);
    EXPECT_EQ(model.session()->userID, writer);
    // A new UserDefaults object reads the same identifier although no file could be written, so
    // the values are shared between instances in memory.
    EXPECT_EQ(UserDefaults().string(StudioAppModel::localWriterIdentifierKey), Text::uuidText(writer));

    // Put off, the onboarding stays put off for the run; no second message.
    model.setErrorMessage(std::nullopt);
    // False reports that the value was not saved; the next line shows that it is nevertheless the
    // value read back.
    EXPECT_FALSE(UserDefaults().setBoolean(StudioAppModel::profileOnboardingSeenKey, true));
    EXPECT_EQ(UserDefaults().boolean(StudioAppModel::profileOnboardingSeenKey), true);
    // Delivers what is still queued, so that a second message on its way would be seen by the
    // check below, which relies on the message having been cleared.
    QCoreApplication::processEvents();
    EXPECT_EQ(model.errorMessage(), std::nullopt);
}

TEST(StudioAppModelWriterIdentity, CreditsTheProfileOrTheLocalWriter)
{
    struct Row {
        const char* name;
        std::optional<LocalWriterProfileV1> profile;
        QString displayName;
        QString creditName;
        QString role;
    };
    // Without a credit name the display name stands in, as for Grace. The role is the wording
    // shown to people: `other` reads "Contributor", and no profile at all reads "Writer /
    // composer".
    const Row rows[] = {
        {"no profile", std::nullopt, QStringLiteral("Local Writer"), QStringLiteral("Local Writer"),
         QStringLiteral("Writer / composer")},
        {"profile with a credit name",
         profile(QStringLiteral("Ada"), QStringLiteral("A. Lovelace"), WriterPrimaryRole::composer),
         QStringLiteral("Ada"), QStringLiteral("A. Lovelace"), QStringLiteral("Composer")},
        {"profile without a credit name", profile(QStringLiteral("Grace"), std::nullopt, WriterPrimaryRole::other),
         QStringLiteral("Grace"), QStringLiteral("Grace"), QStringLiteral("Contributor")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing::StudioTestFixture fixture;
        if (row.profile) storeProfile(*row.profile);
        StudioAppModel& model = fixture.loadedAppModel();

        EXPECT_EQ(model.localWriterDisplayName(), row.displayName);
        EXPECT_EQ(model.localWriterCreditName(), row.creditName);
        EXPECT_EQ(model.localWriterRole(), row.role);
        // The profile's own id; without one the stored local writer identifier, which the session carries.
        EXPECT_EQ(model.localWriterID(), row.profile ? row.profile->id : model.session()->userID);
    }
}

}  // namespace
}  // namespace zoduze

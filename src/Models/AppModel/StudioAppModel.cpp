/*
 * Builds the application model: opens the stores or falls back to a sandbox, chooses the session,
 * and starts the start-up chain from the event loop. The constructor keeps an order, because the
 * early listing and start-up work on what openStorage has put in place. State lives in one private
 * object, which the accessors read and which the setters change through assign, together with the
 * matching signal. Errors share one message slot, where a settings failure waits its turn behind
 * another error. Idleness is worked out from a count of running operations, the loading flag and
 * the refresh timer.
 */
#include "Models/AppModel/StudioAppModel.h"
#include "Models/AppModel/internal/StudioAppModelPrivate.h"

#include "Audio/ArchiveIntakeStore.h"
#include "Domain/Coding/Text.h"
#include "Foundation/AppPaths.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/UserDefaults.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/internal/ContextAwait.h"
#include "Models/internal/ErrorText.h"
#include "Models/internal/PackageSaves.h"
#include "Persistence/LocalStudioRepository.h"
#include "Persistence/LocalWriterProfileStore.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Sync/StudioCloudConfiguration.h"
#include "Sync/StudioCloudServices.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace zoduze {

StudioAppModel::StudioAppModel()
    : StudioAppModel(Environment{})
{
}

// Members are initialised in the order the class declares them, not the order of this list, so
// m_environment has to be declared ahead of the recorder, the playback and the project store,
// which read it here.
StudioAppModel::Private::Private(Environment environment)
    : m_environment(std::move(environment))
    , m_recorder(m_environment->makeCaptureDevice())
    , m_playback(m_environment->makeTakePlayer)
    , m_projectStore(std::make_shared<ZoduzeProjectPackageStore>(m_environment->projectWriteCheckpoint,
                                                                 m_environment->projectStagingObserver))
{
}

StudioAppModel::StudioAppModel(Environment environment)
    : d(std::make_unique<Private>(std::move(environment)))
{
    d->m_cloudServices = d->m_environment->cloudServices ? d->m_environment->cloudServices
                                                         : makeSystemCloudServiceFactory();
    connect(&d->m_recorder, &StudioAudioRecorder::changed, this, &StudioAppModel::recordingChanged);
    // A single shot that is started again while it waits begins its delay afresh, so a burst of
    // requests within libraryRefreshDelay ends in one refreshLibrary. While it waits, isIdle is
    // false.
    d->m_loadTask.setSingleShot(true);
    d->m_loadTask.setInterval(libraryRefreshDelay);
    connect(&d->m_loadTask, &QTimer::timeout, this, [this] { refreshLibrary(); });
    // Settings are written from many places; whichever first finds them unsaved is told to the writer here.
    NotificationCenter::defaultCenter().observe(
        QString::fromLatin1(NotificationName::settingsNotSaved), this,
        [this](const QVariant& reason) { settingsNotSaved(reason.toString()); });
    // The observer hears only what is posted from now on; a failure from before the model existed
    // is picked up here. Hearing of it both ways does no harm, as settingsNotSaved speaks once.
    if (const auto reason = UserDefaults().unsavedReason()) settingsNotSaved(*reason);

    // Has to come before the blocked check and the early library reads below, which depend on its
    // outcome.
    openStorage();

    // The build never configures the cloud; only a test hands the model a configuration.
    d->m_cloudConfiguration = d->m_environment->cloudConfiguration;
    d->m_authService = nullptr;
    // A session handed in wins. The local one carries the fixed name until restoreLocalProfile
    // finds a profile and replaces it with one under the profile's name.
    d->m_session = d->m_environment->session ? d->m_environment->session : localSession(localWriterName);

    if (d->m_environment->sessionReplacement)
        connect(
            d->m_environment->sessionReplacement.get(), &StudioSessionReplacement::replaced, this,
            [this](const StudioSession& session) { assign(d->m_session, session, &StudioAppModel::sessionChanged); });

    // No start-up chain runs on blocked storage, even when the sandbox opened, so the flags
    // restoreSession would clear are cleared here; otherwise isIdle would stay false. They are set
    // without signals, as nothing can be connected to a model still under construction.
    if (d->m_storageIsBlocked) {
        d->m_isLoading = false;
        d->m_isReconcilingProjects = false;
        return;
    }
    // The catalogue lists the library while the window is made; a rebuilt catalogue registers its projects
    // first.
    if (d->m_recoveredProjectLocations->isEmpty()) d->m_earlyListing = d->startLibraryReads();
    // From the event loop, so that the model is complete and connected before the first step publishes.
    QTimer::singleShot(0, this, [this] { startUp(); });
}

// The second step waits for the first, so that the library restoreSession lists already holds the
// projects registered again. With nothing recovered, the first step ends at once.
QCoro::Task<> StudioAppModel::startUp()
{
    QCoro::Task<> registering = registerRecoveredProjects();
    co_await registering;
    QCoro::Task<> restoring = restoreSession();
    co_await restoring;
}

// Brings the packages openStorage learned of back into a rebuilt catalogue, one after the other:
// each is read, its original recordings are restored to the audio store, and the result goes
// through takeIn.
QCoro::Task<> StudioAppModel::registerRecoveredProjects()
{
    // The list is emptied as it is taken, so another run would find nothing left to register.
    const QList<LocalProjectLocation> locations = std::exchange(*d->m_recoveredProjectLocations, {});
    if (locations.isEmpty() || !d->m_repository) co_return;
    std::optional<QString> failure;
    for (const LocalProjectLocation& location : locations) {
        // A package that is gone has nothing to register again; the library never lists it now.
        if (!QFileInfo::exists(location.packagePath)) continue;
        try {
            // Only the song the location was registered for: another song's package there is not it.
            ZoduzeOpenedProject read = co_await internal::awaitWhileAlive(
                this,
                d->m_projectStore->readForOpening(location.packagePath, location.songID, std::nullopt,
                                                  d->m_audioStore->rootPath()));
            // Has to run before the arrival is built, which moves the project, takes included, out
            // of read.
            QList<SongTake> restoredTakes = co_await internal::awaitWhileAlive(
                this, d->m_audioStore->restoreProjectOriginals(location.packagePath, read.project->takes));
            PackageArrival arrival{std::move(*read.project), std::move(restoredTakes), internal::saveMarkOf(read.mark),
                                   location.packagePath, std::move(read.stamp)};
            arrival.registersLocation = true;
            arrival.isPinned = location.isPinned;
            // The mark is still needed after the arrival is built: if the catalogue has text the
            // package lacks, takeIn passes it on as the state the package is expected to be in
            // when it is written again.
            QCoro::Task<std::optional<SongAdoption>> takingIn = takeIn(std::move(arrival), read.mark);
            co_await takingIn;
        } catch (...) {
            // One package that does not read keeps none of the others out.
            if (!failure) failure = internal::currentErrorText();
        }
    }
    // Only the first failure is told. If the second and third of three packages fail, the message
    // carries the second's reason, and the first is registered all the same.
    if (failure)
        setErrorMessage(QStringLiteral("Some projects could not be added to the rebuilt catalogue: ") + *failure);
}

const std::optional<StudioCloudConfiguration>& StudioAppModel::cloudConfiguration() const
{
    return d->m_cloudConfiguration;
}

// The scheme alone decides; host, path and query are not compared here.
bool StudioAppModel::isSignInRedirect(const QUrl& url)
{
    return url.scheme() == StudioCloudConfiguration::signInRedirectURL().scheme();
}

bool StudioAppModel::isCloudConfigured() const
{
    return d->m_cloudConfiguration.has_value();
}

// Defaulted here rather than in the header because the unique pointer needs the complete Private
// type to destroy it.
StudioAppModel::~StudioAppModel() = default;

// The same recorder is handed to each workspace makeWorkspaceModel builds, so this is true for a
// song's take as well as for an idea; recordingContextID tells whose it is.
bool StudioAppModel::isRecording() const
{
    return d->m_recorder.isRecording();
}

std::optional<QUuid> StudioAppModel::recordingContextID() const
{
    return d->m_recorder.recordingContextID();
}

double StudioAppModel::recordingElapsed() const
{
    return d->m_recorder.elapsed();
}

float StudioAppModel::recordingLevel() const
{
    return d->m_recorder.level();
}

// Cancels whatever is being recorded without asking for its context, unlike stopIdeaRecording.
void StudioAppModel::discardRecording()
{
    d->m_recorder.cancel();
}

// The playback is shared with the song workspaces, so this also stops a take that one of them
// started.
void StudioAppModel::stopTakePlayback()
{
    d->m_playback.stop();
}

bool StudioAppModel::startIdeaRecording(QUuid ideaID)
{
    if (!d->m_audioStore) {
        setErrorMessage(QStringLiteral("The audio folder is unavailable."));
        return false;
    }
    // A StudioError becomes the message the writer sees and a false result; any other exception
    // passes on to the caller.
    try {
        d->m_recorder.start(d->m_audioStore->incomingPath(), RecordingContext::idea(ideaID));
    } catch (const StudioError& error) {
        setErrorMessage(error.message());
        return false;
    }
    return true;
}

std::optional<QString> StudioAppModel::stopIdeaRecording(QUuid ideaID)
{
    // Another idea's or a song's recording is left running, and the caller gets nothing back. A
    // recording without a context is treated the same way, since an empty optional equals no
    // identifier.
    if (!d->m_recorder.isRecording() || d->m_recorder.recordingContextID() != ideaID) return std::nullopt;
    return d->m_recorder.stop();
}

void StudioAppModel::removeStagedRecording(const QString& path)
{
    AudioFileStore::removePendingRecordingFiles(path);
}

// Like the accessors below that return references, this one refers into the private state: it
// shows later changes and is valid no longer than the model.
const StudioAppModel::Environment& StudioAppModel::environment() const
{
    return *d->m_environment;
}

const std::optional<StudioSession>& StudioAppModel::session() const
{
    return d->m_session;
}

const QList<SongListingRow>& StudioAppModel::songs() const
{
    return d->m_songs;
}

const QList<IdeaRecordV1>& StudioAppModel::ideas() const
{
    return d->m_ideas;
}

const QStringList& StudioAppModel::recoverableRecordings() const
{
    return d->m_recoverableRecordings;
}

const QList<PendingRecording>& StudioAppModel::pendingRecordings() const
{
    return d->m_pendingRecordings;
}

bool StudioAppModel::includeArchivedIdeas() const
{
    return d->m_includeArchivedIdeas;
}

const QSet<QUuid>& StudioAppModel::pinnedSongIDs() const
{
    return d->m_pinnedSongIDs;
}

const QSet<QUuid>& StudioAppModel::projectFileSongIDs() const
{
    return d->m_projectFileSongIDs;
}

const QSet<QUuid>& StudioAppModel::unavailableProjectSongIDs() const
{
    return d->m_unavailableProjectSongIDs;
}

const SongLibraryQuery& StudioAppModel::query() const
{
    return d->m_query;
}

bool StudioAppModel::isLoading() const
{
    return d->m_isLoading;
}

// Falls later than isLoading: the library is already showing while restoreSession still compares
// the packages.
bool StudioAppModel::isReconcilingProjects() const
{
    return d->m_isReconcilingProjects;
}

const std::optional<QString>& StudioAppModel::errorMessage() const
{
    return d->m_errorMessage;
}

bool StudioAppModel::isSyncing() const
{
    return d->m_isSyncing;
}

// Set both when the catalogue was rebuilt and when storage is blocked; storageIsBlocked tells the
// two apart.
const std::optional<QString>& StudioAppModel::storageRecoveryMessage() const
{
    return d->m_storageRecoveryMessage;
}

bool StudioAppModel::storageIsBlocked() const
{
    return d->m_storageIsBlocked;
}

const std::optional<LocalWriterProfileV1>& StudioAppModel::localProfile() const
{
    return d->m_localProfile;
}

const std::optional<QByteArray>& StudioAppModel::localProfileAvatarData() const
{
    return d->m_localProfileAvatarData;
}

bool StudioAppModel::shouldPresentProfileOnboarding() const
{
    return d->m_shouldPresentProfileOnboarding;
}

// Null when neither the real storage nor the sandbox could be opened, so callers check it first.
const std::shared_ptr<LocalStudioRepository>& StudioAppModel::repository() const
{
    return d->m_repository;
}

const std::shared_ptr<AudioFileStore>& StudioAppModel::audioStore() const
{
    return d->m_audioStore;
}

StudioAudioRecorder& StudioAppModel::recorder()
{
    return d->m_recorder;
}

TakePlaybackController& StudioAppModel::playback()
{
    return d->m_playback;
}

const std::shared_ptr<ZoduzeProjectPackageStore>& StudioAppModel::projectStore() const
{
    return d->m_projectStore;
}

const std::shared_ptr<ZoduzeIdeaPackageStore>& StudioAppModel::ideaStore() const
{
    return d->m_ideaStore;
}

const std::shared_ptr<ArchiveIntakeStore>& StudioAppModel::archiveIntakeStore() const
{
    return d->m_archiveIntakeStore;
}

const std::shared_ptr<LocalWriterProfileStore>& StudioAppModel::profileStore() const
{
    return d->m_profileStore;
}

const std::shared_ptr<StudioAuthService>& StudioAppModel::authService() const
{
    return d->m_authService;
}

const std::shared_ptr<StudioSyncEngine>& StudioAppModel::syncEngine() const
{
    return d->m_syncEngine;
}

SerialExecutor& StudioAppModel::exportWorker()
{
    return d->m_exportWorker;
}

void StudioAppModel::setShouldPresentProfileOnboarding(bool value)
{
    assign(d->m_shouldPresentProfileOnboarding, value, &StudioAppModel::shouldPresentProfileOnboardingChanged);
}

// Needs exactly one operationEnded to match; overlapping operations add up in the count.
void StudioAppModel::operationBegan()
{
    ++d->m_runningOperations;
}

// ---- Storage ----

void StudioAppModel::openStorage()
{
    // Everything is opened into locals first and moved into the model only once all of it exists,
    // so a throw from any store leaves no half-opened set behind.
    try {
        const QString databasePath = LocalStudioRepository::defaultDatabasePath();
        LocalRepositoryOpenResult opened = LocalStudioRepository::openRecoveringCache(databasePath);
        auto audioStore = std::make_shared<AudioFileStore>(AudioFileStore::defaultRootPath());
        auto ideaStore = std::make_shared<ZoduzeIdeaPackageStore>(ZoduzeIdeaPackageStore::defaultRootPath(),
                                                                  d->m_environment->ideaWriteCheckpoint);
        auto archiveIntakeStore = std::make_shared<ArchiveIntakeStore>(ArchiveIntakeStore::defaultRootPath());
        auto profileStore = std::make_shared<LocalWriterProfileStore>(LocalWriterProfileStore::defaultRootPath());

        d->m_repository = std::move(opened.repository);
        d->m_audioStore = std::move(audioStore);
        d->m_ideaStore = std::move(ideaStore);
        d->m_archiveIntakeStore = std::move(archiveIntakeStore);
        d->m_profileStore = std::move(profileStore);
        d->m_storageIsBlocked = false;
        *d->m_recoveredProjectLocations = std::move(opened.recoveredProjectLocations);
        // A rebuilt catalogue is reported but blocks nothing: m_storageIsBlocked is already false
        // and editing goes on.
        if (opened.quarantinedCacheDirectory)
            d->m_storageRecoveryMessage = QStringLiteral(
                "Zoduze rebuilt its local catalogue after the cache could not be opened. Your project and "
                "Idea packages were not changed.");
        return;
    } catch (...) {
        // The store's sentence ends with its own full stop, and the message puts one after it.
        QString reason = internal::currentErrorText();
        if (reason.endsWith(u'.')) reason.chop(1);
        d->m_storageRecoveryMessage =
            QStringLiteral("Zoduze could not open %1: ").arg(QLatin1StringView(AppPaths::folderDescription)) + reason
            + QStringLiteral(". Local editing is blocked until this storage problem is resolved.");
    }
    // Stays true even if the sandbox opens: its stores can then be used, but the constructor still
    // skips start-up.
    d->m_storageIsBlocked = true;
    if (!openSandbox()) {
        // Nothing to work on at all: every operation checks for the missing stores and does nothing, and the
        // blocked message stays the one the writer sees.
        d->m_repository.reset();
        // openSandbox may have failed part-way with some stores already set, so all five are
        // cleared together.
        d->m_audioStore.reset();
        d->m_ideaStore.reset();
        d->m_archiveIntakeStore.reset();
        d->m_profileStore.reset();
    }
}

// The catalogue lives in memory and the other stores in a folder with a fresh identifier in its
// name, which keeps one run's sandbox apart from another's. Members are filled one by one, so
// after false the caller must reset them.
bool StudioAppModel::openSandbox()
{
    // Left in the temporary folder afterwards: the writer may still want what was made in it.
    const QString sandbox = QDir::tempPath() + QStringLiteral("/Zazadu Vodoro Recovery-")
        + Text::uuidText(Text::newUuid());
    try {
        d->m_repository = std::make_shared<LocalStudioRepository>(LocalStudioRepository::InMemory{});
        d->m_audioStore = std::make_shared<AudioFileStore>(sandbox + QStringLiteral("/Audio"));
        d->m_ideaStore = std::make_shared<ZoduzeIdeaPackageStore>(sandbox + QStringLiteral("/Ideas"),
                                                                  d->m_environment->ideaWriteCheckpoint);
        d->m_archiveIntakeStore = std::make_shared<ArchiveIntakeStore>(sandbox + QStringLiteral("/Archive Intake"));
        d->m_profileStore = std::make_shared<LocalWriterProfileStore>(sandbox + QStringLiteral("/Profile"));
        return true;
    } catch (...) {
        qWarning("The recovery sandbox could not be set up: %s", qUtf8Printable(internal::currentErrorText()));
        return false;
    }
}

// ---- Published values the views set ----

void StudioAppModel::setQuery(SongLibraryQuery query)
{
    assign(d->m_query, std::move(query), &StudioAppModel::queryChanged);
}

void StudioAppModel::setIncludeArchivedIdeas(bool include)
{
    assign(d->m_includeArchivedIdeas, include, &StudioAppModel::includeArchivedIdeasChanged);
}

void StudioAppModel::setErrorMessage(std::optional<QString> message)
{
    // Clearing the message lets a waiting settings failure take its place. With error A showing
    // and a failure waiting, the first clear shows the failure and the second leaves nothing; a
    // new error in between keeps it waiting.
    if (!message) message = std::exchange(d->m_settingsFailureWaiting, std::nullopt);
    assign(d->m_errorMessage, std::move(message), &StudioAppModel::errorMessageChanged);
}

void StudioAppModel::settingsNotSaved(const QString& reason)
{
    // The exchange returns the earlier value, so the first call goes on and later ones stop here:
    // the writer is told once per model, however many settings fail.
    if (std::exchange(d->m_settingsFailureTold, true)) return;
    QString message = QStringLiteral("Zoduze could not save its settings: %1. Settings changed now last until Zoduze "
                                     "quits.")
                          .arg(reason);
    // An error already showing is not overwritten; setErrorMessage brings this one up when that is
    // cleared.
    if (d->m_errorMessage) d->m_settingsFailureWaiting = std::move(message);
    else setErrorMessage(std::move(message));
}

void StudioAppModel::setStorageRecoveryMessage(std::optional<QString> message)
{
    assign(d->m_storageRecoveryMessage, std::move(message), &StudioAppModel::storageRecoveryMessageChanged);
}

// Call it only while an exception is being handled, as currentErrorText takes its text from that
// exception.
void StudioAppModel::reportFailure()
{
    setErrorMessage(internal::currentErrorText());
}

// ---- Idle ----

bool StudioAppModel::isIdle() const
{
    // A refresh that is merely waiting on its timer counts as work: with no operation running and
    // the timer active, the model is not idle.
    return d->m_runningOperations == 0 && !d->m_isLoading && !d->m_loadTask.isActive();
}

void StudioAppModel::operationEnded()
{
    // The count drops before isIdle reads it. Of two overlapping operations, the first to end
    // takes it from 2 to 1 and stays silent; the second reaches 0 and emits, unless loading or a
    // waiting refresh still holds the model busy.
    if (--d->m_runningOperations == 0 && isIdle()) emit idle();
}

// ---- The local writer ----

QUuid StudioAppModel::localWriterIdentifier()
{
    UserDefaults defaults;
    if (const auto stored = defaults.string(localWriterIdentifierKey)) {
        if (const auto id = Text::parseUuid(*stored)) return *id;
    }
    // Reached when no identifier is stored or the stored text does not parse. The new one is
    // stored so that later calls return the same identifier.
    const QUuid id = Text::newUuid();
    defaults.setString(localWriterIdentifierKey, Text::uuidText(id));
    return id;
}

// The identifier comes from the settings even when a profile exists, whereas localWriterID prefers
// the profile's own.
StudioSession StudioAppModel::localSession(const QString& displayName) const
{
    return StudioSession{localWriterIdentifier(), QString(), displayName, true};
}

QUuid StudioAppModel::localWriterID() const
{
    return d->m_localProfile ? d->m_localProfile->id : localWriterIdentifier();
}

QString StudioAppModel::localWriterDisplayName() const
{
    // The profile comes first, then the session, and the fixed name only when there is neither.
    if (d->m_localProfile) return d->m_localProfile->displayName;
    if (d->m_session) return d->m_session->displayName;
    return localWriterName;
}

QString StudioAppModel::localWriterCreditName() const
{
    return d->m_localProfile ? d->m_localProfile->preferredCreditName() : localWriterDisplayName();
}

QString StudioAppModel::localWriterRole() const
{
    // Without a profile the writer is credited as a songwriter.
    return creditRole(d->m_localProfile ? d->m_localProfile->primaryRole : WriterPrimaryRole::songwriter);
}

}  // namespace zoduze

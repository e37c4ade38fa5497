#pragma once

#include "Audio/AudioCaptureDevice.h"
#include "Audio/AudioFileStore.h"
#include "Audio/PendingRecording.h"
#include "Audio/StudioAudioRecorder.h"
#include "Audio/TakePlaybackController.h"
#include "Audio/TakePlayer.h"
#include "Audio/ToneOutput.h"
#include "Domain/Ideas/ArchiveIntake.h"
#include "Domain/Ideas/IdeaConversion.h"
#include "Domain/Ideas/IdeaRecord.h"
#include "Domain/Projects/LibraryQuery.h"
#include "Domain/Projects/LocalWriterProfile.h"
#include "Domain/Projects/ZoduzeProject.h"
#include "Domain/Song/SongAdoption.h"
#include "Domain/Song/SongListingRow.h"
#include "Domain/Song/SongRecord.h"
#include "Domain/Song/SongTake.h"
#include "Domain/Sync/SyncRecords.h"
#include "Foundation/FileManagerService.h"
#include "Foundation/PublishedValue.h"
#include "Foundation/SerialExecutor.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/internal/GuardedOperation.h"
#include "Models/internal/HeldValue.h"
#include "Navigation/LiveProjectSessionRegistry.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zoduze {

namespace internal {
template <typename T>
class ContextAwait;
template <typename T>
class ResultsAwait;
class NextTurnAwait;
}  // namespace internal

// Hands a running model a new session, as a completed cloud sign-in would, so that tests can watch what
// reacts to a session that turns into a cloud session. Only tests make one.
class StudioSessionReplacement final : public QObject {
    Q_OBJECT
public:
    void replace(const StudioSession& session) { emit replaced(session); }

signals:
    void replaced(const zoduze::StudioSession& session);
};

// The stores stay behind their declarations: views include this header and must not compile them. What the
// model is built from is in StudioAppEnvironment.h, for the application and tests.
class ArchiveIntakeStore;
class LocalStudioRepository;
class LocalWriterProfileStore;
class StudioAuthService;
class StudioCloudServiceFactory;
class StudioSyncEngine;
class ZoduzeIdeaPackageStore;
class ZoduzeProjectPackageStore;
struct LocalProjectLocation;
struct ProjectFileMarks;
struct SongListingPart;
struct StudioAppEnvironment;
struct StudioCloudConfiguration;
struct ZoduzeIdeaImportResult;
struct ZoduzeProjectPackageMark;

// The one application-wide model: it opens the catalogue and the file stores (or, when the application
// data folder cannot be used, a throw-away sandbox in the temporary folder, with local editing blocked),
// keeps the library lists and the local writer's identity, and hands out one workspace model per song.
// Lives on the main thread; each published value has its change signal, emitted only when the value changes.
// No operation throws: a failure lands in `errorMessage`.
class StudioAppModel final : public QObject {
    Q_OBJECT
public:
    using Environment = StudioAppEnvironment;

    // The user defaults the model keeps.
    static inline const QString localWriterIdentifierKey = QStringLiteral("com.zoduze.studio.local-writer-id");
    static inline const QString profileOnboardingSeenKey = QStringLiteral(
        "com.zoduze.studio.local-profile-onboarding-seen-v1");
    // The largest avatar PNG the profile store accepts, in bytes.
    static constexpr qsizetype maximumAvatarBytes = maximumLocalWriterAvatarBytes;
    // The name of the local session before a profile names it.
    static inline const QString localWriterName = QStringLiteral("Local Writer");
    // How long the library waits after the last query change before it asks the catalogue.
    static constexpr std::chrono::milliseconds libraryRefreshDelay{180};

    // Opens the storage synchronously, then starts the start-up chain from the event loop (unless storage
    // is blocked). Always gives a usable model.
    StudioAppModel();
    explicit StudioAppModel(Environment environment);
    ~StudioAppModel() override;

    const Environment& environment() const { return *m_environment; }

    // ---- Published ----
    const std::optional<StudioSession>& session() const { return m_session; }
    // The library's songs as their rows show them; an operation on a song reads its whole record by id. A
    // long list that grows at its end is announced a slice at a time by `songsExtended`, any other change by
    // `songsChanged`.
    const QList<SongListingRow>& songs() const { return m_songs; }
    const QList<IdeaRecordV1>& ideas() const { return m_ideas; }
    // The audio files that interrupted recordings left in the audio store's "Incoming" folder.
    const QStringList& recoverableRecordings() const { return m_recoverableRecordings; }
    const QList<PendingRecording>& pendingRecordings() const { return m_pendingRecordings; }
    bool includeArchivedIdeas() const { return m_includeArchivedIdeas; }
    const QSet<QUuid>& pinnedSongIDs() const { return m_pinnedSongIDs; }
    const QSet<QUuid>& projectFileSongIDs() const { return m_projectFileSongIDs; }
    // The songs whose registered package is missing, or was found there but did not read: the library offers to
    // locate another copy or to save the catalogue's song as a new package.
    const QSet<QUuid>& unavailableProjectSongIDs() const { return m_unavailableProjectSongIDs; }
    const SongLibraryQuery& query() const { return m_query; }
    bool isLoading() const { return m_isLoading; }
    // True from the start until start-up has brought the catalogue in line with the project packages; the
    // library is listed (and `isLoading` false) before that, and updates as songs change.
    bool isReconcilingProjects() const { return m_isReconcilingProjects; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool isSyncing() const { return m_isSyncing; }
    const std::optional<QString>& storageRecoveryMessage() const { return m_storageRecoveryMessage; }
    bool storageIsBlocked() const { return m_storageIsBlocked; }
    const std::optional<LocalWriterProfileV1>& localProfile() const { return m_localProfile; }
    const std::optional<QByteArray>& localProfileAvatarData() const { return m_localProfileAvatarData; }
    bool shouldPresentProfileOnboarding() const { return m_shouldPresentProfileOnboarding; }

    // True once the start-up has ended while no operation waits for a store and no library refresh is
    // scheduled; `idle()` announces each return to it. Tests wait for it before they check that something
    // did not happen.
    bool isIdle() const;

    // What the views set. After `setQuery` the library views call `scheduleLibraryRefresh()` (or
    // `refreshLibraryAtOnce()` for a route or an order chosen), after `setIncludeArchivedIdeas`
    // `refreshLibrary()`; the alert clears `errorMessage`.
    void setQuery(SongLibraryQuery query);
    void setIncludeArchivedIdeas(bool include);
    // Clearing the message shows the settings failure when it waits.
    void setErrorMessage(std::optional<QString> message);
    // The storage notice, cleared when the writer dismisses it.
    void setStorageRecoveryMessage(std::optional<QString> message);
    // The onboarding's answer when the writer puts the profile off; it stores the choice itself.
    void setShouldPresentProfileOnboarding(bool value)
    {
        assign(m_shouldPresentProfileOnboarding, value, &StudioAppModel::shouldPresentProfileOnboardingChanged);
    }

    // ---- Stores and devices ----
    // Null only when not even the sandbox could be set up; the model then does nothing at all.
    const std::shared_ptr<LocalStudioRepository>& repository() const { return m_repository; }
    const std::shared_ptr<AudioFileStore>& audioStore() const { return m_audioStore; }
    // The only recorder and the only take player of the process.
    StudioAudioRecorder& recorder() { return m_recorder; }
    TakePlaybackController& playback() { return m_playback; }
    const std::shared_ptr<ZoduzeProjectPackageStore>& projectStore() const { return m_projectStore; }
    const std::shared_ptr<ZoduzeIdeaPackageStore>& ideaStore() const { return m_ideaStore; }
    const std::shared_ptr<ArchiveIntakeStore>& archiveIntakeStore() const { return m_archiveIntakeStore; }
    const std::shared_ptr<LocalWriterProfileStore>& profileStore() const { return m_profileStore; }
    const std::optional<StudioCloudConfiguration>& cloudConfiguration() const;
    const std::shared_ptr<StudioAuthService>& authService() const { return m_authService; }
    const std::shared_ptr<StudioSyncEngine>& syncEngine() const { return m_syncEngine; }
    bool isCloudConfigured() const;

    // ---- The local writer, computed on each read ----
    // The profile's id; without a profile the stored local writer identifier.
    QUuid localWriterID() const;
    // The profile's display name, else the session's, else "Local Writer".
    QString localWriterDisplayName() const;
    // What a new workspace credits the local writer as.
    QString localWriterCreditName() const;
    QString localWriterRole() const;

    // ---- Library ----
    // Reads the songs and the ideas of the current queries and the project locations, and publishes
    // each as soon as it is in: a failure keeps what was published before it.
    QCoro::Task<> refreshLibrary();
    // Refreshes the library once, 180 ms after the last of a burst of calls.
    void scheduleLibraryRefresh();
    // Refreshes the library now, for a query the writer changed in one act (a route or an order chosen)
    // rather than by typing: there is no burst to wait out. A deferred refresh still waiting is dropped, as
    // this one lists the query it would have listed.
    QCoro::Task<> refreshLibraryAtOnce();
    // Lists the interrupted recordings of the audio store's "Incoming" folder, leaving out the recording
    // that is still running.
    void refreshRecoveryCandidates();

    // ---- Account ----
    // The sign-in and settings screens call these. Without an account service (always, in this build) the
    // sign-up and sign-in entry points only set their sentence, a callback does nothing, and signing out
    // installs a fresh local session named as the local writer is named now.
    QCoro::Task<> signUp(QString email, QString password);
    QCoro::Task<> signIn(QString email, QString password);
    QCoro::Task<> signInWithGoogle();
    QCoro::Task<> consumeAuthCallback(QUrl url);
    QCoro::Task<> signOut();
    // One pass of the sync engine, when there is one and no pass is running.
    QCoro::Task<> synchronize();
    // Stores the profile and the avatar (none removes a stored one), marks onboarding as seen and names the
    // local session after the profile. False, with `errorMessage` set and nothing else changed, when the
    // profile store refuses it.
    QCoro::Task<bool> saveLocalProfile(LocalWriterProfileV1 profile, std::optional<QByteArray> avatarPNGData);

    // ---- New songs ----
    // Each writes the new song's project package at `packagePath` first, then catalogues it, registers the
    // package as its location, asks for a sync pass and refreshes the library. The new song's id, or none:
    // without a session nothing happens; a failure sets `errorMessage` and keeps the steps already done.
    QCoro::Task<std::optional<QUuid>> createSong(QString title, QString packagePath);
    QCoro::Task<std::optional<QUuid>> createDemoSong(QString packagePath);
    // From a song package folder (".zoduzesong", any letter case), whose originals land in the audio store,
    // or from a ChordPro or plain-text file in UTF-8.
    QCoro::Task<std::optional<QUuid>> importSong(QString sourcePath, QString packagePath);
    // The one worker thread of the song exports and of the reads that bring songs in.
    SerialExecutor& exportWorker() { return m_exportWorker; }

    // ---- Projects ----
    // A library song through its registered package: the package is opened as `openProject` does. A song
    // without a package (a legacy draft) gives its own id back untouched; a package that is gone gives none
    // and a sentence, and the song stays in the library as unavailable.
    QCoro::Task<std::optional<QUuid>> openIndexedProject(QUuid songID);
    // Reads any package, restores its originals into the audio store, caches it, registers it as its song's
    // location (taking over the row of a song already registered elsewhere) and refreshes the library.
    // Versions named in `heldVersionIDs` are in the catalogue already and not decoded from the package again.
    QCoro::Task<std::optional<QUuid>> openProject(QString packagePath, QSet<QUuid> heldVersionIDs = {});
    // Points a library song at its package again after the package was moved. A package of another song is
    // refused and changes nothing; the pin flag stays.
    QCoro::Task<bool> locateProject(QUuid songID, QString packagePath);
    // Writes a catalogue-only song with everything the catalogue holds for it as its first package; a song whose
    // package is missing or does not read is written the same way to a new one, which it then lives in.
    QCoro::Task<std::optional<QUuid>> saveLegacyProject(QUuid songID, QString packagePath);
    // Asks the file manager to show the song's package, whether or not it is still there.
    QCoro::Task<> revealInFinder(QUuid songID);
    // Moves the song's package, when there is one, to the Trash, then removes the song from the catalogue.
    // An open workspace of the song ends first: its windows close and its unsaved edits are dropped.
    QCoro::Task<> deleteProject(QUuid songID);
    QCoro::Task<> setPinned(QUuid songID, bool isPinned);
    // Archives the song, or brings an archived one back to `writing`. An open workspace of the song is
    // saved first and loaded again afterwards, so that neither its edits nor the new status are lost.
    QCoro::Task<> archive(QUuid songID);
    // Forgets a song whose package is gone: its location and its catalogue rows. Nothing on disk changes. An
    // open workspace of the song ends first, as for a deletion.
    QCoro::Task<> removeUnavailableProjectFromLibrary(QUuid songID);
    // An independent copy of the song, with new ids and " Copy" after the title, as a new package at
    // `packagePath`: from the song's package when it has one, else from the catalogue. The copy's id.
    QCoro::Task<std::optional<QUuid>> duplicateProject(QUuid songID, QString packagePath);

    // ---- Workspaces ----
    // The one workspace model of the song, made on the first request with copies of the session and the
    // writer's credit as they are now. Null only when the model has no storage at all. It lives while anyone
    // holds it; once the last holder lets go it saves what is still unsaved and ends, and the next request
    // makes a new one. Its requests for a cloud account come out as this model's `cloudAccountRequested`.
    std::shared_ptr<SongWorkspaceModel> makeWorkspaceModel(QUuid songID);
    // Saves the pending edits of every open workspace now, as quitting needs. A song whose package the save
    // could not reach is kept in the catalogue instead. The message of the first song whose edits are on no
    // disk, or none when every edit is written or kept.
    QCoro::Task<std::optional<QString>> saveOpenWorkspaces();
    // Keeps every open song whose edits are not all on disk in the catalogue as it is now, without waiting
    // for saves under way: for an ending that cannot wait for them. False when one was not kept.
    QCoro::Task<bool> keepOpenWorkspacesInCatalogue();

    // ---- Ideas ----
    // Every change of an idea reaches disk here: the idea's package is written first (it is the source of
    // truth), then the catalogue row. `stagedAudioSources` maps an audio asset's id to a file the application
    // staged for it in the audio store's "Incoming" folder; every other asset is copied from the idea's
    // current package. After the commit the staged files and their recording journals are deleted; a failed
    // commit keeps them, so that the caller can try again. Returns the idea as written.
    QCoro::Task<std::optional<IdeaRecordV1>> saveIdea(IdeaRecordV1 idea, QHash<QUuid, QString> stagedAudioSources);
    // Measures a finished recording where it lies, as a voice sketch to stage.
    QCoro::Task<std::optional<IdeaAudioAsset>> inspectRecordedIdeaAudio(QString recordingPath);
    // Copies an outside audio file into "Incoming" and measures the copy: the asset and the copy's path.
    QCoro::Task<std::optional<std::pair<IdeaAudioAsset, QString>>> stageImportedIdeaAudio(QString sourcePath);
    // The idea as its package holds it, indexed again.
    QCoro::Task<std::optional<IdeaRecordV1>> loadIdea(QUuid id);
    // Removes the idea's package for good (not to the trash), then its row.
    QCoro::Task<> deleteIdea(IdeaRecordV1 idea);
    // A new idea with the idea's content and files: new ids throughout, " Copy" after the title, and no
    // archive, conversion or song links.
    QCoro::Task<std::optional<IdeaRecordV1>> duplicateIdea(IdeaRecordV1 idea);
    // Shows the idea's package in the file manager.
    void revealIdea(const IdeaRecordV1& idea);
    // Archives an idea that is not archived and brings back one that is.
    QCoro::Task<> archiveIdea(IdeaRecordV1 idea);
    // Takes in an idea package from elsewhere; the outside package is left as it was.
    QCoro::Task<std::optional<ZoduzeIdeaImportResult>> importPortableIdea(QString packagePath);

    // ---- Ideas into songs ----
    // Folds the idea, as its package now holds it, into a song that has a package: its text (else its
    // chords) as a new last section, its voice sketches as takes, a record of the attachment in the song and
    // the song in the idea's attached list. An open workspace of the song is saved first and loaded again
    // afterwards. True when attached, also when it already was or only the idea's back-link failed.
    QCoro::Task<bool> attachIdea(IdeaRecordV1 idea, SongListingRow song);
    // A new song from the idea as its package now holds it, with the chosen sketches as takes, as a new
    // package at `packagePath`; the idea then points at it. The song's id, also when only the back-link
    // failed (with a message).
    QCoro::Task<std::optional<QUuid>> convertIdeaToSong(IdeaRecordV1 idea, IdeaConversionOptions options,
                                                        QString packagePath);

    // ---- Interrupted recordings ----
    // Whether the recording's song has a package or its idea is listed, so that it can go back there.
    bool pendingRecordingSourceIsAvailable(const PendingRecording& recording) const;
    // Adds the recording to where it was being recorded: a voice sketch of its idea, or a take of its song
    // through the song's shared workspace. The recording leaves "Incoming" only once that is written.
    QCoro::Task<bool> recoverPendingRecording(PendingRecording recording);
    // Saves the recording as a new untitled idea dated when the recording began.
    QCoro::Task<bool> savePendingRecordingAsIdea(PendingRecording recording);

    // ---- Archive intake ----
    // Copies the chosen files into a new staging session for review, marking each file whose content an
    // idea of the published list already holds. The review sheet holds the stop source of `cancellation`;
    // a cancelled staging gives nothing and no message. While a staged session is open (until it is
    // imported or discarded) or another staging runs, a new one is refused with a message.
    QCoro::Task<std::optional<ArchiveIntakeSession>> stageArchiveIntake(QStringList paths,
                                                                        std::stop_token cancellation = {});
    // Turns the chosen candidates that duplicate nothing into ideas: one idea for all of them when a group
    // title is given (even a blank one), else one per candidate. All or nothing: a failure or a
    // cancellation (seen before each idea) removes every idea of the run again and keeps the session for
    // the review. On success the session is discarded. Returns the ideas in order, empty on failure.
    QCoro::Task<QList<IdeaRecordV1>> importArchiveCandidates(QList<ArchiveIntakeCandidate> candidates,
                                                             ArchiveIntakeSession session,
                                                             std::optional<QString> groupTitle,
                                                             std::stop_token cancellation = {});
    // Drops the session and its staged files; false, with the failure shown, when they could not be removed.
    QCoro::Task<bool> discardArchiveIntake(ArchiveIntakeSession session);

signals:
    void sessionChanged();
    void songsChanged();
    // The songs are those of the last announcement with more after them.
    void songsExtended();
    void ideasChanged();
    void recoverableRecordingsChanged();
    void pendingRecordingsChanged();
    void includeArchivedIdeasChanged();
    void pinnedSongIDsChanged();
    void projectFileSongIDsChanged();
    void unavailableProjectSongIDsChanged();
    void queryChanged();
    void isLoadingChanged();
    void isReconcilingProjectsChanged();
    void errorMessageChanged();
    void isSyncingChanged();
    void storageRecoveryMessageChanged();
    void storageIsBlockedChanged();
    void localProfileChanged();
    void localProfileAvatarDataChanged();
    void shouldPresentProfileOnboardingChanged();
    void idle();
    // A workspace it made asked for a cloud account: the primary window presents the account sheet.
    void cloudAccountRequested();

private:
    friend class StudioAppModelTestAccess;

    // Assigns a published value; its observers hear of it only when it changed.
    template <typename T, typename U>
    void assign(T& member, U&& value, void (StudioAppModel::*changed)())
    {
        publishValue(this, member, std::forward<U>(value), changed);
    }
    // Tells the writer once a run that settings cannot be saved, and why.
    void settingsNotSaved(const QString& reason);
    // Within the catch handler of an operation: shows the failure being handled in `errorMessage`.
    void reportFailure();
    // How an operation runs what can fail: `body` (a callable returning a QCoro::Task) as internal::guarded
    // runs it, with a failure shown in `errorMessage`.
    template <typename Body>
    auto guarded(Body body)
    {
        return internal::guarded(std::move(body), [this] { reportFailure(); });
    }
    // Count what is under way for `isIdle()`: each store call an operation waits for (the awaits of
    // internal::ContextAwait), and each operation that holds a RunningOperation from its start to its end.
    template <typename T>
    friend class internal::ContextAwait;
    template <typename T>
    friend class internal::ResultsAwait;
    friend class internal::NextTurnAwait;
    void operationBegan() { ++m_runningOperations; }
    void operationEnded();
    class RunningOperation {
    public:
        explicit RunningOperation(StudioAppModel& model)
            : m_model(model)
        {
            m_model.operationBegan();
        }
        ~RunningOperation() { m_model.operationEnded(); }
        RunningOperation(const RunningOperation&) = delete;
        RunningOperation& operator=(const RunningOperation&) = delete;

    private:
        StudioAppModel& m_model;
    };

    // ---- Start-up ----
    void openStorage();
    bool openSandbox();
    // What runs from the event loop once the model is made: the projects of a rebuilt catalogue, then the
    // start-up chain.
    QCoro::Task<> startUp();
    // After the catalogue was rebuilt: caches each package the set-aside catalogue listed that is still
    // there and registers it again, pin included.
    QCoro::Task<> registerRecoveredProjects();
    // The start-up chain; every step reports its own failure, so it always ends with `isLoading` false.
    QCoro::Task<> restoreSession();
    QCoro::Task<> restoreLocalProfile();
    // The two halves of `refreshLibrary`, which start-up runs apart so that the library shows before the
    // file system is asked anything: the catalogue's songs, ideas and project locations (the unavailable
    // songs as last found, less those no longer registered), then which registered packages are missing.
    // The listing says whether it read everything: after a failure nothing more is published.
    QCoro::Task<bool> listLibrary();
    // Brings the songs to the whole listing of the query, whose parts `parts` gives while they are read, a
    // slice per turn of the event loop, so the window never waits for the whole of a long list at once: the
    // songs shown are compared with it and stay as far as it begins with them; where it parts from them, its
    // own songs follow in their place. False when a later listing started meanwhile, which leaves them to it.
    QCoro::Task<bool> publishEverySong(QFuture<SongListingPart> parts, std::function<bool()> isLatest);
    // The most songs a turn of the event loop adds to the list or compares with it: about a millisecond of
    // the views' work.
    static constexpr qsizetype songSlice = 8192;
    QCoro::Task<> lookForProjectPackages();
    // The pinned songs and those with project files, from `locations`, and the unavailable ones as given with
    // those whose package did not read.
    void publishProjectSets(ProjectFileMarks marks, QSet<QUuid> unavailable);
    // A library song's package was found and did not read (or read again): the library shows it so.
    void noteUnreadablePackage(QUuid songID, bool unreadable);
    // The persistent local writer UUID, made and stored on first use.
    static QUuid localWriterIdentifier();
    StudioSession localSession(const QString& displayName) const;

    // ---- Index reconciliation, once per run ----
    // On the package store's thread in batches; only the packages whose stamp changed are read.
    QCoro::Task<> reconcileProjectIndex();
    QCoro::Task<> reconcileIdeaIndex();

    // ---- Account and new songs ----
    // Builds the sync engine for a cloud session of the account service; anything else leaves it alone.
    QCoro::Task<> configureCloudSync();
    // The cloud sign-in courses, which differ only in what they ask the service and in whether the screen
    // shows them as loading (a callback from the browser does not).
    QCoro::Task<> signInWithService(std::function<QFuture<StudioSession>()> request, bool showsLoading);
    std::shared_ptr<StudioCloudServiceFactory> m_cloudServices;
    SerialExecutor m_exportWorker{QStringLiteral("song exports")};
    // Moves packages to the Trash, which can take long on a slow disk, away from the main thread.
    SerialExecutor m_trashWorker{QStringLiteral("trash moves")};

    // ---- Project cache ----
    // The song's whole record as the catalogue holds it now, read on the catalogue's thread; a song deleted
    // since the library listed it fails the operation with a message.
    QCoro::Task<SongRecord> catalogueSong(QUuid songID);
    // The song's complete project as the catalogue holds it; the song itself as given.
    QCoro::Task<ZoduzeProjectV1> projectSnapshot(SongRecord song);
    // Writes that snapshot over the song's registered package; a song without one is left alone.
    QCoro::Task<> writeProjectSnapshot(SongRecord song);
    // Takes a package's content into the catalogue, without queueing anything for the cloud, its song as the one
    // decision of SongAdoption gives it against the catalogue's (see LocalStudioRepository::adoptPackage); `mark`
    // is the package's as it was read or written. The package's own takes are not stored: only `restoredTakes`,
    // whose audio the store now holds. Absent without a catalogue.
    QCoro::Task<std::optional<SongAdoption>>
    adoptPackage(ZoduzeProjectV1 project, std::optional<QList<SongTake>> restoredTakes, ZoduzeProjectPackageMark mark);
    // The package at `packagePath` lacks what the catalogue kept of the song after taking in the copy `expected`
    // describes: it is written again from the catalogue, going on from that copy, and the save is kept as the one
    // the catalogue's song comes from. A copy that replaced it meanwhile is left for the next read to take in.
    QCoro::Task<> writeAdoptedSongBack(QUuid songID, QString packagePath, ZoduzeProjectPackageMark expected);

    // ---- Ideas and archive intake ----
    // The digest of every audio and source file of the published ideas, mapped to its idea.
    QHash<QString, QUuid> knownOriginalHashes() const;
    // The recording's file in "Incoming", or none (with a message) when its file name is not a single name
    // there: a record's name must not lead elsewhere.
    std::optional<QString> pendingRecordingPath(const PendingRecording& recording);
    // Ends the song's open workspace, if any, for a song that goes away, and forgets it.
    QCoro::Task<> endOpenWorkspace(QUuid songID);
    // Opens the package at `packagePath` as `openProject` does. With the `location` the catalogue has for it,
    // a package still as the catalogue took it in is not read again.
    QCoro::Task<std::optional<QUuid>> openPackage(QString packagePath, std::optional<LocalProjectLocation> location,
                                                  QSet<QUuid> heldVersionIDs);
    // Takes in a package that was read (`mark` says what was read) and registers it as its song's location, in the
    // turn of the song's open workspace when there is one, which then takes the package in against what it holds;
    // false as `rewriteOpenSong` gives it.
    QCoro::Task<bool> cacheAndRegister(ZoduzeProjectV1 project, QList<SongTake> restoredTakes, QString packagePath,
                                       std::optional<QString> packageStamp, ZoduzeProjectPackageMark mark);
    // Runs `rewrite`, which rewrites the song's package and catalogue rows, in the turn of the song's open
    // workspace when there is one (see `SongWorkspaceModel::rewriteInTurn`), else at once. False when the
    // workspace's pending save failed and `savesEditsFirst` (its message is shown) or the song was deleted;
    // what `rewrite` throws reaches the caller.
    QCoro::Task<bool> rewriteOpenSong(QUuid songID,
                                      std::function<QCoro::Task<SongWorkspaceModel::SongRecordChange>()> rewrite,
                                      bool savesEditsFirst = true);
    // Removes the ideas of a failed archive import, package then row, each attempt once and unchecked.
    QCoro::Task<> rollBackArchiveImport(QList<QUuid> ideaIDs);

    const internal::Held<const Environment> m_environment;

    // Published, in declaration order.
    std::optional<StudioSession> m_session;
    QList<SongListingRow> m_songs;
    QList<IdeaRecordV1> m_ideas;
    QStringList m_recoverableRecordings;
    QList<PendingRecording> m_pendingRecordings;
    bool m_includeArchivedIdeas = false;
    QSet<QUuid> m_pinnedSongIDs;
    QSet<QUuid> m_projectFileSongIDs;
    QSet<QUuid> m_unavailableProjectSongIDs;
    // Songs whose registered package was last found unreadable, by start-up's check or an opening.
    QSet<QUuid> m_unreadableProjectSongIDs;
    SongLibraryQuery m_query;
    bool m_isLoading = true;
    bool m_isReconcilingProjects = true;
    std::optional<QString> m_errorMessage;
    // The settings failure is told once a run; a message already shown makes it wait for that one's "OK".
    bool m_settingsFailureTold = false;
    std::optional<QString> m_settingsFailureWaiting;
    bool m_isSyncing = false;
    std::optional<QString> m_storageRecoveryMessage;
    bool m_storageIsBlocked = false;
    std::optional<LocalWriterProfileV1> m_localProfile;
    std::optional<QByteArray> m_localProfileAvatarData;
    bool m_shouldPresentProfileOnboarding = false;

    // Stores and devices, in declaration order.
    std::shared_ptr<LocalStudioRepository> m_repository;
    std::shared_ptr<AudioFileStore> m_audioStore;
    StudioAudioRecorder m_recorder;
    TakePlaybackController m_playback;
    std::shared_ptr<ZoduzeProjectPackageStore> m_projectStore;
    std::shared_ptr<ZoduzeIdeaPackageStore> m_ideaStore;
    std::shared_ptr<ArchiveIntakeStore> m_archiveIntakeStore;
    std::shared_ptr<LocalWriterProfileStore> m_profileStore;
    internal::HeldOptional<StudioCloudConfiguration> m_cloudConfiguration;
    std::shared_ptr<StudioAuthService> m_authService;
    std::shared_ptr<StudioSyncEngine> m_syncEngine;
    // The pending debounced library refresh: restarting it cancels the run it replaces.
    QTimer m_loadTask;
    // The number of the library listing started last. Shared with the catalogue's thread, which ends the
    // read of a listing that a later one has replaced.
    std::shared_ptr<std::atomic<quint64>> m_latestLibraryListing = std::make_shared<std::atomic<quint64>>(0);
    int m_runningOperations = 0;
    // The locations the catalogue's rebuild recovered, until they are registered again.
    internal::Held<QList<LocalProjectLocation>> m_recoveredProjectLocations;
    // The staged archive session under review, if any, and whether a staging is under way.
    std::optional<QUuid> m_openArchiveIntakeID;
    bool m_isStagingArchiveIntake = false;
    bool m_didReconcileProjectIndex = false;
    bool m_didReconcileIdeaIndex = false;
    // Declared last so that the workspaces go before the recorder and the stores they use.
    LiveProjectSessionRegistry<SongWorkspaceModel> m_workspaceModels;
};

}  // namespace zoduze

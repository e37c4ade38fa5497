#pragma once

#include "Domain/Ideas/ArchiveIntake.h"
#include "Domain/Ideas/IdeaConversion.h"
#include "Domain/Ideas/IdeaImportResult.h"
#include "Domain/Ideas/IdeaRecord.h"
#include "Domain/Projects/LibraryQuery.h"
#include "Domain/Projects/LocalWriterProfile.h"
#include "Domain/Projects/PendingRecording.h"
#include "Domain/Projects/ZoduzeProject.h"
#include "Domain/Song/SongAdoption.h"
#include "Domain/Song/SongListingRow.h"
#include "Domain/Song/SongRecord.h"
#include "Domain/Song/SongTake.h"
#include "Domain/Sync/SyncRecords.h"
#include "Foundation/PublishedValue.h"
#include "Models/Workspace/SongWorkspaceModel.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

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
class NewSongLeftovers;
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
class AudioFileStore;
class LocalStudioRepository;
class LocalWriterProfileStore;
class StudioAuthService;
class SerialExecutor;
class StudioAudioRecorder;
class StudioCloudServiceFactory;
class StudioSyncEngine;
class TakePlaybackController;
class ZoduzeIdeaPackageStore;
class ZoduzeProjectPackageStore;
struct LocalProjectLocation;
struct PackageArrival;
struct ProjectFileMarks;
struct SongListingPart;
struct StudioAppEnvironment;
struct StudioCloudConfiguration;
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

    const Environment& environment() const;

    // ---- Published ----
    const std::optional<StudioSession>& session() const;
    // The library's songs as their rows show them; an operation on a song reads its whole record by id. A
    // long list that grows at its end is announced a slice at a time by `songsExtended`, any other change by
    // `songsChanged`.
    const QList<SongListingRow>& songs() const;
    const QList<IdeaRecordV1>& ideas() const;
    // The audio files that interrupted recordings left in the audio store's "Incoming" folder.
    const QStringList& recoverableRecordings() const;
    const QList<PendingRecording>& pendingRecordings() const;
    bool includeArchivedIdeas() const;
    const QSet<QUuid>& pinnedSongIDs() const;
    const QSet<QUuid>& projectFileSongIDs() const;
    // The songs whose registered package is missing, or was found there but did not read: the library offers to
    // locate another copy or to save the catalogue's song as a new package.
    const QSet<QUuid>& unavailableProjectSongIDs() const;
    const SongLibraryQuery& query() const;
    bool isLoading() const;
    // True from the start until start-up has brought the catalogue in line with the project packages; the
    // library is listed (and `isLoading` false) before that, and updates as songs change.
    bool isReconcilingProjects() const;
    const std::optional<QString>& errorMessage() const;
    bool isSyncing() const;
    const std::optional<QString>& storageRecoveryMessage() const;
    bool storageIsBlocked() const;
    const std::optional<LocalWriterProfileV1>& localProfile() const;
    const std::optional<QByteArray>& localProfileAvatarData() const;
    bool shouldPresentProfileOnboarding() const;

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
    void setShouldPresentProfileOnboarding(bool value);

    // ---- Recording and playback ----
    // Whether a recording runs anywhere in the program, and the id of the song or idea it records for.
    // `recordingChanged` announces every change of the recording, its meter included.
    bool isRecording() const;
    std::optional<QUuid> recordingContextID() const;
    // The running recording's length in seconds and its input level, 0 to 1 (not always finite), as its meter
    // shows them.
    double recordingElapsed() const;
    float recordingLevel() const;
    // Ends the running recording and deletes its audio and its recovery journal; nothing while none runs.
    void discardRecording();
    // Stops the take that plays, whichever song it is of.
    void stopTakePlayback();
    // Starts a voice sketch of the idea into the audio store's "Incoming" folder; false, with the reason in
    // `errorMessage`, when the folder is unavailable or the recorder cannot start.
    bool startIdeaRecording(QUuid ideaID);
    // Ends the idea's recording and gives its file in "Incoming", whose journal stays until the file is taken in;
    // none, and nothing changes, while no recording of the idea runs.
    std::optional<QString> stopIdeaRecording(QUuid ideaID);
    // Deletes a staged recording and its journal from "Incoming". Throws what the file system throws.
    static void removeStagedRecording(const QString& path);

    // ---- Cloud ----
    const std::optional<StudioCloudConfiguration>& cloudConfiguration() const;
    bool isCloudConfigured() const;
    // Whether a URL handed to the program is the cloud sign-in's redirect back to it.
    static bool isSignInRedirect(const QUrl& url);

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
    // each as soon as it is in: a failure keeps what was published before it. False when the listing failed
    // or a later one replaced it.
    QCoro::Task<bool> refreshLibrary();
    // Refreshes the library once, 180 ms after the last of a burst of calls.
    void scheduleLibraryRefresh();
    // Refreshes the library now, for a query the writer changed in one act (a route or an order chosen)
    // rather than by typing: there is no burst to wait out. A deferred refresh still waiting is dropped, as
    // this one lists the query it would have listed.
    QCoro::Task<bool> refreshLibraryAtOnce();
    // Lists the interrupted recordings of the audio store's "Incoming" folder, leaving out the recording
    // that is still running.
    void refreshRecoveryCandidates();

    // ---- Account ----
    // The sign-in and settings screens call these. Without an account service (always, in this build) the
    // sign-up and sign-in entry points only set their sentence, a callback does nothing, and signing out
    // installs a fresh local session named as the local writer is named now. The sign-up and sign-in entry
    // points are true once the service accepted them; signing out and a sync pass always do what was asked.
    QCoro::Task<bool> signUp(QString email, QString password);
    QCoro::Task<bool> signIn(QString email, QString password);
    QCoro::Task<bool> signInWithGoogle();
    QCoro::Task<bool> consumeAuthCallback(QUrl url);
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
    SerialExecutor& exportWorker();

    // ---- Projects ----
    // Each operation below that gives a bool is true once it did what was asked; false, with the reason in
    // `errorMessage` where there is one, when it could not (no storage, a legacy draft, a failed write, a song
    // deleted meanwhile). The library refresh that follows a change does not decide it.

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
    QCoro::Task<bool> revealInFinder(QUuid songID);
    // Moves the song's package, when there is one, to the Trash, then removes the song from the catalogue.
    // An open workspace of the song ends first: its windows close and its unsaved edits are dropped.
    QCoro::Task<bool> deleteProject(QUuid songID);
    QCoro::Task<bool> setPinned(QUuid songID, bool isPinned);
    // Archives the song, or brings an archived one back to `writing`. An open workspace of the song is
    // saved first and loaded again afterwards, so that neither its edits nor the new status are lost.
    QCoro::Task<bool> archive(QUuid songID);
    // Forgets a song whose package is gone: its location and its catalogue rows. Nothing on disk changes. An
    // open workspace of the song ends first, as for a deletion.
    QCoro::Task<bool> removeUnavailableProjectFromLibrary(QUuid songID);
    // An independent copy of the song, with new ids and " Copy" after the title, as a new package at
    // `packagePath`: from the song's package when it has one, else from the catalogue. The copy's id.
    QCoro::Task<std::optional<QUuid>> duplicateProject(QUuid songID, QString packagePath);

    // ---- Workspaces ----
    // The one workspace model of the song, made on the first request with copies of the session and the
    // writer's credit as they are now. Null only when the model has no storage at all. It lives while anyone
    // holds it; once the last holder lets go it saves what is still unsaved and ends, and the next request
    // makes a new one. Its requests for a cloud account come out as this model's `cloudAccountRequested`.
    std::shared_ptr<SongWorkspaceModel> makeWorkspaceModel(QUuid songID);
    bool hasWorkspaceModel(QUuid songID) const;
    // Saves the pending edits of every open workspace now, as quitting needs. A song whose package the save
    // could not reach is kept in the catalogue instead. The message of the first song whose edits are on no
    // disk, or none when every edit is written or kept.
    QCoro::Task<std::optional<QString>> saveOpenWorkspaces();
    // Keeps every open song whose edits are not all on disk in the catalogue as it is now, without waiting
    // for saves under way: for an ending that cannot wait for them. False when one was not kept.
    QCoro::Task<bool> keepOpenWorkspacesInCatalogue();
    // The open songs whose latest edits are on no disk: neither written to their package nor kept in the
    // catalogue, as after saves that their disks refused for want of space, or that did not end.
    QList<std::shared_ptr<SongWorkspaceModel>> workspacesWithUnwrittenEdits() const;
    // The sentence that tells the writer, as the program is asked to end, that those songs' latest text is on no
    // disk, and why; empty when every edit is on disk.
    QString unwrittenEditsSentence() const;
    // Keeps the unwritten edits of those songs where space remains when their disks have none, until the next
    // start gives them back to their songs. The sentence when some could not be kept anywhere.
    std::optional<QString> keepUnwrittenEditsUntilNextStart();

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
    // The idea as its package holds it, indexed again; words the row held that the package no longer holds (another
    // copy took its place) are kept as an idea of their own.
    QCoro::Task<std::optional<IdeaRecordV1>> loadIdea(QUuid id);
    // Removes the idea's package for good (not to the trash), then its row. True once both are gone.
    QCoro::Task<bool> deleteIdea(IdeaRecordV1 idea);
    // A new idea with the idea's content and files: new ids throughout, " Copy" after the title, and no
    // archive, conversion or song links.
    QCoro::Task<std::optional<IdeaRecordV1>> duplicateIdea(IdeaRecordV1 idea);
    // Shows the idea's package in the file manager.
    void revealIdea(const IdeaRecordV1& idea);
    // Archives an idea that is not archived and brings back one that is. True once the idea is written.
    QCoro::Task<bool> archiveIdea(IdeaRecordV1 idea);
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
    void recordingChanged();
    // A workspace it made asked for a cloud account: the primary window presents the account sheet.
    void cloudAccountRequested();

private:
    friend class StudioAppModelTestAccess;
    // Tests and benchmarks set up and check through the stores and devices what no view may reach.
    friend struct TestAccess;
    friend class internal::NewSongLeftovers;

    // The stores and devices. Null only when not even the sandbox could be set up; the model then does nothing
    // at all. The recorder and the take player are the only ones of the process.
    const std::shared_ptr<LocalStudioRepository>& repository() const;
    const std::shared_ptr<AudioFileStore>& audioStore() const;
    StudioAudioRecorder& recorder();
    TakePlaybackController& playback();
    const std::shared_ptr<ZoduzeProjectPackageStore>& projectStore() const;
    const std::shared_ptr<ZoduzeIdeaPackageStore>& ideaStore() const;
    const std::shared_ptr<ArchiveIntakeStore>& archiveIntakeStore() const;
    const std::shared_ptr<LocalWriterProfileStore>& profileStore() const;
    const std::shared_ptr<StudioAuthService>& authService() const;
    const std::shared_ptr<StudioSyncEngine>& syncEngine() const;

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
    auto guarded(Body body);
    // Count what is under way for `isIdle()`: each store call an operation waits for (the awaits of
    // internal::ContextAwait), and each operation that holds a RunningOperation from its start to its end.
    template <typename T>
    friend class internal::ContextAwait;
    template <typename T>
    friend class internal::ResultsAwait;
    friend class internal::NextTurnAwait;
    void operationBegan();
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
    // Gives the edits that the last run kept when no disk would take them back to their songs, whose workspaces
    // are held until those edits are on disk; tells the writer which songs they went back to.
    QCoro::Task<> giveBackUnwrittenEdits();
    // Gives up the kept edits given back to the song once its workspace holds them on disk, and lets it go.
    void settleGivenBackEdits(QUuid songID);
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
    QCoro::Task<bool> signInWithService(std::function<QFuture<StudioSession>()> request, bool showsLoading);

    // ---- Project cache ----
    // The song's whole record as the catalogue holds it now, read on the catalogue's thread; a song deleted
    // since the library listed it fails the operation with a message.
    QCoro::Task<SongRecord> catalogueSong(QUuid songID);
    // The song's complete project as the catalogue holds it; the song itself as given.
    QCoro::Task<ZoduzeProjectV1> projectSnapshot(SongRecord song);
    // Writes that snapshot over the song's registered package; a song without one is left alone.
    QCoro::Task<> writeProjectSnapshot(SongRecord song);
    // The one way a package's copy of a song comes in, whichever way it came (opened, located, found at start-up,
    // written by an import, a duplicate, a new song or an attachment): the catalogue keeps what the one decision
    // gives (see LocalStudioRepository::adoptPackage), as this writer's own, without queueing anything for the
    // cloud, and then the package is written again, going on from `mark` (the package's as it was read or
    // written), when it lacks what the catalogue kept: always when it does not hold the copy (`packageHoldsCopy`
    // false: an import). Only `arrival`'s takes are stored: the package's own take list points at originals inside
    // it. Absent without a catalogue.
    QCoro::Task<std::optional<SongAdoption>>
    takeIn(PackageArrival arrival, std::optional<ZoduzeProjectPackageMark> mark, bool packageHoldsCopy = true);
    // The package at `packagePath` lacks what the catalogue kept of the song after taking in the copy `expected`
    // describes (any, or none that reads, when absent): it is written again from the catalogue, going on from that
    // copy, and the save is kept as the one the catalogue's song comes from. A copy that replaced it meanwhile is left
    // for the next read to take in.
    QCoro::Task<> writeAdoptedSongBack(QUuid songID, QString packagePath,
                                       std::optional<ZoduzeProjectPackageMark> expected);
    // Writes `project`, a song of this writer's making, as a package at `packagePath` and takes it in there with
    // `takes`, or, when absent, the takes whose originals it restores into the audio store from the package written.
    // Gives the takes stored.
    QCoro::Task<QList<SongTake>> writeAndTakeIn(ZoduzeProjectV1 project, std::optional<QList<SongTake>> takes,
                                                std::optional<QString> audioRoot, QString packagePath);

    // ---- Ideas and archive intake ----
    // The one way an idea's package reaches its row: `idea`, as the package holds it, replaces `row`, whose words,
    // where the package holds others, are kept as an idea of their own first.
    QCoro::Task<> takeInIdea(IdeaRecordV1 idea, std::optional<IdeaRecordV1> row);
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
    // turn of the song's open workspace when there is one, which is then only pointed at the package and takes it in
    // itself, against what it holds, when it reads the song again; false as `rewriteOpenSong` gives it.
    QCoro::Task<bool> cacheAndRegister(ZoduzeProjectV1 project, QList<SongTake> restoredTakes, QString packagePath,
                                       std::optional<QString> packageStamp, ZoduzeProjectPackageMark mark);
    // An import of a song package over the song's own package: the import is taken in as a copy written apart from
    // the song's saves, and the package written with what that keeps.
    QCoro::Task<> importOverOwnPackage(ZoduzeProjectV1 project, QList<SongTake> takes, QString packagePath);
    // Runs `rewrite`, which rewrites the song's package and catalogue rows, in the turn of the song's open
    // workspace when there is one (see `SongWorkspaceModel::rewriteInTurn`), else at once. False when the
    // workspace's pending save failed and `savesEditsFirst` (its message is shown) or the song was deleted;
    // what `rewrite` throws reaches the caller.
    QCoro::Task<bool> rewriteOpenSong(QUuid songID,
                                      std::function<QCoro::Task<SongWorkspaceModel::SongRecordChange>()> rewrite,
                                      bool savesEditsFirst = true);
    // Removes the ideas of a failed archive import, package then row, each attempt once and unchecked.
    QCoro::Task<> rollBackArchiveImport(QList<QUuid> ideaIDs);

    struct Private;
    const std::unique_ptr<Private> d;
};

}  // namespace zoduze

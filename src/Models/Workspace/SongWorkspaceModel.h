#pragma once

#include "Domain/Music/MusicalSketchLogic.h"
#include "Domain/Review/Credits.h"
#include "Domain/Review/ReviewRecords.h"
#include "Domain/Song/SongAdoption.h"
#include "Domain/Song/SongRecord.h"
#include "Domain/Song/SongTake.h"
#include "Domain/Song/SongVersion.h"
#include "Domain/Song/StudioExportFormat.h"
#include "Domain/Sync/SyncRecords.h"
#include "Domain/Writing/WritingAids.h"
#include "Foundation/PublishedValue.h"
#include "Models/Workspace/LocalSaveState.h"
#include "Models/Workspace/WorkspaceMode.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace zoduze {

// The stores and devices stay behind their declarations: views include this header and must not compile them.
class AudioFileStore;
class LocalStudioRepository;
class MusicalSketchPlayer;
class SerialExecutor;
class StudioCloudServiceFactory;
class StudioInvalidationService;
class StudioAudioRecorder;
class StudioSyncEngine;
class TakePlaybackController;
class ToneOutput;
class ZoduzeProjectPackageStore;
struct StudioCloudConfiguration;
struct StudioHandoff;
struct ZoduzeProjectPackageMark;
struct ZoduzeProjectV1;
struct ZoduzeWrittenSong;

// The model of one open song, shared by every window that shows it. Lives on the main thread; each
// published value has its change signal, emitted only when the value changes.
//
// Every operation that writes the package or the catalogue takes its turn in one queue: it runs whole, after
// the one asked for before it, so each starts from the state the last one left. Edits never wait: they
// change the in-memory song at once and count themselves, so that a save can tell that it was overtaken.
// The constructor starts the first load. Releasing a workspace lets the operations already running end
// first (a save that has begun is never cut off); unsaved edits that no save has started on are dropped.
//
// How this header reads: the Shared section comes first (construction, the song, mode, focus and selection,
// loading, edits and their saves, idle and the end of the workspace, the cloud account); then one section
// per area, in the order writing, takes, versions, sessions, credits, review, collaborators and hand-off
// exports, each with its published values, operations, helpers kept private and its own `signals:` block.
// A view reads the Shared section and its own area's. The workspace's machinery (the queue, the package
// write-through, the deferred save and sync, its state) stays private at the end.
class SongWorkspaceModel final : public QObject {
    Q_OBJECT
public:
    // ---- Shared: construction, the song, mode and focus, loading, edits and saves, lifecycle ----

    using ToneOutputFactory = std::function<std::unique_ptr<ToneOutput>()>;

    // The session, profile id, credit name and role, configuration and engine are copies: a later sign-in
    // or profile change does not reach this workspace. The sketch player plays through its own output.
    // `cloudServices` makes the cloud services of a cloud session (the system's when none is given); the
    // first load may reach them before the constructor returns.
    SongWorkspaceModel(QUuid songID, std::shared_ptr<LocalStudioRepository> repository,
                       std::shared_ptr<AudioFileStore> audioStore, StudioAudioRecorder& recorder,
                       TakePlaybackController& playback, std::shared_ptr<ZoduzeProjectPackageStore> projectStore,
                       std::optional<StudioSession> session, std::optional<QUuid> localProfileID,
                       QString localCreditName, QString localCreditRole,
                       std::optional<StudioCloudConfiguration> cloudConfiguration,
                       std::shared_ptr<StudioSyncEngine> syncEngine, const ToneOutputFactory& makeToneOutput,
                       std::shared_ptr<StudioCloudServiceFactory> cloudServices = nullptr, QObject* parent = nullptr);
    ~SongWorkspaceModel() override;

    // Published.
    const std::optional<SongRecord>& song() const;
    WorkspaceMode mode() const;
    const std::optional<QUuid>& activeSectionID() const;
    const std::optional<QUuid>& focusedLineID() const;
    const LocalSaveState& saveState() const;
    bool isFocusMode() const;
    bool isLoading() const;
    const std::optional<QString>& errorMessage() const;

    // True while no operation of the workspace runs and no save or sync is scheduled; `idle()` announces each
    // return to it. Tests wait for it before they check that something did not happen.
    bool isIdle() const;

    // What the views set as the user works.
    void setMode(WorkspaceMode mode);
    void setActiveSectionID(std::optional<QUuid> id);
    void setFocusedLineID(std::optional<QUuid> id);
    void setFocusMode(bool on);
    void setErrorMessage(std::optional<QString> message);

    // The program's one recorder and one take player as this song sees them: whether any recording runs (an
    // idea's as much as a song's), whether it records a take of this song, and whether a take of this song is
    // in the player. `recordingChanged` and `playbackChanged` announce every change of either.
    bool isRecording() const;
    bool isRecordingThisSong() const;
    bool hasTakeInPlayer() const;
    // This workspace's chord and pulse player, as the session console plays through it: one sound at a time,
    // each ending whatever ran. `sketchPlaybackChanged` announces every change.
    struct SketchPlayback {
        bool isPulsePlaying = false;
        // The beat of the bar last clicked, 1 to beats per bar; 0 when stopped or before the first click.
        int pulseBeat = 0;
        bool isChordLoopPlaying = false;
        std::optional<int> currentChordIndex;
    };
    SketchPlayback sketchPlayback() const;
    void auditionChord(const ChordVoicing& voicing);
    // A count-in of one bar or more clicks only the count-in and stops.
    void startPulse(double bpm, int beatsPerBar, int countInBars);
    // The chords one bar each; an empty list changes nothing.
    void startChordLoop(const QList<ChordVoicing>& chords, double bpm, int beatsPerBar);
    // Stops this workspace's chord and pulse player.
    void stopSketchPlayback();

    // Constant, but for the writer's identity of a workspace made before the writer had a profile (see
    // `takeFirstProfile`).
    QUuid songID() const;
    const std::optional<StudioSession>& session() const;
    const std::optional<QUuid>& localProfileID() const;
    const QString& localCreditName() const;
    const QString& localCreditRole() const;
    // A workspace made while the writer had no profile credits the placeholder writer; the profile set up later
    // takes its place here, so the credits offer the name just typed. A workspace that has a profile's identity
    // keeps it: a later change of the profile does not reach it. `localWriterChanged` announces the change.
    void takeFirstProfile(QUuid profileID, const QString& creditName, const QString& creditRole);
    const std::optional<StudioCloudConfiguration>& cloudConfiguration() const;

    // True until a song is loaded; then unless the writer is only a viewer of it.
    bool canEdit() const;

    // A configuration and a signed-in cloud session: the cloud course of the credits, review and collaborator
    // operations below.
    bool isCloudAvailable() const;
    bool isCloudConfigured() const;

    // Re-seeds the catalogue from the song's registered package, if any, then publishes what the catalogue
    // holds. Waits for its turn and first saves pending edits; when that save fails, the in-memory song and
    // its failed state stay and only the lists are refreshed. A load asked for while another one waits for
    // its turn joins that one. Never throws: a failure sets `errorMessage`.
    QCoro::Task<> load();
    // Waits for the load this workspace began when it was made, and loads nothing more. For the one who made
    // the workspace: that load was asked for after everything the opening wrote. Never throws.
    QCoro::Task<> firstLoad();

    // What an operation of the application did to the song's record, so that it can be done again on edits
    // that arrived while it ran.
    using SongRecordChange = std::function<void(SongRecord&)>;
    // Runs `rewrite`, an operation of the application that rewrites this song's package and catalogue rows,
    // in this workspace's turn, so that no save falls between it and the load that follows. With
    // `savesEditsFirst`, pending edits are saved first (when that save fails the result is false without
    // running `rewrite`; the message is in `saveState`); without it, as when the song's package is replaced
    // by another copy, a failed save does not stop it, and what the save wrote is carried onto the
    // replacement too. Then `rewrite` runs and the song
    // is loaded again. Edits not yet written and edits made while it ran stay, carried onto the song it left
    // (with the change it returns made on them too), and are saved at once. False as well once the song has
    // been deleted. What `rewrite` throws reaches the caller once the song is loaded again.
    QCoro::Task<bool> rewriteInTurn(std::function<QCoro::Task<SongRecordChange>()> rewrite,
                                    bool savesEditsFirst = true);
    // While held, an edit's deferred save waits, so that an operation that will replace the song's package
    // (and carry the edits not written yet onto the replacement) does not see them written to the package it
    // replaces just before its turn. Holds nest; the last release lets a waiting save go.
    void holdDeferredSaves();
    void releaseDeferredSaves();
    // Holds the deferred saves of the given workspaces for as long as it lives, without keeping them alive.
    class DeferredSaveHold {
    public:
        explicit DeferredSaveHold(const QList<std::shared_ptr<SongWorkspaceModel>>& workspaces);
        ~DeferredSaveHold();
        DeferredSaveHold(const DeferredSaveHold&) = delete;
        DeferredSaveHold& operator=(const DeferredSaveHold&) = delete;

    private:
        QList<std::weak_ptr<SongWorkspaceModel>> m_workspaces;
    };

    // The song is being deleted: pending edits are dropped on purpose, nothing of this workspace writes the
    // package or the catalogue again, and once a save already under way has ended, `ended` tells every
    // window that shows the song to close.
    QCoro::Task<> endForDeletedSong();
    bool hasEnded() const;

    // How long an edit waits for its save, restarted by each further edit.
    static constexpr std::chrono::milliseconds saveDelay{75};
    // How long a save waits before it asks the sync engine for a pass.
    static constexpr std::chrono::milliseconds syncDelay{650};

    // Replace the song's document or title in memory and save 75 ms after the last such edit. Nothing
    // happens without a song or the right to edit. An empty title becomes "Untitled song"; a longer one is
    // cut to what the catalogue keeps.
    void updateDocument(const ZoduzeSongDocumentV1& document);
    void updateSongTitle(const QString& title);

    // Returns once every edit made before the call is written, or `saveState` is failed. When it ends
    // `saved`, the song's published revision is the one just written.
    QCoro::Task<bool> saveImmediately();
    // Whether every edit is on disk: written to the package, or, when a save could not reach it, kept in the
    // catalogue for the next start.
    bool keepsEveryEdit() const;
    // Keeps the song in the catalogue as it is now, at the revision last written, without waiting for a save
    // under way: for an ending that cannot wait for the package. False when the catalogue did not take it.
    QCoro::Task<bool> keepInCatalogue();
    // Edits that are on no disk, to be kept elsewhere when the program ends: the song as this workspace holds
    // it, and the song those edits went on from (as it was last read or written), by which they are carried
    // onto whatever the song holds when they come back.
    struct UnwrittenEdits {
        SongRecord song;
        std::optional<SongRecord> base;
    };
    // None when every edit is on disk.
    std::optional<UnwrittenEdits> unwrittenEdits() const;
    // Takes back edits an earlier run kept when no disk would: after the load, carried onto the song as it was
    // read, and saved as any edit is. False when there is no song to take them (it is gone, ended, or not the
    // one they were made on).
    QCoro::Task<bool> takeBackUnwrittenEdits(UnwrittenEdits edits);

signals:
    void songChanged();
    void localWriterChanged();
    void modeChanged();
    void activeSectionIDChanged();
    void focusedLineIDChanged();
    void saveStateChanged();
    void isFocusModeChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void idle();
    void recordingChanged();
    void playbackChanged();
    void sketchPlaybackChanged();
    // The song was deleted; every window of it closes.
    void ended();
    // An operation that needs a cloud account was asked for without one, or a view of the workspace offers
    // to sign in: whoever shows the windows presents the account sheet.
    void cloudAccountRequested();

public:
    // ---- Writing: sections, lines, writing aids, decision notes ----

    // Structural edits through `updateDocument`; each moves the section selection only when the edit applied.
    void moveSection(QUuid blockID, long long offset);
    void duplicateSection(QUuid sectionID);
    void deleteSection(QUuid sectionID);
    void preserveFocusedLineAsAlternative();

    // The writing aids of a section or line, analysed again only when the section's text, label or the
    // writer's corrections changed since the last call.
    std::optional<SectionWritingAidAnalysis> writingAidAnalysis(QUuid sectionID);
    std::optional<SongLineAnalysis> lineWritingAidAnalysis(QUuid lineID);
    // Applies `mutation` to the line's corrections (an empty value when it has none); corrections left
    // empty are removed.
    void updateWritingAidOverrides(QUuid lineID, const std::function<void(SongLineWritingAidOverrides&)>& mutation);
    // Adds a note of at most 2,000 characters to the song; a song holding 500 is refused with a message.
    void addDecisionNote(const QString& text, std::optional<QUuid> sectionID, std::optional<QUuid> lineID);

    // ---- Takes: recording, import, edits ----

    const QList<SongTake>& takes() const;

    // One recording at a time in the whole application, and only the song it records for may stop it. A
    // take reaches the audio store's folder of the song, then the package, then the catalogue; `takes` shows
    // it before the catalogue write and is then replaced by the catalogue's list. Failures set
    // `errorMessage`; the steps already done stay done, except that an imported copy no take refers to is
    // removed again. The operations that write take their turns in the workspace's queue.
    QCoro::Task<bool> startRecording();
    QCoro::Task<bool> stopRecording();
    // False without a session (no message) or on a failure. A recording joins the open songwriting
    // session's selected takes; an imported file does not.
    QCoro::Task<bool> importAudio(QString sourcePath, TakeSource source);
    // A new or edited take: it sits last in `takes` until the catalogue's newest-first list replaces it.
    // Both are true once the take is stored or removed; false for a song this writer cannot edit or on a
    // failure.
    QCoro::Task<bool> saveTake(SongTake take);
    QCoro::Task<bool> removeTake(SongTake take);

    // The program's one take player, as this song's views play takes through it: what it holds (a take of any
    // song), where it is, whether it plays, its loop and its last failure. `playbackChanged` announces each
    // change. While a take is shown playing, a view calls `advancePlayback` every `playbackTickInterval` ms.
    struct TakePlayback {
        std::optional<QUuid> songID;
        std::optional<QUuid> takeID;
        std::optional<QString> takeLabel;
        double duration = 0;
        double currentTime = 0;
        bool isPlaying = false;
        std::optional<TakeLoopRegion> loop;
        std::optional<QString> error;
    };
    static constexpr int playbackTickInterval = 80;
    TakePlayback takePlayback() const;
    // Plays the take from this song's audio, or pauses or resumes it when it is the one loaded.
    void playOrPauseTake(const SongTake& take);
    void pauseTake();
    void resumeTake();
    void stopTake();
    // Stops the player only when it holds a take of this song.
    void stopThisSongsTake();
    void seekTake(double seconds);
    // Plays the loop (none plays the whole take) of the take with `takeID`.
    void loopTake(const std::optional<TakeLoopRegion>& loop, QUuid takeID);
    void advancePlayback();
    void clearPlaybackError();
    // The running recording as the takes' views show it, and discarding it, audio and journal.
    double recordingElapsed() const;
    float recordingLevel() const;
    void discardRecording();

signals:
    void takesChanged();

private:
    QCoro::Task<bool> importAudioInTurn(QString sourcePath, TakeSource source);
    QCoro::Task<bool> saveTakeInTurn(SongTake take);
    QCoro::Task<bool> removeTakeInTurn(SongTake take);
    // Within a turn: writes the package with `takes` in place of the published ones, then publishes them.
    QCoro::Task<> writeTakesThrough(QList<SongTake> takes);
    // Publishes the catalogue's takes of the song, newest first.
    QCoro::Task<> reloadTakes();

public:
    // ---- Versions and conflict drafts ----

    const QList<SongVersion>& versions() const;
    const QList<ConflictDraft>& conflicts() const;
    // The version's document, decoded now if nothing read it before; none, with the failure in `errorMessage`,
    // when its stored record does not hold one.
    std::optional<ZoduzeSongDocumentV1> versionDocument(const SongVersion& version);

    // Saves any pending edit, then stores the song as that save wrote it as a named, immutable version: in
    // the package, then the catalogue. A blank name, no song or no session does nothing. Takes its turn.
    // True once the version is stored.
    QCoro::Task<bool> createVersion(QString name, std::optional<QString> note, QList<QUuid> selectedTakeIDs);
    // The song's own fields that both sides of a draft changed differently, as one side had them: each is
    // kept in the draft as a `metadata` conflict that names the song itself in place of a section, with no
    // line for the title and a line id of its own for the status and for the tags.
    struct SongFieldValues {
        std::optional<QString> title;
        std::optional<SongStatus> status;
        std::optional<QStringList> tags;

        friend bool operator==(const SongFieldValues&, const SongFieldValues&) = default;
    };
    // Makes `chosen` the working document and saves it at once; the draft is deleted only once the chosen
    // document is stored, so a failed save keeps it. Takes its turn. True once the draft is resolved.
    // The song takes each of `chosenFields` that is given as well (the side of a field conflict the writer
    // chose).
    QCoro::Task<bool> resolveConflict(ConflictDraft draft, ZoduzeSongDocumentV1 chosen,
                                      SongFieldValues chosenFields = {});
    // The song's title as each side of the draft had it, when both changed it differently.
    static std::optional<MergeConflict> titleConflict(const ConflictDraft& draft);
    // The values the draft's local side (or, with `remoteSide`, its other side) gave the song's fields that
    // both sides changed differently; absent where they did not.
    static SongFieldValues songFields(const ConflictDraft& draft, bool remoteSide);

signals:
    void versionsChanged();
    void conflictsChanged();

public:
    // ---- Sessions: songwriting sessions and their summary ----

    const QSet<QUuid>& selectedSessionTakeIDs() const;
    void setSelectedSessionTakeIDs(QSet<QUuid> ids);

    // The running session of the song, if any.
    std::optional<SongwritingSession> activeSongwritingSession() const;
    // Refused with a message while any recording runs. The song is saved at once with the new session.
    QCoro::Task<bool> beginProfessionalSession();
    // Takes its turn, so the ending revision it records is the one its own save writes, after any save
    // already under way. Stops this workspace's tone player. True once the ended session is saved.
    QCoro::Task<bool> endProfessionalSession(QSet<QUuid> selectedTakeIDs, SessionHandoffIntent intendedHandoff);
    // The summary the running session would end with; without a set, the published selection. Stores nothing.
    std::optional<SongwritingSessionSummary> sessionSummary(const std::optional<QSet<QUuid>>& selectedTakeIDs,
                                                            SessionHandoffIntent intendedHandoff) const;

signals:
    void selectedSessionTakeIDsChanged();

public:
    // ---- Credits: contributors and split proposals ----

    // Credits, review and collaborators (this section and the two after it). Each operation takes its turn in
    // the queue, never throws and shows a failure in `errorMessage`; steps already done stay done. Those a
    // view waits on give whether they did what was asked. Records kept in the package (contributors,
    // proposals, comments) are written through to it before the catalogue; links and members live only in the
    // catalogue. After each operation its list holds what the catalogue returns.

    const QList<Contributor>& contributors() const;
    const QList<SplitProposal>& splitProposals() const;

    // Credits: none checks the edit right; each schedules a sync once the catalogue has the change.
    QCoro::Task<bool> saveContributor(Contributor contributor);
    // Supersedes every open proposal; nothing happens without a session.
    QCoro::Task<bool> publishSplitProposal(QList<SplitEntry> entries);
    // Records the session user's decision on the open proposal; nothing happens (false) without one or without
    // a session.
    QCoro::Task<bool> decideActiveProposal(ApprovalDecision decision, std::optional<QString> note);

signals:
    void contributorsChanged();
    void splitProposalsChanged();

private:
    // Within a turn: writes `updated` through to the package, publishes it, stores `changed` in the catalogue,
    // publishes the catalogue's list and schedules a sync. Throws what the package or the catalogue throws.
    QCoro::Task<> storeSplitProposal(QList<SplitProposal> updated, SplitProposal changed);

public:
    // ---- Review: links and feedback ----

    const QList<ReviewLink>& reviewLinks() const;
    const QList<ReviewFeedback>& feedback() const;

    // Review: nothing here schedules a sync. Creating a link needs a cloud account (without one it asks for
    // it through `cloudAccountRequested`); revoking, resolving and importing work locally and also reach the
    // service when `isCloudAvailable()`. Each is true once done and stored, false when it could not be.
    QCoro::Task<bool> createLocalReviewLink(QUuid versionID, int days, bool allowDownload);
    QCoro::Task<bool> revoke(ReviewLink link);
    // Resolves an open comment, reopens a resolved one.
    QCoro::Task<bool> resolve(ReviewFeedback comment);
    // The number of comments the feedback file at `path` added (0 when none was new); nothing on failure. The
    // whole file is checked before anything is written.
    QCoro::Task<std::optional<int>> importReviewFeedback(QString path);

signals:
    void reviewLinksChanged();
    void feedbackChanged();

public:
    // ---- Collaborators: members of a shared song ----

    const QList<StudioMember>& members() const;

    // Collaborators: only the song's owner manages them, and inviting needs a cloud account (without one it
    // asks for it through `cloudAccountRequested`). True once the person is invited and listed, or removed.
    QCoro::Task<bool> inviteCollaborator(QString email, SongRole role);
    QCoro::Task<bool> removeCollaborator(StudioMember member);

signals:
    void membersChanged();

public:
    // ---- Hand-off exports ----

    // Exports read the in-memory state as it stands, unsaved edits included, need no edit right, write
    // their files on the export worker and report failures only through `errorMessage`.
    // The export worker shared by every exporter of the application; without one the workspace makes its
    // own on first use. `worker` must outlive the workspace.
    void useExportWorker(SerialExecutor& worker);
    // The published song and its lists, or none without a song.
    std::optional<StudioHandoff> handoff() const;
    // One file (a folder for `zoduzeSong`) per format, named from the title as it was when the run began and
    // made from the state as it is when that format's turn comes. Stops at the first failure, or quietly
    // when the song is gone; gives the paths written so far, in the order of `formats`.
    QCoro::Task<QList<QString>> exportFormats(QList<StudioExportFormat> formats, QString destinationFolder,
                                              QSet<QUuid> selectedTakeIDs, bool includeOriginalTakes,
                                              bool includePrivateFeedback);
    // The name of the earlier pack of this song and version that exporting the pack into `destinationParent`
    // would replace, or none when the export makes a folder of its own: a pack never takes the place of another
    // song's pack or of anything it did not make, and a view asks the writer before one replaces its own.
    std::optional<QString> localReviewPackToReplace(const QString& destinationParent, QUuid versionID) const;
    std::optional<QString> producerPackToReplace(const QString& destinationParent,
                                                 std::optional<QUuid> versionID) const;
    // The pack folder written into `destinationParent` from every take of the song, or none.
    QCoro::Task<std::optional<QString>> exportLocalReviewPack(QString destinationParent, QUuid versionID,
                                                              QSet<QUuid> selectedTakeIDs);
    QCoro::Task<std::optional<QString>> exportProducerPack(QString destinationParent, std::optional<QUuid> versionID,
                                                           QSet<QUuid> selectedTakeIDs);
    // One format written exactly at `destinationPath`, from the song as it stands with only the selected
    // takes. Gives the path written, or none without a song or, with `errorMessage` set, when it fails.
    QCoro::Task<std::optional<QString>> exportSingleFormat(StudioExportFormat format, QString destinationPath,
                                                           QSet<QUuid> selectedTakeIDs, bool includeOriginalTakes,
                                                           bool includePrivateFeedback);

    // What the views show of the export formats, so that they need not reach the exporters themselves.
    static QList<StudioExportFormat> allExportFormats();
    static QString exportFormatName(StudioExportFormat format);
    // What the hand-off side shows of a format: its symbol's name and what it holds.
    static const StudioExportFormatDescriptor& exportFormatDescriptor(StudioExportFormat format);
    static QString exportFileExtension(StudioExportFormat format);
    static QString suggestedExportFileName(const QString& title, StudioExportFormat format);
    static QString rightsDisclaimer();

private:
    SerialExecutor& exportWorker();
    // Makes the export project of the song as it stands, with every take, and runs
    // `exportPack(project, audioRoot, exportedAt)` on the export worker. Gives the folder it wrote, or none
    // without a song or, with `errorMessage` set, when it throws.
    template <typename ExportPack>
    QCoro::Task<std::optional<QString>> runPackExport(ExportPack exportPack);

private:
    // ---- The workspace's machinery: the queue, loading, the package write-through, saves and syncs, state ----

    friend class SongWorkspaceModelTestAccess;
    // Tests and benchmarks set up and check through the stores and devices what no view may reach.
    friend struct TestAccess;

    LocalStudioRepository& repository() const;
    AudioFileStore& audioStore() const;
    StudioAudioRecorder& recorder() const;
    TakePlaybackController& playback() const;
    MusicalSketchPlayer& musicalSketch();
    ZoduzeProjectPackageStore& projectStore() const;
    const std::shared_ptr<StudioSyncEngine>& syncEngine() const;

    // The records an operation has changed, written through to the package in place of the published ones.
    struct ProjectPackageChanges {
        std::optional<SongRecord> song = std::nullopt;
        std::optional<QList<SongVersion>> versions = std::nullopt;
        std::optional<QList<SongTake>> takes = std::nullopt;
        std::optional<QList<Contributor>> contributors = std::nullopt;
        std::optional<QList<SplitProposal>> splitProposals = std::nullopt;
        std::optional<QList<ReviewFeedback>> feedback = std::nullopt;
    };

    // Counts a coroutine of this workspace from its start to its end, so that releasing the workspace can
    // let it finish: its awaited store calls resume on this object.
    class RunningOperation {
    public:
        explicit RunningOperation(SongWorkspaceModel& model);
        ~RunningOperation();
        RunningOperation(const RunningOperation&) = delete;
        RunningOperation& operator=(const RunningOperation&) = delete;

    private:
        SongWorkspaceModel& m_model;
    };

    // Runs `operation` (a callable returning a QCoro::Task) in this workspace's queue: after every operation
    // asked for before it has ended. Operations that write the package or the catalogue go through here.
    template <typename Operation>
    auto enqueue(Operation operation);

    QCoro::Task<> start();
    QCoro::Task<> loadInTurn();
    // Within a turn: the load without its first save. A song holding unwritten edits stays as it is, at the
    // catalogue's revision when that is higher.
    // A failure is shown in `errorMessage`, or, when `onFailure` is given, left to it (called in the handler).
    QCoro::Task<> readInTurn(std::function<void()> onFailure = {});
    // Shows the song's open drafts (newest first) and remembers those resolved lately, for its package.
    void publishConflicts(SongConflicts conflicts);
    // The drafts the song's package carries: a draft being resolved goes with the resolved ones.
    SongConflicts packagedConflicts() const;
    // Another copy of the song's package that a read took in: the decision that took it, and the window's song it
    // was decided against with the edits counted then (none when the window had no song yet).
    struct PackageIntake {
        std::optional<SongAdoption> adoption;
        std::optional<SongRecord> held;
        quint64 editsWhenHeld = 0;
    };
    // Re-seeds the catalogue from the registered package when it changed since the catalogue took it in; `intake`
    // then says how it was taken in.
    QCoro::Task<> refreshCacheFromProjectIfPresent(std::optional<PackageIntake>& intake);
    // The steps of `readInTurn`: the nine catalogue reads, asked for at once; the song read, taken in against what
    // the window holds (true when the window keeps a song the catalogue lacks, which the read then leaves
    // alone); the lists published; the selection, save state and session takes settled; the cloud's comments
    // merged.
    struct CatalogueReads;
    CatalogueReads readCatalogue() const;
    bool takeInReadSong(const std::optional<PackageIntake>& intake, std::optional<SongRecord> loaded);
    QCoro::Task<> publishReadLists(CatalogueReads& reads, const std::optional<PackageIntake>& intake);
    void settleAfterRead(quint64 editsAtPublish);
    QCoro::Task<> mergeRemoteFeedback();
    // The save that releasing the workspace makes of edits still waiting for one.
    QCoro::Task<> saveOnRelease();
    void startRealtimeInvalidation();
    // A change the backend reported: one sync pass, then a load; `done` finishes after both.
    QCoro::Task<> synchronizeAndReload(std::shared_ptr<QPromise<void>> done);

    // Publishes an edited song (stamped now) as an edit: counted, `unsaved`, and its save scheduled.
    void applySongEdit(SongRecord song);
    void scheduleSave();
    void scheduleSync();
    QCoro::Task<> saveFromTimer();
    QCoro::Task<> synchronizeFromTimer();
    // Within a turn: saves when the song holds anything unwritten, else does nothing.
    QCoro::Task<> saveInTurn();
    // Within a turn: one save of the in-memory song at the next revision, in the steps below: the package's place,
    // the package then the catalogue (again from the package as it is now, when another copy took its place),
    // and then what the song holds afterwards; a save that cannot reach the package keeps the song in the
    // catalogue.
    QCoro::Task<> persistCurrentSong();
    struct SongSave;
    // How a song save's writes ended.
    enum class SaveOutcome { written, replacedMeanwhile, gone, notWritten, notKept };
    // False when the save ended there (its reason shown), the song gone, or the window ended.
    QCoro::Task<bool> findPackagePlace(SongSave& save);
    QCoro::Task<SaveOutcome> writeSave(SongSave& save);
    QCoro::Task<bool> readAgainForSave(SongSave& save);
    QCoro::Task<> endUnwritten(SongSave& save, SaveOutcome outcome);
    QCoro::Task<> settleSaved(SongSave& save);
    // The project to write to the registered package: the song and the published records, with `changes` in place.
    ZoduzeProjectV1 packageProject(const SongRecord& song, const ProjectPackageChanges& changes) const;
    // The write-through of an operation that changes records kept in the package: the package gets `changes`,
    // `show` shows the change at once, `store` keeps it in the catalogue, and `showStored` shows what the catalogue
    // then holds.
    QCoro::Task<> writeThrough(ProjectPackageChanges changes, std::function<void()> show,
                               std::function<QCoro::Task<>()> store, std::function<QCoro::Task<>()> showStored);
    // The package write-through of every operation that changes a record kept in the package: writes the
    // registered package from the published state with `changes` in place, over the package this window last
    // read or wrote only (see `m_packageMark`): another copy found there is read again and `changes` carried
    // onto it. Writes nothing when no package is registered or no song is loaded. Throws what the catalogue
    // or the package store throws (`packageChanged` when the package keeps changing). Pass a named
    // value and await the task from a named local: g++ 12 destroys a temporary argument of a coroutine
    // call inside a co_await twice.
    QCoro::Task<> writeProjectPackage(ProjectPackageChanges changes);
    // The song save's package write: over the package this window last read or wrote only (see `m_packageMark`),
    // or nothing when no package is registered (`written` stays empty). `registered` is the package's place when the
    // catalogue was just asked for it; without it the catalogue is asked. A written package gives the song as it
    // coded it and the stamp to remember in `written` (see ZoduzeWrittenSong), for the catalogue.
    QCoro::Task<SaveOutcome> writeSongPackage(SongRecord song, std::optional<std::optional<QString>> registered,
                                              ZoduzeWrittenSong& written);
    // Catalogue writes are queued for the cloud only in a cloud session.
    bool queuesForSync() const;

    void setSong(std::optional<SongRecord> song);
    void setSaveState(LocalSaveState state);
    void setIsLoading(bool loading);

    // Stores `value` and emits `changed` when it differs from what was there.
    template <typename T, typename U>
    void publish(T& member, U&& value, void (SongWorkspaceModel::*changed)())
    {
        publishValue(this, member, std::forward<U>(value), changed);
    }
    // Within the catch handler of an operation: shows the failure being handled in `errorMessage`.
    void reportFailure();
    // How an operation runs what can fail: `body` (a callable returning a QCoro::Task) as internal::guarded
    // runs it, with a failure shown in `errorMessage`.
    template <typename Body>
    auto guarded(Body body);
    // A whole operation: `operation` (a callable returning a QCoro::Task) run in this workspace's turn,
    // counted as running from the call until it ends.
    template <typename Operation>
    auto countedInTurn(Operation operation) -> std::invoke_result_t<Operation&>;
    // The same for a body that is guarded as a whole.
    template <typename Body>
    auto guardedInTurn(Body body);

    struct Private;
    const std::unique_ptr<Private> d;
};

}  // namespace zoduze

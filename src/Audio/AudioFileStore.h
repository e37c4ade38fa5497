#pragma once

#include "Audio/AudioAnalysis.h"
#include "Domain/Ideas/IdeaRecord.h"
#include "Domain/Projects/PendingRecording.h"
#include "Domain/Song/SongTake.h"
#include "Foundation/FileDigestRecord.h"
#include "Foundation/SerialExecutor.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace zoduze {

// Keeps the original audio of takes under one root folder: "<SONG-UUID>/<TAKE-UUID>-<safe name>" per take and
// "Incoming/" for recordings in progress and staged idea imports. Everything it knows is on disk; its
// operations run one at a time on its own thread and fail with FileError, AudioDecodingError or
// AudioStoreError.
class AudioFileStore {
public:
    // Creates the root folder with every missing parent; throws FileError when that fails.
    explicit AudioFileStore(const QString& rootPath);
    ~AudioFileStore();
    AudioFileStore(const AudioFileStore&) = delete;
    AudioFileStore& operator=(const AudioFileStore&) = delete;

    // "<application data>/Zazadu Vodoro/Audio". Creates the application data folder when it is missing but
    // nothing below it; throws FileError when it cannot be found or created.
    static QString defaultRootPath();

    const QString& rootPath() const { return m_rootPath; }
    // "<root>/Incoming": where recordings run and staged idea imports wait. Touches nothing on disk; whoever
    // writes there creates it.
    QString incomingPath() const { return m_rootPath + QStringLiteral("/Incoming"); }

    // Copies the file into the song's folder, measures and fingerprints the copy and returns the new take.
    // Nothing is left behind when a step fails.
    QFuture<SongTake> importAudio(const QString& sourcePath, const QUuid& songID, const QUuid& userID,
                                  const std::optional<QString>& label, TakeSource source);

    // Where the take's original lies. A take comes from files made elsewhere, so a relative path that is
    // absolute, has an empty, "." or ".." piece, or passes through a symbolic link below the root (which
    // could lead out of it) is refused with AudioStoreError::unsafeProjectOriginalPath.
    QFuture<QString> localPath(const SongTake& take);

    // Deletes the take's original, with its digest in the store's record and its song's folder once that is
    // empty; a missing file is no error. Refuses paths as `localPath` does.
    QFuture<void> remove(const SongTake& take);

    // Measures a finished idea recording where it lies; the file is not touched.
    QFuture<IdeaAudioAsset> inspectIdeaAudio(const QString& filePath, IdeaAudioSource source,
                                             const QDateTime& createdAt);

    // Copies a file chosen for an idea into "Incoming" and measures the copy. The caller deletes the copy
    // once the idea is saved or discarded; a failed staging leaves nothing behind. Gives the asset and the
    // copy's path.
    QFuture<std::pair<IdeaAudioAsset, QString>> stageIdeaImport(const QString& sourcePath);

    // Brings the originals that a song package carries in its "originals" folder, each named
    // "<TAKE-UUID>-<file name>", into the store and returns the takes pointing at them, one for one and in
    // order. A take without an original there comes back unchanged. Every copy is checked against its
    // take's digest before it replaces the store's file, so a damaged copy fails with
    // AudioStoreError::packageOriginalHashMismatch and leaves the store's file as it was; the originals this
    // call brought in where nothing was are taken away again, so a refused package leaves nothing.
    QFuture<QList<SongTake>> restorePackageOriginals(const QString& packagePath, const QList<SongTake>& takes);

    // The same for a project package, whose takes name their originals by a path inside the package. A path
    // that leads out of it or passes through a symbolic link fails with
    // AudioStoreError::unsafeProjectOriginalPath and a missing original with projectOriginalMissing. A file already
    // in the store that matches the take's digest is kept as it is; the store remembers the digests it
    // verified of its own files (".audio-store-digests" in the root) and takes them on trust while a file's
    // stat data are exactly as recorded, so reopening a song does not read its audio again.
    QFuture<QList<SongTake>> restoreProjectOriginals(const QString& projectPath, const QList<SongTake>& takes);

    // The paths of the interrupted recordings in `folderPath` (the root's "Incoming"): its regular "m4a"
    // files, newest first. The recording still running (`liveRecordingPath`) and staged idea imports
    // ("<UUID>-<name>") are in use, not interrupted, and are left out. A missing folder gives no
    // recordings; a folder that cannot be listed throws FileError.
    static QStringList recoverableRecordings(const QString& folderPath,
                                             const std::optional<QString>& liveRecordingPath = std::nullopt);

    // The journal of each recoverable recording, newest first by the journal's start. A recording whose
    // journal is missing, unreadable or names another file gets a stand-in without context, dated by the
    // file's creation (the earliest date when that is unknown).
    static QList<PendingRecording> pendingRecordings(const QString& folderPath,
                                                     const std::optional<QString>& liveRecordingPath = std::nullopt);

    // Deletes a recording's audio file, then its journal; missing files are no error. Throws FileError
    // at the first deletion that fails (a failed audio deletion keeps the journal).
    static void removePendingRecordingFiles(const QString& audioFilePath);

    // Reads the whole file once and measures it into `bucketCount` peaks. Throws AudioDecodingError when the
    // file is not readable audio.
    static AudioAnalysis analyzeAudio(const QString& filePath, int bucketCount);

    // 64 lower-case hexadecimal digits of the file's SHA-256, read in 1 MiB chunks. Throws FileError.
    static QString sha256(const QString& filePath);

    // A file's name as the store keeps it: the one file-name rule (FileName::safe), so that a file is named
    // alike here, in a package and in a pack; "original" when nothing of the name is left.
    static QString safeFileName(const QString& name);

    // The MIME type registered for the file name's extension, else "application/octet-stream".
    static QString mimeType(const QString& filePath);

private:
    SongTake importNow(const QString& sourcePath, const QUuid& songID, const QUuid& userID,
                       const std::optional<QString>& label, TakeSource source) const;
    std::pair<IdeaAudioAsset, QString> stageNow(const QString& sourcePath) const;
    QString resolvedTakePath(const QString& relativeLocalPath) const;
    QList<SongTake> restorePackageNow(const QString& packagePath, QList<SongTake> takes) const;
    QList<SongTake> restoreProjectNow(const QString& projectPath, QList<SongTake> takes) const;
    // A file of the store with its identity and digest as this run read them, for the record.
    struct VerifiedFile {
        QString path;
        FileIdentity identity;
        QString digest;
    };
    // The digest of a file in the store: the record's while it vouches for the file, else read from its
    // bytes and added to `verified` when the file did not change while it was read.
    QString storeFileDigest(const QString& path, QList<VerifiedFile>& verified) const;
    // Copies `source` beside `destination` under a hidden name and moves the copy over `destination` only
    // once it matches the take's digest: a damaged original in a package never costs the store its file.
    void installVerifiedCopy(const QString& source, const QString& destination, const SongTake& take,
                             QList<VerifiedFile>& verified) const;
    void recordVerified(const QList<VerifiedFile>& verified) const;
    // Whether the take's path names a file inside the store with the take's digest.
    bool holdsOriginal(const SongTake& take, QList<VerifiedFile>& verified) const;
    // Makes the song folder of a restored take and points the take at its place there; returns the path.
    QString placeRestoredTake(SongTake& take) const;
    // Deletes a file of the store, its digest in the record and its song's folder once empty.
    void removeStoredFile(const QString& path) const;
    void removeEmptySongFolder(const QString& folder) const;

    QString m_rootPath;
    std::unique_ptr<FileDigestRecord> m_digestRecord;
    SerialExecutor m_executor;
};

}  // namespace zoduze

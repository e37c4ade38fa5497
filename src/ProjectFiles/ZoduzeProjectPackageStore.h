#pragma once

#include "Domain/Projects/ZoduzeProject.h"
#include "Foundation/FileDigestRecord.h"
#include "Foundation/RecentMemory.h"
#include "Foundation/SerialExecutor.h"
#include "ProjectFiles/StagingStep.h"
#include "ProjectFiles/ZoduzeProjectManifest.h"

#include <QFuture>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <any>
#include <functional>
#include <memory>
#include <optional>

namespace zoduze {

struct ZoduzeProjectChecksumsV1;

namespace PackageFolder {
class DigestRecord;
struct Hashing;
class VerifiedDigests;
}  // namespace PackageFolder
namespace PackageMarks {
struct PackageStatus;
struct WrittenPackage;
}  // namespace PackageMarks

enum class ZoduzeProjectWriteCheckpoint { stagedAndValidated, committed };

// What a writer last read from a package or wrote to it: the song's revision there and the SHA-256 of the
// package's checksum record, which holds the digest of every file in it. Another copy put in its place, at
// whatever revision, has another record.
struct ZoduzeProjectPackageMark {
    long long revision = 0;
    QString recordDigest;
    // The package's lineage (see ZoduzeProjectManifestV1::lineage): the id of the save that wrote it first, then
    // those of the saves it was made from. Empty for a package an earlier build wrote.
    QList<QUuid> lineage;

    friend bool operator==(const ZoduzeProjectPackageMark&, const ZoduzeProjectPackageMark&) = default;
};

// A song's package as a write left it: its mark, and the song record as the package holds it coded compact
// (keys sorted, "/" unescaped, dates as seconds since 1970), so that whoever keeps the song beside its package
// need not code it again.
struct ZoduzeWrittenSong {
    ZoduzeProjectPackageMark mark;
    QByteArray compactSong;
    // The stamp to remember for the package as the write left it in its place (see
    // ZoduzeProjectPackageStore::packageStamp), taken with the write; absent when another was there by then.
    std::optional<QString> stamp;
};

// A package as it was read, with the mark of what was read.
struct ZoduzeMarkedProject {
    ZoduzeProjectV1 project;
    ZoduzeProjectPackageMark mark;
};

// A package as opening a song reads it: its content, unless it was still as the catalogue last took it in.
struct ZoduzeOpenedProject {
    // Absent when the package's stamp was the remembered one: nothing but its mark was read.
    std::optional<ZoduzeProjectV1> project;
    ZoduzeProjectPackageMark mark;
    // The stamp to remember for what was read (see ZoduzeProjectPackageStore::packageStamp); absent when
    // the package was changing while it was read.
    std::optional<QString> stamp;
};

// A registered package to bring the catalogue in line with, and what the catalogue remembers of it.
struct ZoduzeProjectCheck {
    QUuid songID;
    QString packagePath;
    // The package's stamp when it was last read, if any (see ZoduzeProjectPackageStore::packageStamp).
    std::optional<QString> knownStamp;
};

struct ZoduzeProjectCheckResult {
    enum class Outcome {
        unchanged,  // the package's stamp is the remembered one; nothing was read
        missing,    // nothing is at the package's path
        read,       // `project` holds the package as it is now
        failed,     // the package did not read, or holds another song; `failure` says why
    };

    QUuid songID;
    QString packagePath;
    Outcome outcome = Outcome::unchanged;
    std::optional<ZoduzeProjectV1> project;
    // With `read`: the stamp to remember and the mark of what was read, both absent when the package was changing
    // while it was read. With `unchanged`, a stamp to remember in place of one taken right after a change, which
    // costs more to match.
    std::optional<QString> stamp;
    std::optional<ZoduzeProjectPackageMark> mark;
    QString failure;
};

// Writes and reads a song's project package ("Song.vtr"), the song's source of truth, wherever the user
// keeps it. A write assembles the whole package beside the destination, reads it back in full and only
// then swaps it in, so the destination always holds either the previous or the new complete package.
// An actor: every operation runs on the store's own thread, one at a time.
class ZoduzeProjectPackageStore {
public:
    // Called on the store's thread at the two checkpoints of a write; may throw to fail the write.
    using WriteCheckpoint = std::function<void(ZoduzeProjectWriteCheckpoint)>;
    // Where the store takes a file's stat data from when it tells a package it wrote by its files.
    using FileStatusSource = std::function<std::optional<FileStatus>(const QString& path)>;

    static inline const QString formatIdentifier = QStringLiteral("com.zoduze.studio.project");
    static constexpr long long formatVersion = 1;
    static inline const QString fileExtension = QStringLiteral("vtr");
    static inline const QString legacyFileExtension = QStringLiteral("zoduze");
    static QStringList supportedFileExtensions() { return {fileExtension, legacyFileExtension}; }
    // How many songs the store remembers its last write of: a save of any open song's package codes and reads only
    // what changed since that song's last save.
    static constexpr qsizetype songsRemembered = 8;

    // `stagingObserver` sees each step of a write (for fault injection), and `fileStatus` stands for the file
    // system's stat data (the file system's own when absent); the application passes neither.
    explicit ZoduzeProjectPackageStore(WriteCheckpoint writeCheckpoint = {}, StagingObserver stagingObserver = {},
                                       FileStatusSource fileStatus = {});
    ~ZoduzeProjectPackageStore();

    // Writes the whole package for `project` at `destinationPath`, replacing what is there. Each take's
    // original is found at its `relativeLocalPath` below `sourceAudioRootPath`; a take with an empty path
    // has no original here and is kept without one.
    QFuture<void> write(ZoduzeProjectV1 project, std::optional<QString> sourceAudioRootPath, QString destinationPath);
    // The same, going ahead only while the destination holds exactly the package `expected` describes: a
    // package that another copy replaced meanwhile, at any revision, is refused with `packageChanged`, and a
    // destination with nothing there with `packageMissing` (no package is made again at a place it left).
    // Without `expected`, only a newer revision of the song is refused, as by `write`. The same checks are
    // made again on what the final exchange takes out of the place: a copy that landed there while the write
    // was staged is put back and the write refused, never removed. Gives the mark of the package written,
    // whose lineage goes on from the one it replaced.
    QFuture<ZoduzeProjectPackageMark> writeMarked(ZoduzeProjectV1 project, std::optional<QString> sourceAudioRootPath,
                                                  QString destinationPath,
                                                  std::optional<ZoduzeProjectPackageMark> expected);
    // writeMarked, also giving the song record as it was coded for the package and the stamp to remember.
    QFuture<ZoduzeWrittenSong> writeMarkedSong(ZoduzeProjectV1 project, std::optional<QString> sourceAudioRootPath,
                                               QString destinationPath,
                                               std::optional<ZoduzeProjectPackageMark> expected);
    // Verifies and decodes the package at `packagePath`.
    QFuture<ZoduzeProjectV1> read(QString packagePath);
    // The same, refusing a package of another song.
    QFuture<ZoduzeProjectV1> read(QString packagePath, QUuid matchingSongID);
    // The same, with the mark of the package read.
    QFuture<ZoduzeMarkedProject> readMarked(QString packagePath, QUuid matchingSongID);
    // The read of a package for opening its song, refusing another song's package when `matchingSongID` is
    // given. While the package's stamp is still `knownStamp` (the catalogue holds what was read of it then),
    // only its mark is read. Originals whose digests the record in `audioRootPath` vouches for by their stat
    // data are not hashed again.
    // Versions named in `heldVersionIDs` (the catalogue holds them, and a version never changes once made)
    // are verified by their digests but not decoded: the project read leaves them out.
    QFuture<ZoduzeOpenedProject> readForOpening(QString packagePath, std::optional<QUuid> matchingSongID,
                                                std::optional<QString> knownStamp, std::optional<QString> audioRootPath,
                                                QSet<QUuid> heldVersionIDs = {});
    // The verification of `read` without keeping the result.
    QFuture<void> validate(QString packagePath);
    // Reads each package whose stamp differs from the remembered one, refusing a package of another song;
    // one that fails is reported in its result and the others are still read. Originals whose digests the
    // record in `audioRootPath` vouches for are not hashed again, as in a write.
    QFuture<QList<ZoduzeProjectCheckResult>> checkPackages(QList<ZoduzeProjectCheck> checks,
                                                           std::optional<QString> audioRootPath);

    // What the file system tells of a package's files without reading them: the device, inode, size,
    // modification and status-change times of its manifest and checksum record, and a digest of every other
    // file's path and the same stat data. Every write of a package, and every change of any of its files,
    // changes it. Absent when the manifest or the record is not there.
    static std::optional<QString> packageStamp(const QString& packagePath);
    // The invariants every written and read project keeps; throws the first broken one.
    static void validateModel(const ZoduzeProjectV1& project);

private:
    // What the store remembers of its last write of one song's package.
    struct SongMemory;
    // The song file a write staged: the record it was coded from, its bytes and their digest; and the manifest
    // staged beside it, with the bytes it was given.
    struct StagedSong {
        const SongRecord* record = nullptr;
        QString path;  // in the package
        QByteArray bytes;
        QByteArray compact;  // the same record without white space
        QString digest;
        std::optional<ZoduzeProjectManifestV1> manifest;
        QByteArray manifestBytes;
    };
    // What a read may take as known instead of reading it.
    struct KnownParts {
        // Versions whose files hold the very bytes an earlier write verified for them: taken as they are instead
        // of being decoded and checked again.
        const QHash<QUuid, SongVersion>* unchangedVersions = nullptr;
        // Versions verified by their digests but neither decoded nor given back.
        const QSet<QUuid>* skippedVersions = nullptr;
        // The song file must hold exactly its bytes, and the song is its record; the manifest is its record while
        // its file holds exactly the bytes it was given.
        const StagedSong* stagedSong = nullptr;
    };
    // A package read while it held still, with the mark and the stamp to remember of what was read; both absent
    // when it kept changing while it was read.
    struct SteadyRead {
        ZoduzeProjectV1 project;
        std::optional<ZoduzeProjectPackageMark> mark;
        std::optional<QString> stamp;
    };
    // What a write stages, and where.
    struct WriteSources {
        const ZoduzeProjectV1& project;
        const QList<QUuid>& lineage;
        const std::optional<QString>& audioRoot;
        const QString& destination;
        const QHash<QUuid, SongVersion>& unchangedVersions;
    };

    ZoduzeWrittenSong writeNow(const ZoduzeProjectV1& project, const std::optional<QString>& sourceAudioRoot,
                               const QString& destination,
                               const std::optional<ZoduzeProjectPackageMark>& expected = std::nullopt);
    // The lineage of the package the write makes, once the place is found to hold what it may replace.
    QList<QUuid> lineageGoingOn(const ZoduzeProjectV1& project, const QString& destination, const QString& shownPath,
                                const std::optional<ZoduzeProjectPackageMark>& expected, SongMemory& memory);
    // Refuses what the final exchange of a write took out of the place (`previous`, null when nothing was there)
    // when it was not what the write may replace.
    void checkReplaced(const QString* previous, const ZoduzeProjectV1& project, const QString& shownPath,
                       const std::optional<ZoduzeProjectPackageMark>& expected, const SongMemory& memory);
    // A read of a package that takes the digests this store took itself only while the files stay as they were.
    void readWhole(const QString& path) const;
    SongMemory& memoryOf(const QUuid& songID);

    // Stages the package's file at `relativePath` into `staging` and notes it in `staged`. While `sameSource`
    // (when given) tells that the last write coded that file from the very records this one would code it from,
    // or `code` gives the bytes it gave it, the package's own file is linked without being read or hashed;
    // otherwise the bytes are written (or linked from the package's file after comparing it, with
    // `compareCurrent`). `source` is what the bytes are coded from, kept for the next write's `sameSource`.
    void stageMember(const QString& staging, const QString& relativePath, SongMemory& memory, std::any source,
                     const std::function<bool(const std::any&)>& sameSource, const std::function<QByteArray()>& code,
                     bool compareCurrent = true);
    // The files of `unchanged` versions take the bytes their last write gave them.
    void stageFiles(const WriteSources& sources, const QString& staging, StagedSong& song, SongMemory& memory);
    void stageSong(const WriteSources& sources, const QString& staging, StagedSong& song, SongMemory& memory);
    void stageTakes(const WriteSources& sources, const QString& staging, SongMemory& memory);
    // `previous` gives the checksum record of the package at the destination, read the first time it is asked.
    void stageOriginal(const SongTake& take, const QList<SongTake>& takes, const QString& audioRoot,
                       const QString& staging,
                       const std::function<const std::optional<ZoduzeProjectChecksumsV1>&()>& previous,
                       SongMemory& memory);
    // After a write: what it left is what the next write of the song goes on from, and the digests it took are
    // kept for later runs.
    // `status` is the package's as the write left it, when it could be taken.
    void rememberWrite(const WriteSources& sources, PackageMarks::WrittenPackage* staged,
                       const std::optional<PackageMarks::PackageStatus>& status, SongMemory& memory);

    ZoduzeProjectV1 readPackageRoot(const QString& root, const PackageFolder::Hashing& hashing,
                                    const KnownParts& known) const;
    // A read of a package in its place: one that an interrupted write left parked is put back first.
    ZoduzeProjectV1 readStoredPackage(const QString& path, PackageFolder::DigestRecord* record = nullptr,
                                      const QSet<QUuid>* skippedVersions = nullptr);
    // `read` of the package at `path`, again when the package was replaced while it was read: a read with a mark
    // names what it read.
    SteadyRead readSteadily(const QString& path, const std::function<ZoduzeProjectV1()>& read) const;
    ZoduzeProjectCheckResult checkPackage(const ZoduzeProjectCheck& check, PackageFolder::DigestRecord* record);
    // The record of verified digests kept in the audio root, so that a later run trusts what this one
    // verified.
    PackageFolder::DigestRecord& digestRecord(const QString& audioRoot);

    WriteCheckpoint m_writeCheckpoint;
    StagingObserver m_stagingObserver;
    FileStatusSource m_fileStatus;
    // Digests of files this store has hashed itself; touched only on m_executor's thread.
    std::unique_ptr<PackageFolder::VerifiedDigests> m_digests;
    // The record of the audio root last written from, if any; touched only on m_executor's thread.
    std::unique_ptr<PackageFolder::DigestRecord> m_digestRecord;
    // What the store remembers of the songs it wrote last, the most recent last: most of a package stays as it was
    // from one save of its song to the next; touched only on m_executor's thread.
    RecentMemory<QUuid, std::shared_ptr<SongMemory>> m_songs{songsRemembered};
    SerialExecutor m_executor{QStringLiteral("project packages")};
};

}  // namespace zoduze

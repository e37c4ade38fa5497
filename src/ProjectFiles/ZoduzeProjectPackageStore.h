#pragma once

#include "Domain/Projects/ZoduzeProject.h"
#include "Foundation/SerialExecutor.h"
#include "ProjectFiles/StagingStep.h"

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
struct WrittenPackage;
}  // namespace PackageMarks
namespace ProjectModelRules {
class CheckedDocument;
}  // namespace ProjectModelRules
class SongFileCoder;

enum class ZoduzeProjectWriteCheckpoint { stagedAndValidated, committed };

// What a writer last read from a package or wrote to it: the song's revision there and the SHA-256 of the
// package's checksum record, which holds the digest of every file in it. Another copy put in its place, at
// whatever revision, has another record.
struct ZoduzeProjectPackageMark {
    long long revision = 0;
    QString recordDigest;
    // The package's lineage (see ZoduzeProjectManifestV1::lineage): the stamp of the save that wrote it first,
    // then those of the saves it was made from, at most the newest 64. Empty for a package an earlier build wrote.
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
    // ZoduzeProjectPackageStore::stampFor), taken with the write; absent when another was there by then.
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
    // while it was read.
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

    static inline const QString formatIdentifier = QStringLiteral("com.zoduze.studio.project");
    static constexpr long long formatVersion = 1;
    static inline const QString fileExtension = QStringLiteral("vtr");
    static inline const QString legacyFileExtension = QStringLiteral("zoduze");
    static QStringList supportedFileExtensions() { return {fileExtension, legacyFileExtension}; }

    // `stagingObserver` sees each step of a write (for fault injection); the application passes neither.
    explicit ZoduzeProjectPackageStore(WriteCheckpoint writeCheckpoint = {}, StagingObserver stagingObserver = {});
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
    // writeMarked, also giving the song record as it was coded for the package.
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

    // What the file system tells of a package's manifest and checksum record without reading them: their
    // device, inode, size, modification and status-change times. Every write of a package, and every
    // change of its content (which the checksum record must follow), changes it. Absent when either
    // file is not there.
    static std::optional<QString> packageStamp(const QString& packagePath);
    // The invariants every written and read project keeps; throws the first broken one.
    static void validateModel(const ZoduzeProjectV1& project);

private:
    // The song file a write staged: the record it was coded from, its bytes and their digest.
    struct StagedSong {
        const SongRecord* record = nullptr;
        QString path;  // in the package
        QByteArray bytes;
        QByteArray compact;  // the same record without white space
        QString digest;
    };
    // The mark, with the song record coded compact in `compactSong` and the stamp to remember in `stamp` when
    // they are given.
    ZoduzeProjectPackageMark writeNow(const ZoduzeProjectV1& project, const std::optional<QString>& sourceAudioRoot,
                                      const QString& destination,
                                      const std::optional<ZoduzeProjectPackageMark>& expected = std::nullopt,
                                      QByteArray* compactSong = nullptr, std::optional<QString>* stamp = nullptr);
    // The versions of the last write, with the bytes of their files.
    struct WrittenVersions;
    // The files of the package the last write left besides the song file.
    struct WrittenMembers;
    // Stages the package's file at `relativePath` into `staging` and notes it in `staged`. While `sameSource`
    // (when given) tells that the last write coded that file from the very records this one would code it from,
    // or `code` gives the bytes it gave it, the package's own file is linked without being read or hashed;
    // otherwise the bytes are written (or linked from the package's file after comparing it, with
    // `compareCurrent`). `source` is what the bytes are coded from, kept for the next write's `sameSource`.
    void stageMember(const QString& staging, const QString& destination, const QString& relativePath,
                     WrittenMembers& staged, std::any source, const std::function<bool(const std::any&)>& sameSource,
                     const std::function<QByteArray()>& code, bool compareCurrent = true);

    // `unchangedVersions` are versions whose files hold the very bytes an earlier write verified for them:
    // they are taken as they are instead of being decoded and checked again.
    // `skippedVersions` are verified by their digests but neither decoded nor given back.
    // With `stagedSong`, the package's song file must hold exactly its bytes, and the song is its record.
    ZoduzeProjectV1 readPackageRoot(const QString& root, const PackageFolder::Hashing& hashing,
                                    const QHash<QUuid, SongVersion>* unchangedVersions = nullptr,
                                    const QSet<QUuid>* skippedVersions = nullptr,
                                    const StagedSong* stagedSong = nullptr) const;
    // A read of a package in its place: one that an interrupted write left parked is put back first.
    ZoduzeProjectV1 readStoredPackage(const QString& path, PackageFolder::DigestRecord* record = nullptr,
                                      const QSet<QUuid>* skippedVersions = nullptr);
    ZoduzeProjectCheckResult checkPackage(const ZoduzeProjectCheck& check, PackageFolder::DigestRecord* record);
    // The files of `unchanged` versions take the bytes their last write gave them. Gives the bytes of each
    // version's file in `versionBytes`.
    void stageFiles(const ZoduzeProjectV1& project, const QList<QUuid>& lineage,
                    const std::optional<QString>& sourceAudioRoot, const QString& destination, const QString& staging,
                    const QHash<QUuid, SongVersion>& unchanged, QHash<QUuid, QByteArray>& versionBytes,
                    StagedSong& song, WrittenMembers& staged);
    // `previous` gives the checksum record of the package at the destination, read the first time it is asked.
    void stageOriginal(const SongTake& take, const QList<SongTake>& takes, const QString& audioRoot,
                       const QString& destination, const QString& staging,
                       const std::function<const std::optional<ZoduzeProjectChecksumsV1>&()>& previous,
                       WrittenMembers& staged);
    // The record of verified digests kept in the audio root, so that a later run trusts what this one
    // verified.
    PackageFolder::DigestRecord& digestRecord(const QString& audioRoot);

    WriteCheckpoint m_writeCheckpoint;
    StagingObserver m_stagingObserver;
    // Digests of files this store has hashed itself; touched only on m_executor's thread.
    std::unique_ptr<PackageFolder::VerifiedDigests> m_digests;
    // The record of the audio root last written from, if any; touched only on m_executor's thread.
    std::unique_ptr<PackageFolder::DigestRecord> m_digestRecord;
    // A song's versions never change once made, so a save of a song with many of them would otherwise encode,
    // check and read back the same records each time; touched only on m_executor's thread.
    std::unique_ptr<WrittenVersions> m_writtenVersions;
    // Most of a package stays as it was from one save to the next: what the last write left is linked into the next
    // package instead of being coded, written, read and hashed again; touched only on m_executor's thread.
    std::unique_ptr<WrittenMembers> m_writtenMembers;
    // The song's blocks as last checked, so that a save checks only what changed; touched only on m_executor's
    // thread.
    std::unique_ptr<ProjectModelRules::CheckedDocument> m_checkedSong;
    // The song file's blocks and lines as last coded, so that a save codes only what changed; touched only on
    // m_executor's thread.
    std::unique_ptr<SongFileCoder> m_songCoder;
    // The package this store wrote last, known again by its files rather than read; touched only on m_executor's
    // thread.
    std::unique_ptr<PackageMarks::WrittenPackage> m_written;
    SerialExecutor m_executor{QStringLiteral("project packages")};
};

}  // namespace zoduze

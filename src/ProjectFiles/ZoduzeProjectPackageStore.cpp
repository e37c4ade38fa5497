#include "ProjectFiles/ZoduzeProjectPackageStore.h"

#include "Foundation/FileError.h"
#include "Foundation/Files.h"
#include "Foundation/FolderReplacement.h"
#include "Foundation/RelativePath.h"
#include "Foundation/StudioError.h"
#include "Foundation/ThreadPriority.h"
#include "ProjectFiles/ZoduzeProjectManifest.h"
#include "ProjectFiles/ZoduzeProjectPackageError.h"
#include "ProjectFiles/internal/PackageDigestRecord.h"
#include "ProjectFiles/internal/PackageFolder.h"
#include "ProjectFiles/internal/PackageMarks.h"
#include "ProjectFiles/internal/PackageStaging.h"
#include "ProjectFiles/internal/ProjectModelRules.h"
#include "ProjectFiles/internal/SongFileCoder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace zoduze {

namespace {

using ProjectError = ZoduzeProjectPackageError;
using PackageFolder::joined;
using namespace PackageMarks;

// Hidden, so that the audio store's listings pass it by.
const QString digestRecordName = QStringLiteral(".project-package-digests.json");

QString takeFolder(const QUuid& id)
{
    return QStringLiteral("takes/") + Text::uuidText(id);
}

// Where a package keeps the take's original.
QString originalPath(const SongTake& take)
{
    return takeFolder(take.id) + QStringLiteral("/original/")
        + PackageFolder::safeFileName(take.fileName, PackageFolder::SafeNameStyle::project);
}

// A take whose original audio is not on this computer (restored without it, say) has an empty path.
bool hasOriginal(const SongTake& take)
{
    return !take.relativeLocalPath.isEmpty();
}

// The project without the versions whose stored document no longer reads, or none when every one reads. A
// save goes on with every other record rather than failing for one version nobody can open; the catalogue's
// listing used to leave such a version out the same way. A version an earlier write wrote and read back
// is not decoded again.
std::optional<ZoduzeProjectV1> withoutUnreadableVersions(const ZoduzeProjectV1& project,
                                                         const QHash<QUuid, SongVersion>& unchanged)
{
    std::optional<ZoduzeProjectV1> readable;
    for (const SongVersion& version : project.versions) {
        if (unchanged.contains(version.id)) continue;
        try {
            version.document.get();
        } catch (const Json::DecodingError& error) {
            qWarning().noquote() << "Song version" << Text::uuidText(version.id)
                                 << "left out of the package, its document unreadable:" << error.detail();
            if (!readable) readable = project;
            readable->versions.removeIf([&](const SongVersion& each) { return each.id == version.id; });
        }
    }
    return readable;
}

QString absolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// An optional list file: absent or JSON null reads as empty.
template <typename R>
QList<R> optionalList(const QString& root, const QString& path, const PackageFolder::VerifiedFiles& verified)
{
    if (!PackageFolder::hasVerified<ProjectError>(root, path, verified)) return {};
    const Json::Value json = PackageFolder::loadJsonFile<ProjectError>(root, path, PackageFolder::maximumRecordBytes);
    return json.isNull() ? QList<R>{} : PackageFolder::decodeRecord<QList<R>, ProjectError>(path, json);
}

// The checksum record of the package currently at the destination, when there is a readable one.
std::optional<ZoduzeProjectChecksumsV1> previousChecksums(const QString& destination)
{
    if (!PackageFolder::isDirectory(destination)) return std::nullopt;
    try {
        return PackageFolder::decodeJSON<ZoduzeProjectChecksumsV1, ProjectError>(
            destination, PackageFolder::checksumsFileName, PackageFolder::maximumChecksumsBytes);
    } catch (...) {
        return std::nullopt;  // nothing to reuse; every original is copied
    }
}

// The sentence a person reads for a package that did not read.
QString errorSentence(const std::exception& error)
{
    if (const auto* studioError = dynamic_cast<const StudioError*>(&error)) return studioError->message();
    return QString::fromUtf8(error.what());
}

// What `read` of the package at `path` gives. Whatever stops it names the package: the writer reads which of
// their songs' files is unreadable, and why.
template <typename Read>
auto namingPackage(const QString& path, Read&& read) -> decltype(read())
{
    try {
        return read();
    } catch (const ProjectError& error) {
        throw error.inPackage(path);
    } catch (const std::exception& error) {
        throw ProjectError::readFailed(errorSentence(error)).inPackage(path);
    }
}

// The version files of the package at `root` whose digests this store took from their very bytes, as it finds
// them now, for the record of verified digests: a version never changes once made, so the next run need not hash
// its file again while the file's stat data stay as they are.
QList<std::pair<QString, QString>> knownVersionFiles(const QString& root, const PackageFolder::VerifiedDigests& digests)
{
    QList<std::pair<QString, QString>> files;
    const QString folder = joined(root, QStringLiteral("versions"));
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden)) {
        const QString path = joined(folder, name);
        if (const auto identity = PackageFolder::FileIdentity::of(path)) {
            if (auto digest = digests.digest(*identity)) files.append({path, std::move(*digest)});
        }
    }
    return files;
}

}  // namespace

struct ZoduzeProjectPackageStore::WrittenVersions {
    QHash<QUuid, std::pair<SongVersion, QByteArray>> byID;

    // The bytes written and read back for this very version, if any.
    const QByteArray* bytesOf(const SongVersion& version) const
    {
        const auto found = byID.constFind(version.id);
        return found != byID.constEnd() && found->first == version ? &found->second : nullptr;
    }
};

struct ZoduzeProjectPackageStore::WrittenMembers {
    struct Member {
        std::any source;
        QByteArray bytes;
        QString digest;
        // The file's stat data as the write left it in its package.
        std::optional<PackageFolder::FileStatus> status;
    };
    QString destination;
    QHash<QString, Member> byPath;
    // The files linked as an earlier write of this store left them, which that write flushed.
    QSet<QByteArray> linkedFlushed;

    // What the last write left at `relativePath` of `at`, when it knows the file's stat data.
    const Member* find(const QString& at, const QString& relativePath) const
    {
        if (at != destination) return nullptr;
        const auto found = byPath.constFind(relativePath);
        return found != byPath.constEnd() && found->status ? &*found : nullptr;
    }
};

namespace {

// Links at `target` the file the last write left at `current` with `status` and `digest`, when it is still that
// file; its digest is then known without reading it, and the write that left it flushed it. False leaves nothing
// at `target`.
bool linkLastWritten(const QString& target, const QString& current, const QString& relativePath,
                     const PackageFolder::FileStatus& status, const QString& digest,
                     PackageFolder::VerifiedDigests& digests, QSet<QByteArray>& linkedFlushed)
{
    if (!PackageFolder::linkKnownFile(target, current, status)) return false;
    digests.remember(status.identity, digest);
    linkedFlushed.insert(QFile::encodeName(relativePath));
    return true;
}

}  // namespace

ZoduzeProjectPackageStore::ZoduzeProjectPackageStore(WriteCheckpoint writeCheckpoint, StagingObserver stagingObserver)
    : m_writeCheckpoint(std::move(writeCheckpoint))
    , m_stagingObserver(std::move(stagingObserver))
    , m_digests(std::make_unique<PackageFolder::VerifiedDigests>())
    , m_writtenVersions(std::make_unique<WrittenVersions>())
    , m_writtenMembers(std::make_unique<WrittenMembers>())
    , m_checkedSong(std::make_unique<ProjectModelRules::CheckedDocument>())
    , m_songCoder(std::make_unique<SongFileCoder>(m_stagingObserver))
{
    // Every save of an open song runs here beside the writer's typing.
    m_executor.run([] { ThreadPriority::giveWayToWindow(); });
}

ZoduzeProjectPackageStore::~ZoduzeProjectPackageStore() = default;

QFuture<void> ZoduzeProjectPackageStore::write(ZoduzeProjectV1 project, std::optional<QString> sourceAudioRootPath,
                                               QString destinationPath)
{
    return m_executor.run(
        [this, project = std::move(project), sourceAudioRootPath = std::move(sourceAudioRootPath),
         destinationPath = std::move(destinationPath)] { writeNow(project, sourceAudioRootPath, destinationPath); });
}

QFuture<ZoduzeProjectPackageMark>
ZoduzeProjectPackageStore::writeMarked(ZoduzeProjectV1 project, std::optional<QString> sourceAudioRootPath,
                                       QString destinationPath, std::optional<ZoduzeProjectPackageMark> expected)
{
    return m_executor.run([this, project = std::move(project), sourceAudioRootPath = std::move(sourceAudioRootPath),
                           destinationPath = std::move(destinationPath), expected = std::move(expected)] {
        // The mark of what this write staged, not of what the place holds afterwards: a copy that lands there
        // right after the exchange has another record, and the next write from this mark is refused.
        return writeNow(project, sourceAudioRootPath, destinationPath, expected);
    });
}

QFuture<ZoduzeWrittenSong> ZoduzeProjectPackageStore::writeMarkedSong(ZoduzeProjectV1 project,
                                                                      std::optional<QString> sourceAudioRootPath,
                                                                      QString destinationPath,
                                                                      std::optional<ZoduzeProjectPackageMark> expected)
{
    return m_executor.run([this, project = std::move(project), sourceAudioRootPath = std::move(sourceAudioRootPath),
                           destinationPath = std::move(destinationPath), expected = std::move(expected)] {
        QByteArray song;
        std::optional<QString> stamp;
        ZoduzeProjectPackageMark mark = writeNow(project, sourceAudioRootPath, destinationPath, expected, &song,
                                                 &stamp);
        return ZoduzeWrittenSong{std::move(mark), std::move(song), std::move(stamp)};
    });
}

QFuture<ZoduzeProjectV1> ZoduzeProjectPackageStore::read(QString packagePath)
{
    return m_executor.run([this, packagePath = std::move(packagePath)] {
        return namingPackage(packagePath, [&] { return readStoredPackage(packagePath); });
    });
}

QFuture<ZoduzeProjectV1> ZoduzeProjectPackageStore::read(QString packagePath, QUuid matchingSongID)
{
    return m_executor.run([this, packagePath = std::move(packagePath), matchingSongID] {
        return namingPackage(packagePath, [&] {
            ZoduzeProjectV1 project = readStoredPackage(packagePath);
            if (project.song.id != matchingSongID)
                throw ProjectError::unexpectedSongID(matchingSongID, project.song.id);
            return project;
        });
    });
}

QFuture<ZoduzeMarkedProject> ZoduzeProjectPackageStore::readMarked(QString packagePath, QUuid matchingSongID)
{
    return m_executor.run([this, packagePath = std::move(packagePath), matchingSongID] {
        return namingPackage(packagePath, [&] {
            const QString path = absolute(packagePath);
            recoverParkedFolder(path);
            // A package replaced while it was read is read again, so that the mark names what was read; one that
            // keeps changing gets a mark that no package matches, and a write from it is refused.
            for (int attempt = 0;; ++attempt) {
                const std::optional<ZoduzeProjectPackageMark> before = packageMark(path, matchingSongID);
                ZoduzeProjectV1 project = readStoredPackage(path);
                if (project.song.id != matchingSongID)
                    throw ProjectError::unexpectedSongID(matchingSongID, project.song.id);
                const std::optional<ZoduzeProjectPackageMark> after = packageMark(path, matchingSongID);
                if (before && before == after && before->revision == project.song.revision)
                    return ZoduzeMarkedProject{std::move(project), *before};
                if (attempt == 2) {
                    const long long revision = project.song.revision;
                    return ZoduzeMarkedProject{std::move(project), ZoduzeProjectPackageMark{revision, QString(), {}}};
                }
            }
        });
    });
}

QFuture<ZoduzeOpenedProject> ZoduzeProjectPackageStore::readForOpening(QString packagePath,
                                                                       std::optional<QUuid> matchingSongID,
                                                                       std::optional<QString> knownStamp,
                                                                       std::optional<QString> audioRootPath,
                                                                       QSet<QUuid> heldVersionIDs)
{
    return m_executor.run([this, packagePath = std::move(packagePath), matchingSongID,
                           knownStamp = std::move(knownStamp), audioRootPath = std::move(audioRootPath),
                           heldVersionIDs = std::move(heldVersionIDs)] {
        return namingPackage(packagePath, [&] {
            const QString path = absolute(packagePath);
            recoverParkedFolder(path);
            PackageFolder::DigestRecord* record = audioRootPath ? &digestRecord(absolute(*audioRootPath)) : nullptr;
            // As readMarked: a package replaced while it was read is read again, and one that keeps changing gets
            // a mark that no package matches.
            for (int attempt = 0;; ++attempt) {
                const std::optional<QString> before = packageStamp(path);
                if (matchingSongID && before && knownStamp) {
                    std::optional<ZoduzeProjectPackageMark> mark;
                    const auto digestNow = [&] {
                        mark = packageMark(path, *matchingSongID);
                        return mark ? std::optional(mark->recordDigest) : std::nullopt;
                    };
                    if (stillAsStamped(before, knownStamp, digestNow)) {
                        if (!mark) mark = packageMark(path, *matchingSongID);
                        if (mark && packageStamp(path) == before)
                            return ZoduzeOpenedProject{std::nullopt, *mark, knownStamp};
                    }
                }
                const std::optional<QString> digestBefore = recordDigest(path);
                ZoduzeProjectV1 project = readStoredPackage(path, record, &heldVersionIDs);
                if (matchingSongID && project.song.id != *matchingSongID)
                    throw ProjectError::unexpectedSongID(*matchingSongID, project.song.id);
                const std::optional<ZoduzeProjectPackageMark> mark = packageMark(path, project.song.id);
                const std::optional<QString> after = packageStamp(path);
                const bool steady = before && after == before && mark && mark->revision == project.song.revision
                    && digestBefore == mark->recordDigest;
                if (steady)
                    return ZoduzeOpenedProject{std::move(project), *mark,
                                               stampToRemember(path, *before, mark->recordDigest)};
                if (attempt == 2) {
                    const long long revision = project.song.revision;
                    return ZoduzeOpenedProject{std::move(project), ZoduzeProjectPackageMark{revision, QString(), {}},
                                               std::nullopt};
                }
            }
        });
    });
}

QFuture<void> ZoduzeProjectPackageStore::validate(QString packagePath)
{
    return m_executor.run([this, packagePath = std::move(packagePath)] {
        namingPackage(packagePath, [&] { readStoredPackage(packagePath); });
    });
}

QFuture<QList<ZoduzeProjectCheckResult>> ZoduzeProjectPackageStore::checkPackages(QList<ZoduzeProjectCheck> checks,
                                                                                  std::optional<QString> audioRootPath)
{
    return m_executor.run([this, checks = std::move(checks), audioRootPath = std::move(audioRootPath)] {
        PackageFolder::DigestRecord* record = audioRootPath ? &digestRecord(absolute(*audioRootPath)) : nullptr;
        QList<ZoduzeProjectCheckResult> results;
        results.reserve(checks.size());
        for (const ZoduzeProjectCheck& check : checks) results.append(checkPackage(check, record));
        return results;
    });
}

std::optional<QString> ZoduzeProjectPackageStore::packageStamp(const QString& packagePath)
{
    QStringList parts;
    for (const QString& name : {PackageFolder::manifestFileName, PackageFolder::checksumsFileName}) {
        const auto status = PackageFolder::FileStatus::of(joined(absolute(packagePath), name));
        if (!status) return std::nullopt;
        parts.append(QStringLiteral("%1:%2:%3:%4:%5")
                         .arg(status->identity.device)
                         .arg(status->identity.inode)
                         .arg(status->identity.size)
                         .arg(status->identity.modifiedNanoseconds)
                         .arg(status->changedNanoseconds));
    }
    return parts.join(u'/');
}

ZoduzeProjectCheckResult ZoduzeProjectPackageStore::checkPackage(const ZoduzeProjectCheck& check,
                                                                 PackageFolder::DigestRecord* record)
{
    using Outcome = ZoduzeProjectCheckResult::Outcome;
    ZoduzeProjectCheckResult result{check.songID, check.packagePath, Outcome::unchanged, std::nullopt,
                                    std::nullopt, std::nullopt,      QString()};
    try {
        const QString path = absolute(check.packagePath);
        recoverParkedFolder(path);
        if (!PackageFolder::exists(path)) {
            result.outcome = Outcome::missing;
            return result;
        }
        const std::optional<QString> before = packageStamp(path);
        if (stillAsStamped(before, check.knownStamp, [&] { return recordDigest(path); })) return result;
        const std::optional<QString> digestBefore = recordDigest(path);
        ZoduzeProjectV1 project = readStoredPackage(path, record);
        if (project.song.id != check.songID) {
            result.outcome = Outcome::failed;
            result.failure = QStringLiteral("The package holds another song than the one registered there.");
            return result;
        }
        result.outcome = Outcome::read;
        result.project = std::move(project);
        // A package that changed while it was read has no mark that names what was read: it is read again next
        // time.
        const std::optional<QString> after = packageStamp(path);
        if (before && after == before && digestBefore && recordDigest(path) == digestBefore) {
            const std::optional<StoredSong> stored = storedSong(path, check.songID);
            if (stored && stored->revision == result.project->song.revision) {
                result.stamp = stampToRemember(path, *before, *digestBefore);
                result.mark = ZoduzeProjectPackageMark{stored->revision, *digestBefore, stored->lineage};
            }
        }
    } catch (const ProjectError& error) {
        result.outcome = Outcome::failed;
        result.failure = error.inPackage(check.packagePath).message();
    } catch (const std::exception& error) {
        result.outcome = Outcome::failed;
        result.failure = ProjectError::readFailed(errorSentence(error)).inPackage(check.packagePath).message();
    }
    return result;
}

ZoduzeProjectV1 ZoduzeProjectPackageStore::readStoredPackage(const QString& path, PackageFolder::DigestRecord* record,
                                                             const QSet<QUuid>* skippedVersions)
{
    // A write that was stopped between the two renames of a replacement left the previous package
    // parked beside its place; it is the project as last saved.
    recoverParkedFolder(absolute(path));
    // A read from the user's disk never takes a digest remembered in memory, only one that the record of
    // verified digests vouches for by the file's full stat data.
    ZoduzeProjectV1 project = readPackageRoot(path, {m_digests.get(), false, record}, nullptr, skippedVersions);
    // Every original was just verified against the package's checksum record: the next run trusts those
    // whose stat data stay as they are now, as after a write, instead of hashing a package that came from
    // elsewhere at each open.
    // The same holds for the files of its versions, which never change once made.
    if (record) {
        const QString root = absolute(path);
        QList<std::pair<QString, QString>> files = knownVersionFiles(root, *m_digests);
        for (const SongTake& take : project.takes) {
            if (hasOriginal(take)) files.append({joined(root, take.relativeLocalPath), take.sha256});
        }
        if (!files.isEmpty()) record->update(files, *m_digests);
    }
    return project;
}

void ZoduzeProjectPackageStore::validateModel(const ZoduzeProjectV1& project)
{
    ProjectModelRules::validate(project);
}

ZoduzeProjectPackageMark ZoduzeProjectPackageStore::writeNow(const ZoduzeProjectV1& project,
                                                             const std::optional<QString>& sourceAudioRoot,
                                                             const QString& destinationPath,
                                                             const std::optional<ZoduzeProjectPackageMark>& expected,
                                                             QByteArray* compactSong, std::optional<QString>* stamp)
{
    const QString destination = absolute(destinationPath);
    if (!supportedFileExtensions().contains(QFileInfo(destination).suffix().toLower()))
        throw ProjectError::invalidExtension();
    // Versions that an earlier write wrote and read back just as they are now.
    QHash<QUuid, SongVersion> unchanged;
    for (const SongVersion& version : project.versions) {
        if (m_writtenVersions->bytesOf(version)) unchanged.insert(version.id, version);
    }
    if (const std::optional<ZoduzeProjectV1> readable = withoutUnreadableVersions(project, unchanged))
        return writeNow(*readable, sourceAudioRoot, destinationPath, expected, compactSong, stamp);
    ProjectModelRules::validate(
        project, [&](const SongVersion& version) { return unchanged.contains(version.id); }, false,
        m_checkedSong.get());
    if (!project.attachments.isEmpty()) throw ProjectError::unsupportedAttachments();
    // The writer goes on from what it last read or wrote there: any other package in the place (a copy a folder
    // sync delivered, one copied over it, an older one put back) holds what it has not seen, and a package that
    // left its place is not made again where nobody looks for it. Without a mark, a write made from an older
    // state of the song never replaces a newer one that reached its package meanwhile (another copy opened over
    // it, a change from outside): that newer song would be lost unseen.
    const auto refuseNewerRevision = [&](const QString& path) {
        if (const std::optional<long long> stored = storedRevision(path, project.song.id);
            stored && *stored > project.song.revision)
            throw ProjectError::newerRevisionInPackage(*stored);
    };
    // A read of the user's disk, as any other: it takes no digest remembered in memory.
    const auto readWhole = [this](const QString& path) { readPackageRoot(path, {m_digests.get(), false}); };
    if (expected) {
        recoverParkedFolder(destination);
        requireMarkedPackage(
            destination, destinationPath, project.song.id, *expected, [&] { readWhole(destination); }, m_written.get(),
            m_stagingObserver);
    } else {
        refuseNewerRevision(destination);
    }
    // The save goes on from the package it replaces; one that holds another song, or none, starts a lineage.
    QList<QUuid> replaced;
    if (expected) {
        replaced = expected->lineage;
    } else if (const std::optional<StoredSong> stored = storedSong(destination, project.song.id)) {
        replaced = stored->lineage;
    }
    const QList<QUuid> lineage = SongSaveMark::extended(Text::newUuid(), replaced);

    // Within one write every file was hashed by this store moments before, or written by it from bytes whose
    // digest it took, so the read-back may take those digests while the files' stat data stay as they were;
    // a read from the user's disk never does.
    const PackageFolder::Hashing hashing{m_digests.get(), true};
    StagedPackageWrite write;
    write.destination = destination;
    write.checkPathsInChecksums = true;
    write.hashing = hashing;
    QHash<QUuid, QByteArray> versionBytes;
    StagedSong stagedSong;
    WrittenMembers members{destination, {}, {}};
    write.flushedFiles = &members.linkedFlushed;
    write.fill = [&](const QString& staging) {
        stageFiles(project, lineage, sourceAudioRoot, destination, staging, unchanged, versionBytes, stagedSong,
                   members);
    };
    // Only what this write made anew is read back: a version written and read back before, whose file holds
    // the same bytes, would decode to the very record again. The song file is compared with the bytes it was
    // given, which were coded from the record in hand: decoding it would only give that record back.
    // The digest of the checksum record is taken from the bytes written, as every other digest of this write.
    QString recordDigest;
    write.checksumsDigest = &recordDigest;
    std::optional<QString> writtenDigest;
    // The files of what was staged are the files of the package once it takes its place: the next write knows
    // that package by them, wherever it lies then, rather than by reading it.
    std::optional<WrittenPackage> staged;
    write.verify = [&](const QString& staging) {
        readPackageRoot(staging, hashing, &unchanged, nullptr, &stagedSong);
        writtenDigest = recordDigest;
        staged = WrittenPackage::at(staging, project.song.id, stagedSong.path,
                                    ZoduzeProjectPackageMark{project.song.revision, recordDigest, lineage});
    };
    // The place was checked before staging began; a copy may have landed there since (a folder sync works
    // while this one stages), and the exchange has just taken it out. Nothing at all was there when the
    // package left its place meanwhile.
    // Only a package is protected by undoing the exchange. What a sync emptied or left half-written meanwhile holds
    // nothing a reader could take back, and undoing would put it in the place again and remove this save.
    write.checkReplaced = [&](const QString* previous) {
        if (!previous) {
            if (expected) throw ProjectError::packageMissing(destinationPath);
            return;
        }
        if (!expected) {
            refuseNewerRevision(*previous);
            return;
        }
        const std::optional<ZoduzeProjectPackageMark> taken = packageMark(*previous, project.song.id, m_written.get(),
                                                                          m_stagingObserver);
        if (taken == expected) return;
        if (!taken) {
            try {
                readWhole(*previous);
            } catch (...) {
                qWarning().noquote() << "A save of" << destinationPath
                                     << "took the place of something that was no readable package";
                return;
            }
        }
        throw ProjectError::packageChanged(taken ? taken->revision : -1);
    };
    if (m_writeCheckpoint) {
        write.stagedAndValidated = [this] { m_writeCheckpoint(ZoduzeProjectWriteCheckpoint::stagedAndValidated); };
        write.committed = [this] { m_writeCheckpoint(ZoduzeProjectWriteCheckpoint::committed); };
    }
    write.observe = m_stagingObserver;
    write.run<ProjectError>();
    if (staged) m_written = std::make_unique<WrittenPackage>(std::move(*staged));
    else m_written.reset();
    // The files as the write left them, now that the previous package is gone (its unlinking moved the status of
    // every file the two shared).
    for (auto member = members.byPath.begin(); member != members.byPath.end(); ++member)
        member->status = PackageFolder::FileStatus::of(joined(destination, member.key()));
    *m_writtenMembers = std::move(members);
    if (stamp && m_written) *stamp = writtenStamp(destination, *m_written);

    // Every version now in the package was read back from its bytes, in this write or an earlier one.
    WrittenVersions written;
    for (const SongVersion& version : project.versions)
        written.byID.insert(version.id, {version, versionBytes.value(version.id)});
    *m_writtenVersions = std::move(written);

    // This write verified every original now in the package, and wrote or linked every version file from bytes
    // whose digest it took; a later run may take their digests while their stat data stay as they are now,
    // after the last link and unlink of this write.
    if (sourceAudioRoot
        && (!project.versions.isEmpty() || std::any_of(project.takes.begin(), project.takes.end(), hasOriginal))) {
        QList<std::pair<QString, QString>> files = knownVersionFiles(destination, *m_digests);
        for (const SongTake& take : project.takes) {
            if (hasOriginal(take)) files.append({joined(destination, originalPath(take)), take.sha256});
        }
        digestRecord(absolute(*sourceAudioRoot)).update(files, *m_digests);
    }
    if (compactSong) *compactSong = std::move(stagedSong.compact);
    return ZoduzeProjectPackageMark{project.song.revision, writtenDigest.value_or(QString()), std::move(lineage)};
}

PackageFolder::DigestRecord& ZoduzeProjectPackageStore::digestRecord(const QString& audioRoot)
{
    const QString path = joined(audioRoot, digestRecordName);
    if (!m_digestRecord || m_digestRecord->path() != path)
        m_digestRecord = std::make_unique<PackageFolder::DigestRecord>(path);
    return *m_digestRecord;
}

void ZoduzeProjectPackageStore::stageMember(const QString& staging, const QString& destination,
                                            const QString& relativePath, WrittenMembers& staged, std::any source,
                                            const std::function<bool(const std::any&)>& sameSource,
                                            const std::function<QByteArray()>& code, bool compareCurrent)
{
    const QString target = joined(staging, relativePath);
    const QString current = joined(destination, relativePath);
    const WrittenMembers::Member* last = m_writtenMembers->find(destination, relativePath);
    const auto linkLast = [&] {
        if (!linkLastWritten(target, current, relativePath, *last->status, last->digest, *m_digests,
                             staged.linkedFlushed))
            return false;
        staged.byPath.insert(relativePath, {std::move(source), last->bytes, last->digest, std::nullopt});
        return true;
    };
    if (last && sameSource && sameSource(last->source) && linkLast()) return;
    const QByteArray bytes = code();
    if (last && last->bytes.size() == bytes.size()
        && (last->bytes.constData() == bytes.constData() || last->bytes == bytes) && linkLast())
        return;
    QString digest = PackageFolder::writeStagedFileBytes(target, bytes, compareCurrent ? current : QString(),
                                                         *m_digests);
    staged.byPath.insert(relativePath, {std::move(source), bytes, std::move(digest), std::nullopt});
    if (m_stagingObserver) m_stagingObserver(StagingStep::memberStaged);
}

void ZoduzeProjectPackageStore::stageFiles(const ZoduzeProjectV1& project, const QList<QUuid>& lineage,
                                           const std::optional<QString>& sourceAudioRoot, const QString& destination,
                                           const QString& staging, const QHash<QUuid, SongVersion>& unchanged,
                                           QHash<QUuid, QByteArray>& versionBytes, StagedSong& song,
                                           WrittenMembers& staged)
{
    using namespace ProjectModelRules;
    // A list the model did not touch since the last write is the very list that write coded.
    const auto list = [&](const QString& relativePath, const auto& records) {
        using List = std::decay_t<decltype(records)>;
        stageMember(
            staging, destination, relativePath, staged, records,
            [&](const std::any& before) {
                const List* kept = std::any_cast<List>(&before);
                return kept && kept->size() == records.size()
                    && (records.isEmpty() || kept->constData() == records.constData());
            },
            [&] { return PackageFolder::jsonFileBytes(toJson(inIdOrder(records), Json::DateCoding{})); });
    };
    ZoduzeProjectManifestV1 manifest = ZoduzeProjectManifestV1::make(project);
    manifest.lineage = lineage;
    // Every save adds its stamp to the lineage: the manifest is new each time, and nothing is compared.
    stageMember(
        staging, destination, PackageFolder::manifestFileName, staged, {}, {},
        [&] { return PackageFolder::jsonFileBytes(toJson(manifest, Json::DateCoding{})); }, false);
    // The song's revision changes with every save: there is nothing to compare.
    song.record = &project.song;
    song.path = manifest.songPath;
    SongFileCoder::Coded coded = m_songCoder->code(project.song);
    song.bytes = std::move(coded.file);
    song.compact = std::move(coded.compact);
    song.digest = PackageFolder::writeStagedFileBytes(joined(staging, manifest.songPath), song.bytes, QString(),
                                                      *m_digests);
    if (m_stagingObserver) m_stagingObserver(StagingStep::memberStaged);
    if (!project.versions.isEmpty()) {
        PackageFolder::makeFolder(joined(staging, QStringLiteral("versions")));
        for (const SongVersion& version : project.versions) {
            const QByteArray bytes = unchanged.contains(version.id)
                ? m_writtenVersions->byID.constFind(version.id)->second
                : PackageFolder::jsonFileBytes(toJson(version, Json::DateCoding{}));
            stageMember(staging, destination, QStringLiteral("versions/%1.json").arg(Text::uuidText(version.id)),
                        staged, {}, {}, [&] { return bytes; });
            versionBytes.insert(version.id, bytes);
        }
    }
    if (!project.takes.isEmpty()) {
        if (!sourceAudioRoot) throw ProjectError::missingAudioRoot();
        const QString audioRoot = absolute(*sourceAudioRoot);
        std::optional<std::optional<ZoduzeProjectChecksumsV1>> previous;
        const auto previousRecord = [&]() -> const std::optional<ZoduzeProjectChecksumsV1>& {
            if (!previous) previous = previousChecksums(destination);
            return *previous;
        };
        for (const SongTake& take : project.takes)
            stageOriginal(take, project.takes, audioRoot, destination, staging, previousRecord, staged);
    }
    if (!project.contributors.isEmpty() || !project.splitProposals.isEmpty()) {
        PackageFolder::makeFolder(joined(staging, QStringLiteral("credits")));
        list(QStringLiteral("credits/contributors.json"), project.contributors);
        list(QStringLiteral("credits/split-proposals.json"), project.splitProposals);
    }
    if (!project.feedback.isEmpty()) {
        PackageFolder::makeFolder(joined(staging, QStringLiteral("reviews")));
        list(QStringLiteral("reviews/feedback.json"), project.feedback);
    }
    if (project.syncMetadata) {
        PackageFolder::makeFolder(joined(staging, QStringLiteral("sync")));
        stageMember(staging, destination, QStringLiteral("sync/metadata.json"), staged, {}, {},
                    [&] { return PackageFolder::jsonFileBytes(toJson(*project.syncMetadata, Json::DateCoding{})); });
    }
    PackageFolder::makeFolder(joined(staging, QStringLiteral("exports")));
}

void ZoduzeProjectPackageStore::stageOriginal(
    const SongTake& take, const QList<SongTake>& takes, const QString& audioRoot, const QString& destination,
    const QString& staging, const std::function<const std::optional<ZoduzeProjectChecksumsV1>&()>& previous,
    WrittenMembers& staged)
{
    const QString folder = takeFolder(take.id);
    const QString record = folder + QStringLiteral("/take.json");
    // The takes the model did not touch since the last write: each take file is the one that write coded.
    const auto sameTakes = [&](const std::any& before) {
        const auto* kept = std::any_cast<QList<SongTake>>(&before);
        return kept && kept->size() == takes.size() && kept->constData() == takes.constData();
    };
    if (!hasOriginal(take)) {
        // Kept as it is, with no original folder; a read gives back the very same take.
        PackageFolder::makeFolder(joined(staging, folder));
        stageMember(staging, destination, record, staged, takes, sameTakes,
                    [&] { return PackageFolder::jsonFileBytes(toJson(take, Json::DateCoding{})); });
        return;
    }
    PackageFolder::makeFolder(joined(staging, folder + QStringLiteral("/original")));

    const QString source = QDir::cleanPath(audioRoot + QLatin1Char('/') + take.relativeLocalPath);
    if (!source.startsWith(audioRoot + QLatin1Char('/')) || take.relativeLocalPath.contains(QChar(0)))
        throw ProjectError::unsafePath(take.relativeLocalPath);
    if (!QFileInfo::exists(source)) throw ProjectError::missingSourceFile(take.relativeLocalPath);

    const QString safeName = PackageFolder::safeFileName(take.fileName, PackageFolder::SafeNameStyle::project);
    const QString relativePath = originalPath(take);
    const QString target = joined(staging, relativePath);
    const PackageFolder::Hashing hashing{m_digests.get(), true};

    // Every save rewrites the package; an original that the current package already holds with the
    // recorded digest is linked, not copied, so saving costs the same however much audio a song has.
    bool linked = false;
    const QString current = joined(destination, relativePath);
    if (const WrittenMembers::Member* last = m_writtenMembers->find(destination, relativePath); last
        && last->digest == take.sha256
        && linkLastWritten(target, current, relativePath, *last->status, last->digest, *m_digests,
                           staged.linkedFlushed)) {
        // The very file the last write left there: its digest is known without reading the package's record.
        linked = true;
    } else if (const std::optional<ZoduzeProjectChecksumsV1>& checksums = previous();
               checksums && checksums->files.value(relativePath) == take.sha256) {
        const auto status = PackageFolder::FileStatus::of(current);
        if (status && !m_digests->digest(status->identity)) {
            // Read before the link below moves the file's status-change time.
            if (auto recorded = digestRecord(audioRoot).trusted(*status))
                m_digests->remember(status->identity, *recorded);
        }
        if (status && status->identity.size == PackageFolder::fileSize(source)
            && PackageStaging::linkFile(current, target)) {
            linked = hashing.sha256(target) == take.sha256;
            if (!linked) QFile::remove(target);  // the current copy is damaged; take the original again
        }
    }
    if (!linked) {
        PackageStaging::copyFile(source, target);
        if (hashing.sha256(target) != take.sha256) throw ProjectError::sourceChecksumMismatch(take.id);
    }
    staged.byPath.insert(relativePath, {{}, {}, take.sha256, std::nullopt});
    if (m_stagingObserver) m_stagingObserver(StagingStep::originalStaged);

    stageMember(staging, destination, record, staged, takes, sameTakes, [&] {
        SongTake stored = take;
        stored.fileName = safeName;
        stored.relativeLocalPath = relativePath;
        stored.byteCount = PackageFolder::fileSize(target);
        return PackageFolder::jsonFileBytes(toJson(stored, Json::DateCoding{}));
    });
}

ZoduzeProjectV1 ZoduzeProjectPackageStore::readPackageRoot(const QString& path, const PackageFolder::Hashing& hashing,
                                                           const QHash<QUuid, SongVersion>* unchangedVersions,
                                                           const QSet<QUuid>* skippedVersions,
                                                           const StagedSong* stagedSong) const
{
    using namespace ProjectModelRules;
    const QString root = absolute(path);
    if (!PackageFolder::isDirectory(root))
        throw ProjectError::invalidPackage(QStringLiteral("The project package is missing."));
    const auto manifest = PackageFolder::decodeJSON<ZoduzeProjectManifestV1, ProjectError>(
        root, PackageFolder::manifestFileName, PackageFolder::maximumManifestBytes);
    const PackageFolder::VerifiedFiles verified = PackageFolder::verifyPackageFiles<ProjectError>(
        root,
        {manifest.format, manifest.formatVersion, manifest.projectSchemaVersion, manifest.songPath,
         manifest.checksumsPath},
        {formatIdentifier, QStringLiteral("Unexpected project format identifier.")}, hashing);

    ZoduzeProjectV1 project;
    project.schemaVersion = 1;
    project.projectID = manifest.projectID;
    if (stagedSong) {
        // A file that does not hold what was written to it (written over, or never landed whole) is refused even
        // when the checksum record was taken of it as it is now.
        if (!PackageFolder::hasVerified<ProjectError>(root, manifest.songPath, verified))
            throw ProjectError::invalidPackage(
                QStringLiteral("Missing %1.").arg(QFileInfo(manifest.songPath).fileName()));
        if (verified.value(manifest.songPath) != stagedSong->digest
            || !PackageFolder::fileHoldsBytes(joined(root, manifest.songPath), stagedSong->bytes))
            throw ProjectError::checksumMismatch(manifest.songPath);
        project.song = *stagedSong->record;
    } else {
        project.song = PackageFolder::decodeVerified<SongRecord, ProjectError>(root, manifest.songPath, verified);
    }
    const auto unchanged = [&](const SongVersion& version) {
        return unchangedVersions && unchangedVersions->contains(version.id);
    };
    // The ids of the versions read, with those skipped in their place.
    QList<QUuid> versionIDs;
    for (const QUuid& id : manifest.versionIDs) {
        const QString file = QStringLiteral("versions/%1.json").arg(Text::uuidText(id));
        if (skippedVersions && skippedVersions->contains(id)) {
            // As a decoded one: a file the checksum record does not cover is refused, a missing one named.
            if (!PackageFolder::hasVerified<ProjectError>(root, file, verified))
                throw ProjectError::invalidPackage(QStringLiteral("Missing %1.").arg(QFileInfo(file).fileName()));
            versionIDs.append(id);
            continue;
        }
        const SongVersion* known = nullptr;
        if (unchangedVersions) {
            const auto found = unchangedVersions->constFind(id);
            if (found != unchangedVersions->constEnd()) known = &*found;
        }
        if (known && verified.contains(file)) project.versions.append(*known);
        else project.versions.append(PackageFolder::decodeVerified<SongVersion, ProjectError>(root, file, verified));
        versionIDs.append(project.versions.constLast().id);
    }
    if (QSet<QUuid>(versionIDs.cbegin(), versionIDs.cend()).size() != versionIDs.size())
        throw ProjectError::invalidPackage(QStringLiteral("Duplicate version identifiers."));
    for (const QUuid& id : manifest.takeIDs) {
        auto take = PackageFolder::decodeVerified<SongTake, ProjectError>(
            root, takeFolder(id) + QStringLiteral("/take.json"), verified);
        if (!hasOriginal(take)) {
            project.takes.append(std::move(take));
            continue;
        }
        PackageFolder::validateRelativePath<ProjectError>(take.relativeLocalPath);
        const QString original = joined(root, take.relativeLocalPath);
        if (!PackageFolder::exists(original)) throw ProjectError::missingSourceFile(take.relativeLocalPath);
        // The original may be hidden and so outside the checksum record, but it must not lead out of the
        // package through a symbolic link.
        if (!RelativePath::resolvesInside(root, take.relativeLocalPath))
            throw ProjectError::unsafePath(take.relativeLocalPath);
        if (!PackageFolder::FileIdentity::of(original) || PackageFolder::fileSize(original) != take.byteCount
            || PackageFolder::digestOf(root, take.relativeLocalPath, verified, hashing) != take.sha256)
            throw ProjectError::sourceChecksumMismatch(take.id);
        project.takes.append(std::move(take));
    }
    project.contributors = optionalList<Contributor>(root, QStringLiteral("credits/contributors.json"), verified);
    project.splitProposals = optionalList<SplitProposal>(root, QStringLiteral("credits/split-proposals.json"),
                                                         verified);
    project.feedback = optionalList<ReviewFeedback>(root, QStringLiteral("reviews/feedback.json"), verified);
    project.attachments = optionalList<ZoduzeProjectAttachment>(root, QStringLiteral("attachments/attachments.json"),
                                                                verified);
    if (PackageFolder::hasVerified<ProjectError>(root, QStringLiteral("sync/metadata.json"), verified)) {
        const Json::Value json = PackageFolder::loadJsonFile<ProjectError>(root, QStringLiteral("sync/metadata.json"),
                                                                           PackageFolder::maximumRecordBytes);
        if (!json.isNull())
            project.syncMetadata = PackageFolder::decodeRecord<ZoduzeProjectSyncMetadata, ProjectError>(
                QStringLiteral("sync/metadata.json"), json);
    }

    ProjectModelRules::validate(project, unchanged, stagedSong != nullptr);

    if (manifest.songID != project.song.id || !Text::canonicallyEqual(manifest.title, project.song.title)
        || manifest.versionIDs != versionIDs || manifest.takeIDs != ids(project.takes)
        || manifest.contributorIDs != ids(inIdOrder(project.contributors))
        || manifest.splitProposalIDs != ids(project.splitProposals) || manifest.feedbackIDs != ids(project.feedback)
        || manifest.attachmentIDs != ids(project.attachments))
        throw ProjectError::manifestContentMismatch();
    return project;
}

}  // namespace zoduze

#include "ProjectFiles/ZoduzeProjectPackageStore.h"

#include "Foundation/FileError.h"
#include "Foundation/Files.h"
#include "Foundation/FolderReplacement.h"
#include "Foundation/RelativePath.h"
#include "Foundation/ResumableSha256.h"
#include "Foundation/Sha256.h"
#include "Foundation/StudioError.h"
#include "Foundation/ThreadPriority.h"
#include "ProjectFiles/ZoduzeProjectManifest.h"
#include "ProjectFiles/ZoduzeProjectPackageError.h"
#include "ProjectFiles/internal/PackageDigestRecord.h"
#include "ProjectFiles/internal/PackageFolder.h"
#include "ProjectFiles/internal/PackageMarks.h"
#include "ProjectFiles/internal/PackageStaging.h"
#include "ProjectFiles/internal/ProjectModelRules.h"
#include "ProjectFiles/internal/ProjectPackageFiles.h"
#include "ProjectFiles/internal/ProjectPackageLayout.h"
#include "ProjectFiles/internal/SongFileCoder.h"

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
namespace Layout = ProjectPackageLayout;
using ProjectPackageFiles::absolute;
using ProjectPackageFiles::errorSentence;
using ProjectPackageFiles::hasOriginal;
using ProjectPackageFiles::verifiedFiles;

// Hidden, so that the audio store's listings pass it by.
const QString digestRecordName = QStringLiteral(".project-package-digests.json");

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

}  // namespace

struct ZoduzeProjectPackageStore::SongMemory {
    struct Member {
        std::any source;
        QByteArray bytes;
        QString digest;
        // The file's stat data as the write left it in its package.
        std::optional<PackageFolder::FileStatus> status;
    };
    // The files of a package besides the song file, as one write left them (or is staging them).
    struct Members {
        QString destination;
        QHash<QString, Member> byPath;
        // The files linked as an earlier write of this store left them, which that write flushed.
        QSet<QByteArray> linkedFlushed;

        // What the write left at `relativePath` of `at`, when it knows the file's stat data.
        const Member* find(const QString& at, const QString& relativePath) const
        {
            if (at != destination) return nullptr;
            const auto found = byPath.constFind(relativePath);
            return found != byPath.constEnd() && found->status ? &*found : nullptr;
        }
    };

    explicit SongMemory(const StagingObserver& observe)
        : coder(observe)
    {
    }

    // The bytes written and read back for this very version by the last write, if any.
    const QByteArray* versionBytes(const SongVersion& version) const
    {
        const auto found = versions.constFind(version.id);
        return found != versions.constEnd() && found->first == version ? &found->second : nullptr;
    }

    // A song's versions never change once made, so a save of a song with many of them would otherwise encode,
    // check and read back the same records each time.
    QHash<QUuid, std::pair<SongVersion, QByteArray>> versions;
    // What the last write left besides the song file is linked into the next package instead of being coded,
    // written, read and hashed again.
    Members last;
    // What the write under way stages.
    Members next;
    QHash<QUuid, QByteArray> nextVersionBytes;
    // The song's blocks as last checked, so that a save checks only what changed.
    SongDocumentLogic::CheckedDocument checked;
    // The song file's blocks and lines as last coded, so that a save codes only what changed.
    SongFileCoder coder;
    // The package this store wrote last for the song, known again by its files rather than read.
    std::optional<WrittenPackage> written;
    // The song file's digest as the last write took it.
    ResumableSha256 songDigest;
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

ZoduzeProjectPackageStore::ZoduzeProjectPackageStore(WriteCheckpoint writeCheckpoint, StagingObserver stagingObserver,
                                                     FileStatusSource fileStatus)
    : m_writeCheckpoint(std::move(writeCheckpoint))
    , m_stagingObserver(std::move(stagingObserver))
    , m_fileStatus(fileStatus ? std::move(fileStatus) : FileStatusSource(&FileStatus::of))
    , m_digests(std::make_unique<PackageFolder::VerifiedDigests>())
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
        return writeNow(project, sourceAudioRootPath, destinationPath, expected).mark;
    });
}

QFuture<ZoduzeWrittenSong> ZoduzeProjectPackageStore::writeMarkedSong(ZoduzeProjectV1 project,
                                                                      std::optional<QString> sourceAudioRootPath,
                                                                      QString destinationPath,
                                                                      std::optional<ZoduzeProjectPackageMark> expected)
{
    return m_executor.run([this, project = std::move(project), sourceAudioRootPath = std::move(sourceAudioRootPath),
                           destinationPath = std::move(destinationPath), expected = std::move(expected)] {
        return writeNow(project, sourceAudioRootPath, destinationPath, expected);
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
            SteadyRead read = readSteadily(path, [&] {
                ZoduzeProjectV1 project = readStoredPackage(path);
                if (project.song.id != matchingSongID)
                    throw ProjectError::unexpectedSongID(matchingSongID, project.song.id);
                return project;
            });
            // One that kept changing gets a mark that no package matches: a write from it is refused.
            const long long revision = read.project.song.revision;
            return ZoduzeMarkedProject{std::move(read.project),
                                       read.mark.value_or(ZoduzeProjectPackageMark{revision, QString(), {}})};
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
            if (matchingSongID && knownStamp) {
                const std::optional<QString> before = packageStamp(path);
                std::optional<ZoduzeProjectPackageMark> mark;
                // A package still as stamped holds the very song file that was read whole or written when the stamp
                // was taken, and only its mark is used here: its document is not checked again.
                const auto markNow = [&] {
                    return packageMark(path, *matchingSongID, nullptr, {}, SongCheck::withoutDocument);
                };
                const auto digestNow = [&] {
                    mark = markNow();
                    return mark ? std::optional(mark->recordDigest) : std::nullopt;
                };
                if (stillAsStamped(path, before, knownStamp, digestNow)) {
                    if (!mark) mark = markNow();
                    // Asked before the stat data are taken again, which then cover the look.
                    const bool settles = stampSettles(path, *knownStamp);
                    if (mark && packageStamp(path) == before)
                        return ZoduzeOpenedProject{std::nullopt, *mark,
                                                   settles ? *before : withoutLineage(*knownStamp)};
                }
            }
            PackageFolder::DigestRecord* record = audioRootPath ? &digestRecord(absolute(*audioRootPath)) : nullptr;
            SteadyRead read = readSteadily(path, [&] {
                ZoduzeProjectV1 project = readStoredPackage(path, record, &heldVersionIDs);
                if (matchingSongID && project.song.id != *matchingSongID)
                    throw ProjectError::unexpectedSongID(*matchingSongID, project.song.id);
                return project;
            });
            const long long revision = read.project.song.revision;
            return ZoduzeOpenedProject{std::move(read.project),
                                       read.mark.value_or(ZoduzeProjectPackageMark{revision, QString(), {}}),
                                       std::move(read.stamp)};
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

void ZoduzeProjectPackageStore::validateModel(const ZoduzeProjectV1& project)
{
    ProjectModelRules::validate(project);
}

ZoduzeProjectPackageStore::SongMemory& ZoduzeProjectPackageStore::memoryOf(const QUuid& songID)
{
    std::shared_ptr<SongMemory> memory = m_songs.take(songID).value_or(nullptr);
    if (!memory) memory = std::make_shared<SongMemory>(m_stagingObserver);
    m_songs.keep(songID, memory);
    return *memory;
}

ZoduzeWrittenSong ZoduzeProjectPackageStore::writeNow(const ZoduzeProjectV1& project,
                                                      const std::optional<QString>& sourceAudioRoot,
                                                      const QString& destinationPath,
                                                      const std::optional<ZoduzeProjectPackageMark>& expected)
{
    const QString destination = absolute(destinationPath);
    if (!supportedFileExtensions().contains(QFileInfo(destination).suffix().toLower()))
        throw ProjectError::invalidExtension();
    SongMemory& memory = memoryOf(project.song.id);
    // Versions that an earlier write wrote and read back just as they are now.
    QHash<QUuid, SongVersion> unchanged;
    for (const SongVersion& version : project.versions) {
        if (memory.versionBytes(version)) unchanged.insert(version.id, version);
    }
    if (const std::optional<ZoduzeProjectV1> readable = withoutUnreadableVersions(project, unchanged))
        return writeNow(*readable, sourceAudioRoot, destinationPath, expected);
    ProjectModelRules::validate(
        project, [&](const SongVersion& version) { return unchanged.contains(version.id); }, false, &memory.checked);
    if (!project.attachments.isEmpty()) throw ProjectError::unsupportedAttachments();
    const QList<QUuid> lineage = lineageGoingOn(project, destination, destinationPath, expected, memory);
    const WriteSources sources{project, lineage, sourceAudioRoot, destination, unchanged};

    // Within one write every file was hashed by this store moments before, or written by it from bytes whose
    // digest it took, so the read-back may take those digests while the files' stat data stay as they were;
    // a read from the user's disk never does.
    const PackageFolder::Hashing hashing{m_digests.get(), true};
    memory.next = SongMemory::Members{destination, {}, {}};
    memory.nextVersionBytes.clear();
    StagedSong stagedSong;
    StagedPackageWrite write;
    write.destination = destination;
    write.checkPathsInChecksums = true;
    write.hashing = hashing;
    write.flushedFiles = &memory.next.linkedFlushed;
    write.fill = [&](const QString& staging) { stageFiles(sources, staging, stagedSong, memory); };
    // The digest of the checksum record is taken from the bytes written, as every other digest of this write.
    QString recordDigest;
    write.checksumsDigest = &recordDigest;
    // Only what this write made anew is read back: a version written and read back before, whose file holds the
    // same bytes, would decode to the very record again. The song file is compared with the bytes it was given,
    // which were coded from the record in hand: decoding it would only give that record back. The files of what was
    // staged are the files of the package once it takes its place: the next write knows that package by them,
    // wherever it lies then, rather than by reading it.
    std::optional<WrittenPackage> staged;
    write.verify = [&](const QString& staging) {
        readPackageRoot(staging, hashing, KnownParts{&unchanged, nullptr, &stagedSong});
        staged = WrittenPackage::at(staging, project.song.id, stagedSong.path,
                                    ZoduzeProjectPackageMark{project.song.revision, recordDigest, lineage},
                                    m_fileStatus);
    };
    write.checkReplaced = [&](const QString* previous) {
        checkReplaced(previous, project, destinationPath, expected, memory);
    };
    if (m_writeCheckpoint) {
        write.stagedAndValidated = [this] { m_writeCheckpoint(ZoduzeProjectWriteCheckpoint::stagedAndValidated); };
        write.committed = [this] { m_writeCheckpoint(ZoduzeProjectWriteCheckpoint::committed); };
    }
    write.observe = m_stagingObserver;
    write.run<ProjectError>();
    // The package's stat data are taken once and serve both what the next write links and the stamp.
    const std::optional<PackageStatus> status = packageStatus(destination, true);
    rememberWrite(sources, staged ? &*staged : nullptr, status, memory);
    std::optional<QString> stamp = memory.written ? writtenStamp(destination, *memory.written, status) : std::nullopt;
    return ZoduzeWrittenSong{ZoduzeProjectPackageMark{project.song.revision, recordDigest, lineage},
                             std::move(stagedSong.compact), std::move(stamp)};
}

QList<QUuid> ZoduzeProjectPackageStore::lineageGoingOn(const ZoduzeProjectV1& project, const QString& destination,
                                                       const QString& shownPath,
                                                       const std::optional<ZoduzeProjectPackageMark>& expected,
                                                       SongMemory& memory)
{
    // The writer goes on from what it last read or wrote there: any other package in the place (a copy a folder
    // sync delivered, one copied over it, an older one put back) holds what it has not seen, and a package that
    // left its place is not made again where nobody looks for it. Without a mark, a write made from an older
    // state of the song never replaces a newer one that reached its package meanwhile (another copy opened over
    // it, a change from outside): that newer song would be lost unseen.
    if (expected) {
        recoverParkedFolder(destination);
        requireMarkedPackage(
            destination, shownPath, project.song.id, *expected, [&] { readWhole(destination); },
            memory.written ? &*memory.written : nullptr, m_stagingObserver);
        return SongSaveMark::extended(Text::newUuid(), expected->lineage);
    }
    // The save goes on from the package it replaces; one that holds another song, or none, starts a lineage.
    const std::optional<StoredSong> stored = storedSong(destination, project.song.id);
    if (stored && stored->revision > project.song.revision)
        throw ProjectError::newerRevisionInPackage(stored->revision);
    return SongSaveMark::extended(Text::newUuid(), stored ? stored->lineage : QList<QUuid>{});
}

void ZoduzeProjectPackageStore::checkReplaced(const QString* previous, const ZoduzeProjectV1& project,
                                              const QString& shownPath,
                                              const std::optional<ZoduzeProjectPackageMark>& expected,
                                              const SongMemory& memory)
{
    // The place was checked before staging began; a copy may have landed there since (a folder sync works while
    // this one stages), and the exchange has just taken it out. Nothing at all was there when the package left
    // its place meanwhile. Only a package is protected by undoing the exchange: what a sync emptied or left
    // half-written meanwhile holds nothing a reader could take back, and undoing would put it in the place again
    // and remove this save.
    if (!previous) {
        if (expected) throw ProjectError::packageMissing(shownPath);
        return;
    }
    if (!expected) {
        if (const std::optional<long long> stored = storedRevision(*previous, project.song.id);
            stored && *stored > project.song.revision)
            throw ProjectError::newerRevisionInPackage(*stored);
        return;
    }
    const WrittenPackage* written = memory.written ? &*memory.written : nullptr;
    const std::optional<ZoduzeProjectPackageMark> taken = packageMark(*previous, project.song.id, written,
                                                                      m_stagingObserver);
    if (taken == expected) return;
    if (!taken) {
        try {
            readWhole(*previous);
        } catch (...) {
            qWarning().noquote() << "A save of" << shownPath
                                 << "took the place of something that was no readable package";
            return;
        }
    }
    throw ProjectError::packageChanged();
}

void ZoduzeProjectPackageStore::rememberWrite(const WriteSources& sources, WrittenPackage* staged,
                                              const std::optional<PackageStatus>& status, SongMemory& memory)
{
    if (staged) memory.written = std::move(*staged);
    else memory.written.reset();
    // The files as the write left them, now that the previous package is gone (its unlinking moved the status of
    // every file the two shared).
    // The package's walk passes hidden names by; such a file is looked at on its own.
    for (auto member = memory.next.byPath.begin(); member != memory.next.byPath.end(); ++member) {
        const auto found = status ? status->files.constFind(member.key())
                                  : QHash<QString, FileStatus>::const_iterator();
        member->status = status && found != status->files.constEnd()
            ? std::optional(*found)
            : PackageFolder::FileStatus::of(joined(sources.destination, member.key()));
    }
    memory.last = std::move(memory.next);
    memory.next = {};
    // Every version now in the package was read back from its bytes, in this write or an earlier one.
    QHash<QUuid, std::pair<SongVersion, QByteArray>> versions;
    for (const SongVersion& version : sources.project.versions)
        versions.insert(version.id, {version, memory.nextVersionBytes.value(version.id)});
    memory.versions = std::move(versions);
    memory.nextVersionBytes.clear();

    // This write verified every original now in the package, and wrote or linked every version file from bytes
    // whose digest it took; a later run may take their digests while their stat data stay as they are now,
    // after the last link and unlink of this write.
    const ZoduzeProjectV1& project = sources.project;
    if (sources.audioRoot
        && (!project.versions.isEmpty() || std::any_of(project.takes.begin(), project.takes.end(), hasOriginal)))
        digestRecord(absolute(*sources.audioRoot))
            .update(verifiedFiles(sources.destination, project.takes, true, *m_digests), *m_digests);
}

PackageFolder::DigestRecord& ZoduzeProjectPackageStore::digestRecord(const QString& audioRoot)
{
    const QString path = joined(audioRoot, digestRecordName);
    if (!m_digestRecord || m_digestRecord->path() != path)
        m_digestRecord = std::make_unique<PackageFolder::DigestRecord>(path);
    return *m_digestRecord;
}

void ZoduzeProjectPackageStore::stageMember(const QString& staging, const QString& relativePath, SongMemory& memory,
                                            std::any source, const std::function<bool(const std::any&)>& sameSource,
                                            const std::function<QByteArray()>& code, bool compareCurrent)
{
    const QString& destination = memory.next.destination;
    const QString target = joined(staging, relativePath);
    const QString current = joined(destination, relativePath);
    const SongMemory::Member* last = memory.last.find(destination, relativePath);
    const auto linkLast = [&] {
        if (!linkLastWritten(target, current, relativePath, *last->status, last->digest, *m_digests,
                             memory.next.linkedFlushed))
            return false;
        memory.next.byPath.insert(relativePath, {std::move(source), last->bytes, last->digest, std::nullopt});
        return true;
    };
    if (last && sameSource && sameSource(last->source) && linkLast()) return;
    const QByteArray bytes = code();
    if (last && last->bytes.size() == bytes.size()
        && (last->bytes.constData() == bytes.constData() || last->bytes == bytes) && linkLast())
        return;
    QString digest = PackageFolder::writeStagedFileBytes(target, bytes, compareCurrent ? current : QString(),
                                                         *m_digests);
    memory.next.byPath.insert(relativePath, {std::move(source), bytes, std::move(digest), std::nullopt});
    if (m_stagingObserver) m_stagingObserver(StagingStep::memberStaged);
}

void ZoduzeProjectPackageStore::stageFiles(const WriteSources& sources, const QString& staging, StagedSong& song,
                                           SongMemory& memory)
{
    using namespace ProjectModelRules;
    const ZoduzeProjectV1& project = sources.project;
    // A list the model did not touch since the last write is the very list that write coded.
    const auto list = [&](const QString& relativePath, const auto& records) {
        using List = std::decay_t<decltype(records)>;
        stageMember(
            staging, relativePath, memory, records,
            [&](const std::any& before) {
                const List* kept = std::any_cast<List>(&before);
                return kept && kept->size() == records.size()
                    && (records.isEmpty() || kept->constData() == records.constData());
            },
            [&] { return PackageFolder::jsonFileBytes(toJson(inIdOrder(records), Json::DateCoding{})); });
    };
    stageSong(sources, staging, song, memory);
    if (!project.versions.isEmpty()) {
        PackageFolder::makeFolder(joined(staging, Layout::versionsFolder));
        for (const SongVersion& version : project.versions) {
            const QByteArray bytes = sources.unchangedVersions.contains(version.id)
                ? *memory.versionBytes(version)
                : PackageFolder::jsonFileBytes(toJson(version, Json::DateCoding{}));
            stageMember(staging, Layout::versionFile(version.id), memory, {}, {}, [&] { return bytes; });
            memory.nextVersionBytes.insert(version.id, bytes);
        }
    }
    stageTakes(sources, staging, memory);
    if (!project.contributors.isEmpty() || !project.splitProposals.isEmpty()) {
        PackageFolder::makeFolder(joined(staging, Layout::creditsFolder));
        list(Layout::contributorsFile, project.contributors);
        list(Layout::splitProposalsFile, project.splitProposals);
    }
    if (!project.feedback.isEmpty()) {
        PackageFolder::makeFolder(joined(staging, Layout::reviewsFolder));
        list(Layout::feedbackFile, project.feedback);
    }
    if (!project.conflicts.isEmpty()) {
        PackageFolder::makeFolder(joined(staging, Layout::conflictsFolder));
        stageMember(staging, Layout::conflictsFile, memory, {}, {}, [&] {
            SongConflicts conflicts = project.conflicts;
            conflicts.open = inIdOrder(conflicts.open);
            return PackageFolder::jsonFileBytes(toJson(conflicts, Json::DateCoding{}));
        });
    }
    if (project.syncMetadata) {
        PackageFolder::makeFolder(joined(staging, Layout::syncFolder));
        stageMember(staging, Layout::syncMetadataFile, memory, {}, {},
                    [&] { return PackageFolder::jsonFileBytes(toJson(*project.syncMetadata, Json::DateCoding{})); });
    }
    PackageFolder::makeFolder(joined(staging, Layout::exportsFolder));
}

void ZoduzeProjectPackageStore::stageSong(const WriteSources& sources, const QString& staging, StagedSong& song,
                                          SongMemory& memory)
{
    ZoduzeProjectManifestV1 manifest = ZoduzeProjectManifestV1::make(sources.project);
    manifest.lineage = sources.lineage;
    // Every save adds its id to the lineage: the manifest is new each time, and nothing is compared.
    stageMember(
        staging, PackageFolder::manifestFileName, memory, {}, {},
        [&] { return PackageFolder::jsonFileBytes(toJson(manifest, Json::DateCoding{})); }, false);
    song.manifestBytes = memory.next.byPath.value(PackageFolder::manifestFileName).bytes;
    // The song's revision changes with every save: there is nothing to compare.
    song.record = &sources.project.song;
    song.path = manifest.songPath;
    song.manifest = std::move(manifest);
    SongFileCoder::Coded coded = memory.coder.code(sources.project.song);
    song.bytes = std::move(coded.file);
    song.compact = std::move(coded.compact);
    // The song file changes with every save, mostly in one line: its digest goes on from the unchanged bytes before
    // that line, as the last save hashed them.
    const std::optional<FileIdentity> identity = PackageFolder::writeStagedBytes(joined(staging, song.path),
                                                                                 song.bytes);
    song.digest = memory.songDigest.hex(song.bytes);
    if (identity) m_digests->remember(*identity, song.digest);
    if (m_stagingObserver) m_stagingObserver(StagingStep::memberStaged);
}

void ZoduzeProjectPackageStore::stageTakes(const WriteSources& sources, const QString& staging, SongMemory& memory)
{
    const QList<SongTake>& takes = sources.project.takes;
    if (takes.isEmpty()) return;
    if (!sources.audioRoot) throw ProjectError::missingAudioRoot();
    const QString audioRoot = absolute(*sources.audioRoot);
    std::optional<std::optional<ZoduzeProjectChecksumsV1>> previous;
    const auto previousRecord = [&]() -> const std::optional<ZoduzeProjectChecksumsV1>& {
        if (!previous) previous = previousChecksums(sources.destination);
        return *previous;
    };
    for (const SongTake& take : takes) stageOriginal(take, takes, audioRoot, staging, previousRecord, memory);
}

void ZoduzeProjectPackageStore::stageOriginal(
    const SongTake& take, const QList<SongTake>& takes, const QString& audioRoot, const QString& staging,
    const std::function<const std::optional<ZoduzeProjectChecksumsV1>&()>& previous, SongMemory& memory)
{
    const QString& destination = memory.next.destination;
    const QString record = Layout::takeFile(take.id);
    // The takes the model did not touch since the last write: each take file is the one that write coded.
    const auto sameTakes = [&](const std::any& before) {
        const auto* kept = std::any_cast<QList<SongTake>>(&before);
        return kept && kept->size() == takes.size() && kept->constData() == takes.constData();
    };
    if (!hasOriginal(take)) {
        // Kept as it is, with no original folder; a read gives back the very same take.
        PackageFolder::makeFolder(joined(staging, Layout::takeFolder(take.id)));
        stageMember(staging, record, memory, takes, sameTakes,
                    [&] { return PackageFolder::jsonFileBytes(toJson(take, Json::DateCoding{})); });
        return;
    }
    PackageFolder::makeFolder(joined(staging, Layout::originalFolder(take.id)));

    const QString source = QDir::cleanPath(audioRoot + QLatin1Char('/') + take.relativeLocalPath);
    if (!source.startsWith(audioRoot + QLatin1Char('/')) || take.relativeLocalPath.contains(QChar(0)))
        throw ProjectError::unsafePath(take.relativeLocalPath);
    if (!QFileInfo::exists(source)) throw ProjectError::missingSourceFile(take.relativeLocalPath);

    const QString relativePath = Layout::originalFile(take);
    const QString target = joined(staging, relativePath);
    const PackageFolder::Hashing hashing{m_digests.get(), true};

    // Every save rewrites the package; an original that the current package already holds with the
    // recorded digest is linked, not copied, so saving costs the same however much audio a song has.
    bool linked = false;
    const QString current = joined(destination, relativePath);
    if (const SongMemory::Member* last = memory.last.find(destination, relativePath); last
        && last->digest == take.sha256
        && linkLastWritten(target, current, relativePath, *last->status, last->digest, *m_digests,
                           memory.next.linkedFlushed)) {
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
    memory.next.byPath.insert(relativePath, {{}, {}, take.sha256, std::nullopt});
    if (m_stagingObserver) m_stagingObserver(StagingStep::originalStaged);

    stageMember(staging, record, memory, takes, sameTakes, [&] {
        SongTake stored = take;
        stored.fileName = PackageFolder::safeFileName(take.fileName, PackageFolder::SafeNameStyle::project);
        stored.relativeLocalPath = relativePath;
        stored.byteCount = PackageFolder::fileSize(target);
        return PackageFolder::jsonFileBytes(toJson(stored, Json::DateCoding{}));
    });
}

}  // namespace zoduze

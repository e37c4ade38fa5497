// The project package store's reading side: what a package on disk holds, whether it held still while it was
// read, and whether it changed since it was last read.
#include "ProjectFiles/ZoduzeProjectPackageStore.h"

#include "Foundation/Files.h"
#include "Foundation/FolderReplacement.h"
#include "Foundation/RelativePath.h"
#include "Foundation/StudioError.h"
#include "ProjectFiles/ZoduzeProjectManifest.h"
#include "ProjectFiles/ZoduzeProjectPackageError.h"
#include "ProjectFiles/internal/PackageDigestRecord.h"
#include "ProjectFiles/internal/PackageFolder.h"
#include "ProjectFiles/internal/PackageMarks.h"
#include "ProjectFiles/internal/ProjectModelRules.h"
#include "ProjectFiles/internal/ProjectPackageFiles.h"
#include "ProjectFiles/internal/ProjectPackageLayout.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

namespace zoduze {

namespace {

namespace Layout = ProjectPackageLayout;
using namespace PackageMarks;
using namespace ProjectPackageFiles;
using PackageFolder::joined;
using ProjectError = ZoduzeProjectPackageError;

// An optional record file: absent or JSON null reads as none.
template <typename R>
std::optional<R> optionalRecord(const QString& root, const QString& path, const PackageFolder::VerifiedFiles& verified)
{
    if (!PackageFolder::hasVerified<ProjectError>(root, path, verified)) return std::nullopt;
    const Json::Value json = PackageFolder::loadJsonFile<ProjectError>(root, path, PackageFolder::maximumRecordBytes);
    if (json.isNull()) return std::nullopt;
    return PackageFolder::decodeRecord<R, ProjectError>(path, json);
}

// An optional list file: absent or JSON null reads as empty.
template <typename R>
QList<R> optionalList(const QString& root, const QString& path, const PackageFolder::VerifiedFiles& verified)
{
    return optionalRecord<QList<R>>(root, path, verified).value_or(QList<R>{});
}

// The manifest of a package: decoded, or, for a package just staged from `stagedSong`, the record it was coded from
// while its file holds exactly the bytes it was given, which would only decode to that record again. A file that
// holds anything else is decoded and checked as any other.
template <typename StagedSong>
ZoduzeProjectManifestV1 readManifest(const QString& root, const StagedSong* stagedSong)
{
    if (stagedSong && stagedSong->manifest
        && PackageFolder::fileHoldsBytes(joined(root, PackageFolder::manifestFileName), stagedSong->manifestBytes))
        return *stagedSong->manifest;
    return PackageFolder::decodeJSON<ZoduzeProjectManifestV1, ProjectError>(root, PackageFolder::manifestFileName,
                                                                            PackageFolder::maximumManifestBytes);
}

// The song a package's song file holds: decoded, or, for a package just staged from `stagedSong`, its record once
// the file is found to hold exactly the bytes it was given (a file written over, or that never landed whole, is
// refused even when the checksum record was taken of it as it is now).
template <typename StagedSong>
SongRecord readSong(const QString& root, const QString& songPath, const PackageFolder::VerifiedFiles& verified,
                    const StagedSong* stagedSong)
{
    if (!stagedSong) return PackageFolder::decodeVerified<SongRecord, ProjectError>(root, songPath, verified);
    if (!PackageFolder::hasVerified<ProjectError>(root, songPath, verified))
        throw ProjectError::invalidPackage(QStringLiteral("Missing %1.").arg(QFileInfo(songPath).fileName()));
    if (verified.value(songPath) != stagedSong->digest
        || !PackageFolder::fileHoldsBytes(joined(root, songPath), stagedSong->bytes))
        throw ProjectError::checksumMismatch(songPath);
    return *stagedSong->record;
}

// The versions the manifest names, in its order; gives the ids of those read, with those skipped (verified by their
// digests only) in their places.
QList<QUuid> readVersions(const QString& root, const ZoduzeProjectManifestV1& manifest,
                          const PackageFolder::VerifiedFiles& verified, const QHash<QUuid, SongVersion>* unchanged,
                          const QSet<QUuid>* skipped, QList<SongVersion>& versions)
{
    QList<QUuid> versionIDs;
    for (const QUuid& id : manifest.versionIDs) {
        const QString file = Layout::versionFile(id);
        if (skipped && skipped->contains(id)) {
            // As a decoded one: a file the checksum record does not cover is refused, a missing one named.
            if (!PackageFolder::hasVerified<ProjectError>(root, file, verified))
                throw ProjectError::invalidPackage(QStringLiteral("Missing %1.").arg(QFileInfo(file).fileName()));
            versionIDs.append(id);
            continue;
        }
        const auto known = unchanged ? unchanged->constFind(id) : QHash<QUuid, SongVersion>::const_iterator();
        if (unchanged && known != unchanged->constEnd() && verified.contains(file)) versions.append(*known);
        else versions.append(PackageFolder::decodeVerified<SongVersion, ProjectError>(root, file, verified));
        versionIDs.append(versions.constLast().id);
    }
    if (QSet<QUuid>(versionIDs.cbegin(), versionIDs.cend()).size() != versionIDs.size())
        throw ProjectError::invalidPackage(QStringLiteral("Duplicate version identifiers."));
    return versionIDs;
}

// The takes the manifest names, in its order, each original checked against its take's size and digest.
QList<SongTake> readTakes(const QString& root, const ZoduzeProjectManifestV1& manifest,
                          const PackageFolder::VerifiedFiles& verified, const PackageFolder::Hashing& hashing)
{
    QList<SongTake> takes;
    for (const QUuid& id : manifest.takeIDs) {
        auto take = PackageFolder::decodeVerified<SongTake, ProjectError>(root, Layout::takeFile(id), verified);
        if (hasOriginal(take)) {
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
        }
        takes.append(std::move(take));
    }
    return takes;
}

// The lists and records a package holds only when it has them.
void readOptionalParts(const QString& root, const PackageFolder::VerifiedFiles& verified, ZoduzeProjectV1& project)
{
    project.contributors = optionalList<Contributor>(root, Layout::contributorsFile, verified);
    project.splitProposals = optionalList<SplitProposal>(root, Layout::splitProposalsFile, verified);
    project.feedback = optionalList<ReviewFeedback>(root, Layout::feedbackFile, verified);
    project.attachments = optionalList<ZoduzeProjectAttachment>(root, Layout::attachmentsFile, verified);
    project.syncMetadata = optionalRecord<ZoduzeProjectSyncMetadata>(root, Layout::syncMetadataFile, verified);
    project.conflicts = optionalRecord<SongConflicts>(root, Layout::conflictsFile, verified).value_or(SongConflicts{});
}

}  // namespace

std::optional<QString> ZoduzeProjectPackageStore::packageStamp(const QString& packagePath)
{
    std::optional<PackageStatus> status = packageStatus(absolute(packagePath));
    return status ? std::optional(std::move(status->stamp)) : std::nullopt;
}

ZoduzeProjectPackageStore::SteadyRead
ZoduzeProjectPackageStore::readSteadily(const QString& path, const std::function<ZoduzeProjectV1()>& read) const
{
    // The package held still while it was read when its stat data and its checksum record (which names the digest
    // of every file) were the same before and after, and its song is at the revision of its mark.
    constexpr int attempts = 3;
    for (int attempt = 1;; ++attempt) {
        const std::optional<QString> before = packageStamp(path);
        const std::optional<QString> digestBefore = recordDigest(path);
        ZoduzeProjectV1 project = read();
        const std::optional<ZoduzeProjectPackageMark> mark = packageMark(path, project.song.id);
        if (before && packageStamp(path) == before && mark && mark->recordDigest == digestBefore
            && mark->revision == project.song.revision)
            return SteadyRead{std::move(project), *mark, stampToRemember(path, *before, mark->recordDigest)};
        if (attempt == attempts) return SteadyRead{std::move(project), std::nullopt, std::nullopt};
    }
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
        const std::optional<QString> stamp = packageStamp(path);
        if (stillAsStamped(path, stamp, check.knownStamp, [&] { return recordDigest(path); })) {
            if (stampSettles(path, *check.knownStamp) && packageStamp(path) == stamp) result.stamp = stamp;
            return result;
        }
        SteadyRead read = readSteadily(path, [&] { return readStoredPackage(path, record); });
        if (read.project.song.id != check.songID) {
            result.outcome = Outcome::failed;
            result.failure = QStringLiteral("The package holds another song than the one registered there.");
            return result;
        }
        // A package that kept changing while it was read has no mark that names what was read: it is read again
        // next time.
        result.outcome = Outcome::read;
        result.project = std::move(read.project);
        result.stamp = std::move(read.stamp);
        result.mark = std::move(read.mark);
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
    KnownParts known;
    known.skippedVersions = skippedVersions;
    ZoduzeProjectV1 project = readPackageRoot(path, {m_digests.get(), false, record}, known);
    // Every original, and every version file, was just verified against the package's checksum record: the next
    // run trusts those whose stat data stay as they are now, as after a write, instead of hashing a package that
    // came from elsewhere at each open.
    if (record) {
        const QList<std::pair<QString, QString>> files = verifiedFiles(absolute(path), project.takes, false,
                                                                       *m_digests);
        if (!files.isEmpty()) record->update(files, *m_digests);
    }
    return project;
}

void ZoduzeProjectPackageStore::readWhole(const QString& path) const
{
    // A read of the user's disk, as any other: it takes no digest remembered in memory.
    readPackageRoot(path, {m_digests.get(), false}, KnownParts{});
}

ZoduzeProjectV1 ZoduzeProjectPackageStore::readPackageRoot(const QString& path, const PackageFolder::Hashing& hashing,
                                                           const KnownParts& known) const
{
    using namespace ProjectModelRules;
    const QString root = absolute(path);
    if (!PackageFolder::isDirectory(root))
        throw ProjectError::invalidPackage(QStringLiteral("The project package is missing."));
    const ZoduzeProjectManifestV1 manifest = readManifest(root, known.stagedSong);
    const PackageFolder::VerifiedFiles verified = PackageFolder::verifyPackageFiles<ProjectError>(
        root,
        {manifest.format, manifest.formatVersion, manifest.projectSchemaVersion, manifest.songPath,
         manifest.checksumsPath},
        {formatIdentifier, QStringLiteral("Unexpected project format identifier.")}, hashing);

    ZoduzeProjectV1 project;
    project.schemaVersion = 1;
    project.projectID = manifest.projectID;
    project.song = readSong(root, manifest.songPath, verified, known.stagedSong);
    const QList<QUuid> versionIDs = readVersions(root, manifest, verified, known.unchangedVersions,
                                                 known.skippedVersions, project.versions);
    project.takes = readTakes(root, manifest, verified, hashing);
    readOptionalParts(root, verified, project);

    ProjectModelRules::validate(
        project,
        [&](const SongVersion& version) {
            return known.unchangedVersions && known.unchangedVersions->contains(version.id);
        },
        known.stagedSong != nullptr);

    if (manifest.songID != project.song.id || !Text::canonicallyEqual(manifest.title, project.song.title)
        || manifest.versionIDs != versionIDs || manifest.takeIDs != ids(project.takes)
        || manifest.contributorIDs != ids(inIdOrder(project.contributors))
        || manifest.splitProposalIDs != ids(project.splitProposals) || manifest.feedbackIDs != ids(project.feedback)
        || manifest.attachmentIDs != ids(project.attachments))
        throw ProjectError::manifestContentMismatch();
    return project;
}

}  // namespace zoduze

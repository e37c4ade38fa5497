/*
 * Saves, reads, lists, imports and deletes ideas as package folders under one root. The operations
 * that return a future queue a lambda on m_executor, and the private methods it calls work on that
 * one thread, sharing m_digests there. Saving goes through writeNow, which fills a staging folder,
 * has readPackageRoot check it and lets replaceAtomically put it in place. Reading by id or path
 * first puts back a package parked by an interrupted write, then runs the same readPackageRoot.
 * Importing and keeping a copy end in writeNow too, with distinctCopy giving new ids where the old
 * ones are taken.
 */
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"

#include "Domain/Coding/Text.h"
#include "Domain/Ideas/IdeaLogic.h"
#include "Foundation/AppPaths.h"
#include "Foundation/FileError.h"
#include "Foundation/Files.h"
#include "Foundation/FolderReplacement.h"
#include "Foundation/RelativePath.h"
#include "Foundation/StudioError.h"
#include "ProjectFiles/ZoduzeIdeaManifest.h"
#include "ProjectFiles/ZoduzeIdeaPackageError.h"
#include "ProjectFiles/internal/PackageFolder.h"
#include "ProjectFiles/internal/PackageStaging.h"
#include "ProjectFiles/internal/ProjectModelRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace zoduze {

namespace {

using IdeaError = ZoduzeIdeaPackageError;
using Op = FileError::Kind;
using PackageFolder::joined;

// Used for writing only; a read takes the name from the manifest's ideaPath.
const QString ideaFileName = QStringLiteral("idea.json");

// A relative path is resolved against the working directory at the time of the call, and
// "/a/b/../ideas/" becomes "/a/ideas". Symbolic links are not resolved here.
QString absoluteIdeaPath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

std::filesystem::path filesystemPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Removes a file or a whole folder, not following symbolic links. Throws FileError.
void removeItem(const QString& path)
{
    // remove_all reports a path that does not exist as nothing removed, not as an error. On a real
    // failure part of a folder may already be gone.
    std::error_code error;
    std::filesystem::remove_all(filesystemPath(path), error);
    if (error) throw FileError(Op::remove, path, error.value());
}

// A file that a package names must be that very file inside it: nothing reached through a symbolic
// link, so that no read takes bytes from outside the package.
void requireInside(const QString& root, const QString& relativePath)
{
    if (!RelativePath::resolvesInside(root, relativePath)) throw IdeaError::unsafePath(relativePath);
}

// Step 4 and 5 of the read: each asset's file is there with the recorded size and digest.
template <typename Asset, typename Damaged>
void verifyAssets(const QString& root, const QList<Asset>& assets, const PackageFolder::VerifiedFiles& verified,
                  const PackageFolder::Hashing& hashing, Damaged damaged)
{
    // The order of the checks decides which error is thrown. The path rule comes before the path
    // is used, a missing file counts as damage to its asset, and the link check comes before any
    // size or digest is taken. Size is compared before the digest, so a file of the wrong length
    // is refused without the digest comparison.
    for (const Asset& asset : assets) {
        PackageFolder::validateRelativePath<IdeaError>(asset.relativePath);
        const QString path = joined(root, asset.relativePath);
        if (!PackageFolder::exists(path)) throw damaged(asset.id);
        requireInside(root, asset.relativePath);
        if (!PackageFolder::FileIdentity::of(path) || PackageFolder::fileSize(path) != asset.byteCount
            || PackageFolder::digestOf(root, asset.relativePath, verified, hashing) != asset.sha256)
            throw damaged(asset.id);
    }
}

// These two names shape new packages only; reads follow the relativePath recorded in each asset.
const QString audioFolder = QStringLiteral("audio");
const QString sourcesFolder = QStringLiteral("sources");

// "<folder>/<ASSET-UUID>/<safe name>": every asset has a folder of its own.
template <typename Asset>
QString relativeAssetPath(const Asset& asset, const QString& folder)
{
    // With folder "audio" and a file name that safeFileName leaves as "take.wav", this gives
    // "audio/<ASSET-UUID>/take.wav". The id piece keeps two assets with the same file name apart.
    return folder + QLatin1Char('/') + Text::uuidText(asset.id) + QLatin1Char('/')
        + PackageFolder::safeFileName(asset.fileName, PackageFolder::SafeNameStyle::idea);
}

// Copies one asset's file into the staging folder at its package path and points the asset's entry at
// the copy.
template <typename Asset, typename Missing, typename Damaged>
void stageAsset(Asset& asset, const QHash<QUuid, QString>& sources, const QString& staging, const QString& folder,
                const PackageFolder::Hashing& hashing, Missing missing, Damaged damaged)
{
    // An asset with no map entry and one whose source file has gone are the same failure, and both
    // stop the write.
    const auto source = sources.constFind(asset.id);
    if (source == sources.constEnd() || !QFileInfo::exists(*source)) throw missing(asset.id);
    const QString path = relativeAssetPath(asset, folder);
    const QString name = QFileInfo(path).fileName();
    PackageFolder::makeFolder(joined(staging, QFileInfo(path).path()));
    const QString target = joined(staging, path);
    PackageStaging::copyFile(*source, target);
    // The copy is hashed, not the source, so the digest speaks for the bytes the package will hold
    // even if the source changes meanwhile. asset.sha256 is the expected value and is never
    // rewritten here.
    if (hashing.sha256(target) != asset.sha256) throw damaged(asset.id);
    // The entry changes only after the digest has matched. Name and path come from the same
    // string, so the recorded file name equals the last piece of the recorded path.
    asset.fileName = name;
    asset.relativePath = path;
    asset.byteCount = PackageFolder::fileSize(target);
}

// The incoming idea under new ids, remembering where it came from.
IdeaRecordV1 distinctCopy(const IdeaRecordV1& incoming, const QDateTime& importedAt)
{
    // Assets keep their order and number, and callers depend on it: they pair the old paths with
    // the new ids by index. Paths are cleared because they contain the old asset ids; stageAsset
    // fills them in again.
    IdeaRecordV1 copy = incoming;
    copy.id = Text::newUuid();
    for (IdeaAudioAsset& asset : copy.audioAssets) {
        asset.id = Text::newUuid();
        asset.relativePath.clear();
    }
    if (copy.sourceAssets) {
        for (IdeaSourceAsset& asset : *copy.sourceAssets) {
            asset.id = Text::newUuid();
            asset.relativePath.clear();
        }
    }
    for (IdeaChordToken& chord : copy.chordSequence) chord.id = Text::newUuid();
    IdeaImportProvenance provenance;
    // This names the idea copied just now. If that idea was itself an import, its own sourceIdeaID
    // is not carried on; only the application, file names and confirmation flag are.
    provenance.sourceIdeaID = incoming.id;
    if (incoming.importProvenance) {
        provenance.sourceApplication = incoming.importProvenance->sourceApplication;
        provenance.originalFileNames = incoming.importProvenance->originalFileNames;
        provenance.metadataRequiresConfirmation = incoming.importProvenance->metadataRequiresConfirmation;
    }
    provenance.importedAt = importedAt;
    copy.importProvenance = provenance;
    // Ties to songs belong to the idea that was copied, so the copy starts attached to none and
    // not converted.
    copy.attachedSongIDs.reset();
    copy.convertedSongID.reset();
    copy.convertedAt.reset();
    copy.modifiedAt = importedAt;
    return copy;
}

}  // namespace

// The root is made absolute once, so a later change of working directory does not move the store.
// If the folder cannot be made, the exception leaves the constructor and there is no store.
ZoduzeIdeaPackageStore::ZoduzeIdeaPackageStore(const QString& rootPath, WriteCheckpoint writeCheckpoint,
                                               StagingObserver stagingObserver)
    : m_rootPath(absoluteIdeaPath(rootPath))
    , m_writeCheckpoint(std::move(writeCheckpoint))
    , m_stagingObserver(std::move(stagingObserver))
    , m_digests(std::make_unique<PackageFolder::VerifiedDigests>())
{
    PackageFolder::makeFolder(m_rootPath);
}

// Defined here because the header only declares VerifiedDigests, and unique_ptr needs the complete
// type to delete it. m_executor is declared last in the class and so is destroyed first, before
// the digests and callbacks its work uses.
ZoduzeIdeaPackageStore::~ZoduzeIdeaPackageStore() = default;

QString ZoduzeIdeaPackageStore::defaultRootPath()
{
    // Without known application paths there is no folder to name, which is reported as a failed
    // create with ENOENT. Only the data location is made here; the ideas folder is made by the
    // constructor once it is given this path.
    const auto paths = AppPaths::current();
    if (!paths) throw FileError(Op::create, AppPaths::folderName(), ENOENT);
    PackageFolder::makeFolder(paths->dataLocation);
    return paths->ideas();
}

QString ZoduzeIdeaPackageStore::packagePath(const QUuid& id) const
{
    return joined(m_rootPath, Text::uuidText(id) + QLatin1Char('.') + fileExtension);
}

QString ZoduzeIdeaPackageStore::audioPath(const IdeaAudioAsset& asset, const QUuid& ideaID) const
{
    return assetPath(asset.relativePath, ideaID);
}

QString ZoduzeIdeaPackageStore::sourcePath(const IdeaSourceAsset& asset, const QUuid& ideaID) const
{
    return assetPath(asset.relativePath, ideaID);
}

QString ZoduzeIdeaPackageStore::assetPath(const QString& relativePath, const QUuid& ideaID) const
{
    // A path that keeps the rule has no "." or ".." piece, so it cannot lead out of the package.
    PackageFolder::validateRelativePath<IdeaError>(relativePath);
    return joined(packagePath(ideaID), relativePath);
}

// The arguments are moved into the lambda, so the queued work owns them after the caller returns.
// Code already on the store's thread must call writeNow instead: waiting there for this future
// would wait for work queued behind itself.
QFuture<IdeaRecordV1> ZoduzeIdeaPackageStore::write(IdeaRecordV1 idea, QHash<QUuid, QString> audioSources,
                                                    QHash<QUuid, QString> sourceFileSources)
{
    return m_executor.run(
        [this, idea = std::move(idea), audioSources = std::move(audioSources),
         sourceFileSources = std::move(sourceFileSources)] { return writeNow(idea, audioSources, sourceFileSources); });
}

QFuture<IdeaRecordV1> ZoduzeIdeaPackageStore::read(QUuid id)
{
    return m_executor.run([this, id] { return readStoredPackage(packagePath(id)); });
}

QFuture<IdeaRecordV1> ZoduzeIdeaPackageStore::read(QString path)
{
    return m_executor.run([this, path = std::move(path)] { return readStoredPackage(path); });
}

QFuture<ZoduzeIdeaListing> ZoduzeIdeaPackageStore::allIdeas()
{
    return m_executor.run([this] { return listNow(); });
}

QFuture<ZoduzeIdeaImportResult> ZoduzeIdeaPackageStore::importPackage(QString importedPackagePath, QDateTime importedAt)
{
    return m_executor.run([this, importedPackagePath = std::move(importedPackagePath),
                           importedAt = std::move(importedAt)] { return importNow(importedPackagePath, importedAt); });
}

QFuture<IdeaRecordV1> ZoduzeIdeaPackageStore::keepAsDistinctCopy(IdeaRecordV1 idea, QDateTime keptAt)
{
    return m_executor.run([this, idea = std::move(idea), keptAt = std::move(keptAt)] {
        // A path that would lead out of the package is no file of it.
        const auto fileOf = [&](const QString& relativePath) -> std::optional<QString> {
            try {
                return assetPath(relativePath, idea.id);
            } catch (const ZoduzeIdeaPackageError&) {
                return std::nullopt;
            }
        };
        // An asset counts as held only if the package now at idea.id has a file at its path with
        // the recorded size and digest. An empty path is ruled out first, and the digest is worked
        // out only when the size agrees.
        const auto stillHeld = [&](const auto& asset) {
            const std::optional<QString> file = asset.relativePath.isEmpty() ? std::nullopt
                                                                             : fileOf(asset.relativePath);
            return file && PackageFolder::exists(*file) && PackageFolder::fileSize(*file) == asset.byteCount
                && PackageFolder::Hashing{m_digests.get(), false}.sha256(*file) == asset.sha256;
        };
        // Lost assets must be dropped before distinctCopy runs, so that both lists match by index.
        // With assets A, B, C and B changed on disk, kept holds A, C and the copy holds A2, C2;
        // the map then leads A2 to A's file and C2 to C's.
        IdeaRecordV1 kept = idea;
        kept.audioAssets.removeIf([&](const IdeaAudioAsset& asset) { return !stillHeld(asset); });
        if (kept.sourceAssets)
            kept.sourceAssets->removeIf([&](const IdeaSourceAsset& asset) { return !stillHeld(asset); });
        const QList<IdeaSourceAsset> sources = kept.sourceAssets.value_or(QList<IdeaSourceAsset>{});
        const IdeaRecordV1 copy = distinctCopy(kept, keptAt);
        const auto filesOf = [&](const auto& assets, const QList<QUuid>& ids) {
            QHash<QUuid, QString> files;
            // Paths come from kept, since the copy's are cleared. Dereferencing fileOf is valid
            // because stillHeld has already accepted each of these paths.
            for (qsizetype index = 0; index < assets.size(); ++index)
                files.insert(ids[index], *fileOf(assets[index].relativePath));
            return files;
        };
        return writeNow(copy, filesOf(kept.audioAssets, ProjectModelRules::ids(copy.audioAssets)),
                        filesOf(sources, ProjectModelRules::ids(copy.sourceAssets.value_or(QList<IdeaSourceAsset>{}))));
    });
}

QFuture<void> ZoduzeIdeaPackageStore::deleteIdea(QUuid id)
{
    return m_executor.run([this, id] {
        const QString package = packagePath(id);
        if (PackageFolder::exists(package)) removeItem(package);
    });
}

IdeaRecordV1 ZoduzeIdeaPackageStore::writeNow(const IdeaRecordV1& idea, const QHash<QUuid, QString>& audioSources,
                                              const QHash<QUuid, QString>& sourceFileSources)
{
    // Checked before anything is staged, so an invalid idea fails without copying a file.
    IdeaLogic::validate(idea);
    IdeaRecordV1 written = idea;

    // Within one write every asset was hashed by this store moments before, as it was copied in; the
    // checksum record and both read-backs may take that digest while the file is unchanged.
    const PackageFolder::Hashing hashing{m_digests.get(), true};
    // The struct collects the steps as callbacks, and run() below carries them out. They capture
    // locals of this function by reference, so they must not be kept beyond it.
    StagedPackageWrite write;
    write.destination = packagePath(idea.id);
    write.checkPathsInChecksums = false;
    write.hashing = hashing;
    // stageAsset changes the entries of written in place, so the assets must be staged before the
    // two records are made from it. The manifest, the idea file and the returned value then all
    // describe the same names, paths and sizes.
    write.fill = [&](const QString& staging) {
        for (IdeaAudioAsset& asset : written.audioAssets)
            stageAsset(asset, audioSources, staging, audioFolder, hashing, &IdeaError::missingAudioSource,
                       &IdeaError::audioChecksumMismatch);
        if (written.sourceAssets) {
            for (IdeaSourceAsset& asset : *written.sourceAssets)
                stageAsset(asset, sourceFileSources, staging, sourcesFolder, hashing, &IdeaError::missingSourceFile,
                           &IdeaError::sourceFileChecksumMismatch);
        }
        // Validated again because the asset entries have changed since the first check.
        IdeaLogic::validate(written);
        PackageFolder::writeStagedRecord(joined(staging, PackageFolder::manifestFileName),
                                         ZoduzeIdeaManifestV1::make(written));
        PackageFolder::writeStagedRecord(joined(staging, ideaFileName), written);
    };
    // The decoded idea is dropped; what counts is that any mismatch throws while the package is
    // still in staging.
    write.verify = [&](const QString& staging) { readPackageRoot(staging, hashing); };
    // Set only when there is a checkpoint to call, as calling an empty std::function throws.
    if (m_writeCheckpoint) {
        write.stagedAndValidated = [this] { m_writeCheckpoint(ZoduzeIdeaWriteCheckpoint::stagedAndValidated); };
        write.committed = [this] { m_writeCheckpoint(ZoduzeIdeaWriteCheckpoint::committed); };
    }
    write.replace = [&](const QString& staging, const QString& destination) {
        replaceAtomically(staging, destination, hashing);
    };
    write.observe = m_stagingObserver;
    write.run<IdeaError>();
    return written;
}

void ZoduzeIdeaPackageStore::replaceAtomically(const QString& staging, const QString& destination,
                                               const PackageFolder::Hashing& hashing) const
{
    // With no package in place there is nothing to restore, so a first write ends with the move,
    // without the exchanged step or the second read.
    if (!PackageFolder::exists(destination)) {
        replaceFolder(staging, destination);
        return;
    }
    // For "X.zoduzeidea" this is ".X.zoduzeidea.backup". The leading dot makes listNow pass over
    // it. One left from an earlier write is removed first to free the name for the rename below.
    const QString backup = joined(m_rootPath,
                                  QLatin1Char('.') + QFileInfo(destination).fileName() + QStringLiteral(".backup"));
    if (PackageFolder::exists(backup)) removeItem(backup);

    // One replacement puts the new package in place, so the destination never lacks a whole package; the
    // previous one then moves on to the backup name, which is free by now. Should that rename fail, it
    // waits at the staging name instead, which the staged write removes on its way out.
    QString previous;
    if (replaceFolder(staging, destination)) {
        previous = std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(backup).constData()) == 0
            ? backup
            : staging;
    }
    if (m_stagingObserver) m_stagingObserver(StagingStep::exchanged);

    try {
        readPackageRoot(destination, hashing);
    } catch (...) {
        // previous is empty when the replacement handed back no old package; the failure is then
        // only passed on.
        if (!previous.isEmpty() && PackageFolder::exists(previous)) {
            // Replaced back rather than removed and moved, so there is no moment without a package; a
            // failure here is what the caller hears of.
            replaceFolder(previous, destination);
            // After the replacement this name holds the new package that failed its read, so that
            // is what gets removed.
            removeTree(previous);
        }
        throw;
    }
    if (!previous.isEmpty()) removeTree(previous);
}

// Works from the outside in: the manifest is decoded first, the files are verified using what it
// says, and only then is the idea decoded from the verified files. The first failure throws, so a
// returned record has passed every step. It serves staging folders, stored packages and outside
// ones alike.
IdeaRecordV1 ZoduzeIdeaPackageStore::readPackageRoot(const QString& path, const PackageFolder::Hashing& hashing) const
{
    const QString root = absoluteIdeaPath(path);
    if (!PackageFolder::isDirectory(root))
        throw IdeaError::invalidPackage(QStringLiteral("The Idea package is missing."));

    requireInside(root, PackageFolder::manifestFileName);
    const auto manifest = PackageFolder::decodeJSON<ZoduzeIdeaManifestV1, IdeaError>(
        root, PackageFolder::manifestFileName, PackageFolder::maximumManifestBytes);
    const PackageFolder::VerifiedFiles verified = PackageFolder::verifyPackageFiles<IdeaError>(
        root,
        {manifest.format, manifest.formatVersion, manifest.ideaSchemaVersion, manifest.ideaPath,
         manifest.checksumsPath},
        {formatIdentifier, QStringLiteral("Unexpected Idea format identifier.")}, hashing);
    requireInside(root, manifest.checksumsPath);

    const auto idea = PackageFolder::decodeVerified<IdeaRecordV1, IdeaError>(root, manifest.ideaPath, verified);
    IdeaLogic::validate(idea);

    const QList<IdeaSourceAsset> sourceAssets = idea.sourceAssets.value_or(QList<IdeaSourceAsset>{});
    // Lists are compared with their order, so assets A, B against a manifest with B, A are
    // refused. A source list that is left out equals an empty one, as both sides fall back to an
    // empty list.
    if (idea.id != manifest.ideaID || idea.schemaVersion != 1
        || ProjectModelRules::ids(idea.audioAssets) != manifest.audioAssetIDs
        || ProjectModelRules::ids(sourceAssets) != manifest.sourceAssetIDs.value_or(QList<QUuid>{}))
        throw IdeaError::manifestContentMismatch();

    verifyAssets(root, idea.audioAssets, verified, hashing, &IdeaError::audioChecksumMismatch);
    verifyAssets(root, sourceAssets, verified, hashing, &IdeaError::sourceFileChecksumMismatch);
    return idea;
}

IdeaRecordV1 ZoduzeIdeaPackageStore::readStoredPackage(const QString& path) const
{
    // A write that was stopped between the two renames of a replacement left the previous package
    // parked beside its place; it is the idea as last saved.
    recoverParkedFolder(absoluteIdeaPath(path));
    return readNamingPackage(path);
}

IdeaRecordV1 ZoduzeIdeaPackageStore::readNamingPackage(const QString& path) const
{
    // The writer reads which idea's package does not read, and why.
    try {
        return readPackageRoot(path, {});
    } catch (const StudioError& error) {
        // Every StudioError becomes invalidPackage here, so callers can no longer tell the kinds
        // apart; the cause lives on only as the second sentence of the message. Other exceptions
        // pass through unchanged.
        throw IdeaError::invalidPackage(
            QStringLiteral("The idea package at %1 could not be read. %2").arg(path, error.message()));
    }
}

ZoduzeIdeaListing ZoduzeIdeaPackageStore::listNow() const
{
    // Done before the scan, so that a package put back now is found by the loop below.
    recoverParkedFolders(m_rootPath);
    std::error_code error;
    QStringList names;
    // The error code ends the loop as well and is looked at after it, so a scan that breaks off
    // throws instead of passing a partial list off as complete.
    for (std::filesystem::directory_iterator entry(filesystemPath(m_rootPath), error), end; !error && entry != end;
         entry.increment(error)) {
        // This relies on the native path being a byte string, as on POSIX systems; decodeName
        // reverses the encodeName in filesystemPath.
        const QString name = QFile::decodeName(QByteArray::fromStdString(entry->path().filename().native()));
        if (name.startsWith(QLatin1Char('.'))) continue;
        // Lower-casing lets "X.ZODUZEIDEA" through too; other files in the folder are ignored.
        if (QFileInfo(name).suffix().toLower() == fileExtension) names.append(name);
    }
    if (error) throw FileError(Op::list, m_rootPath, error.value());
    // The folder's own order is arbitrary; name order keeps ideas of equal age where they were.
    std::sort(names.begin(), names.end());

    ZoduzeIdeaListing listing;
    for (const QString& name : names) {
        const QString path = joined(m_rootPath, name);
        try {
            // Read without the wrapper that names the package, since a damaged entry carries its
            // path beside the message.
            listing.ideas.append(readPackageRoot(path, {}));
        } catch (const StudioError& failure) {
            listing.damagedPackages.append({path, failure.message()});
        }
    }
    // The sort must be stable to keep the name order from above for ideas with the same
    // modifiedAt.
    std::stable_sort(listing.ideas.begin(), listing.ideas.end(),
                     [](const IdeaRecordV1& a, const IdeaRecordV1& b) { return a.modifiedAt > b.modifiedAt; });
    return listing;
}

// Ends in one of three ways: the idea is stored under its own id if that is free, nothing is
// written if the stored idea is equal, and otherwise it is stored as a copy under new ids. The
// incoming package is verified before the store's own is looked at.
ZoduzeIdeaImportResult ZoduzeIdeaPackageStore::importNow(const QString& importedPackagePath,
                                                         const QDateTime& importedAt)
{
    const QString source = absoluteIdeaPath(importedPackagePath);
    const IdeaRecordV1 incoming = readStoredPackage(source);

    const auto filesOf = [&source](const auto& assets, const QList<QUuid>& ids) {
        QHash<QUuid, QString> files;
        for (qsizetype index = 0; index < assets.size(); ++index)
            files.insert(ids[index], joined(source, assets[index].relativePath));
        return files;
    };
    const QList<IdeaSourceAsset> incomingSources = incoming.sourceAssets.value_or(QList<IdeaSourceAsset>{});

    // A package parked by an interrupted write must count as present, or the import would take its
    // id.
    recoverParkedFolder(packagePath(incoming.id));
    if (!PackageFolder::exists(packagePath(incoming.id))) {
        const IdeaRecordV1 written = writeNow(
            incoming, filesOf(incoming.audioAssets, ProjectModelRules::ids(incoming.audioAssets)),
            filesOf(incomingSources, ProjectModelRules::ids(incomingSources)));
        return ZoduzeIdeaImportResult::imported(written);
    }

    // If the stored package cannot be read this throws and the import stops, leaving that package
    // where it is.
    IdeaRecordV1 local = readNamingPackage(packagePath(incoming.id));
    // The whole record is compared, so even a different modifiedAt alone leads to a distinct copy.
    if (local == incoming) return ZoduzeIdeaImportResult::alreadyPresent(std::move(local));

    const IdeaRecordV1 copy = distinctCopy(incoming, importedAt);
    // Files are found by the incoming paths but keyed by the copy's ids, because stageAsset looks
    // sources up by the id of the asset it writes. If incoming asset A became A2, the entry is A2
    // with A's file in the source package.
    const IdeaRecordV1 written = writeNow(
        copy, filesOf(incoming.audioAssets, ProjectModelRules::ids(copy.audioAssets)),
        filesOf(incomingSources, ProjectModelRules::ids(copy.sourceAssets.value_or(QList<IdeaSourceAsset>{}))));
    return ZoduzeIdeaImportResult::importedAsDistinctCopy(written, incoming.id);
}

}  // namespace zoduze

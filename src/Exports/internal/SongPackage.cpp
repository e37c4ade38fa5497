#include "Exports/internal/SongPackage.h"

#include "Domain/Coding/Text.h"
#include "Domain/Song/ChordPro.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Domain/Song/SongTitle.h"
#include "Exports/internal/ExportPackFolder.h"
#include "Foundation/Files.h"
#include "Foundation/FolderReplacement.h"
#include "Foundation/RelativePath.h"
#include "Foundation/Sha256.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace zoduze {

const QString ZoduzeSongPackageManifest::formatIdentifier = QStringLiteral("com.zoduze.studio.song-package");

namespace {

using ExportPackFolder::existsAt;
using ExportPackFolder::joined;
using RelativePath::isSafe;
using ExportPackFolder::makeFolder;
using StudioExportService::ExportError;

const QString manifestPath = QStringLiteral("manifest.json");
const QString songPath = QStringLiteral("song.json");
const QString chordProPath = QStringLiteral("song.cho");
const QString versionsPath = QStringLiteral("metadata/versions.json");
const QString takesPath = QStringLiteral("metadata/takes.json");
const QString contributorsPath = QStringLiteral("metadata/contributors.json");
const QString splitProposalsPath = QStringLiteral("metadata/split-proposals.json");
const QString feedbackPath = QStringLiteral("metadata/feedback.json");
const QString checksumsFile = QStringLiteral("checksums.json");
const QString originalsFolder = QStringLiteral("originals");

// No record this system writes comes near these sizes; a larger file is not one of its packages.
constexpr qint64 maximumManifestBytes = 4 * 1024 * 1024;    // identifiers and a title
constexpr qint64 maximumChecksumsBytes = 16 * 1024 * 1024;  // one path and digest per file
constexpr qint64 maximumRecordBytes = 64 * 1024 * 1024;     // the song, or one list of records

bool isSinglePathPiece(const QString& name)
{
    return !name.contains(u'/') && isSafe(name);
}

QString originalName(const SongTake& take)
{
    return Text::uuidText(take.id) + u'-' + take.fileName;
}

// A take's stored paths must keep its original inside the audio root and its copy inside "originals".
// Only the copy's whole name has to be one path piece: a file name the audio store left empty, or one
// that is "..", still names a file of its own once the take id leads it. An empty relative path marks a
// take that has no original.
bool takePathsAreSafe(const SongTake& take)
{
    return isSinglePathPiece(originalName(take))
        && (take.relativeLocalPath.isEmpty() || isSafe(take.relativeLocalPath));
}

// The record `relativePath` holds; one that does not read names the file and what is wrong in it.
template <typename T>
T decoded(const QByteArray& bytes, const QString& relativePath)
{
    try {
        return Json::decode<T>(bytes, StudioExportService::dateCoding());
    } catch (const Json::DecodingError& error) {
        throw Json::DecodingError(QStringLiteral("in %1, %2").arg(relativePath, error.detail()));
    }
}

// The bytes of a file in the package, read only when it is a plain file there: a link (to a file
// elsewhere, to a device), a pipe, or a file larger than any this system writes makes the package a
// damaged one.
QByteArray readPackageFile(const QString& root, const QString& relativePath, qint64 maxBytes)
{
    try {
        return readRegularFile(joined(root, relativePath), maxBytes);
    } catch (const FileError& error) {
        if (error.kind() == FileError::Kind::notRegularFile || error.kind() == FileError::Kind::tooLarge)
            throw ExportError::invalidPackage();
        throw;
    }
}

// The verified files of a package: relative path to the digest the checksum record gives and the
// file's bytes were found to have.
using VerifiedFiles = QMap<QString, QString>;

// Bytes read earlier must be the very bytes that verification covered.
void requireVerified(const QString& relativePath, const QByteArray& bytes, const VerifiedFiles& verified)
{
    const auto expected = verified.constFind(relativePath);
    if (expected == verified.cend()) throw ExportError::invalidPackage();
    if (sha256Hex(bytes) != *expected) throw ExportError::checksumMismatch(relativePath);
}

// A content file of the package, read only when verification covered it. Anything else there is a link, a
// special file or a file below a linked folder: what it holds is not part of the package.
QByteArray readVerified(const QString& root, const QString& relativePath, const VerifiedFiles& verified)
{
    if (!verified.contains(relativePath) && existsAt(joined(root, relativePath))) throw ExportError::invalidPackage();
    const QByteArray bytes = readPackageFile(root, relativePath, maximumRecordBytes);
    // Compared again, so that a file changed since it was hashed is not taken either.
    requireVerified(relativePath, bytes, verified);
    return bytes;
}

template <typename T>
void writeJsonFile(const QString& path, const T& value)
{
    zoduze::writeAtomically(
        path, Json::encode(value, StudioExportService::dateCoding(), StudioExportService::writeOptions()));
}

QList<QUuid> idsOf(const auto& records)
{
    QList<QUuid> ids;
    for (const auto& record : records) ids.append(record.id);
    return ids;
}

// The original of a take, resolved below the audio root. Throws when the take's audio is missing;
// gives nothing for a take that is known to have no original.
std::optional<QString> originalSource(const SongTake& take, const QString& audioRoot)
{
    if (take.relativeLocalPath.isEmpty()) return std::nullopt;
    const QString source = QFileInfo(joined(audioRoot, take.relativeLocalPath)).canonicalFilePath();
    if (source.isEmpty() || QFileInfo(audioRoot).canonicalFilePath().isEmpty() || !QFileInfo(source).isFile())
        throw ExportError::missingOriginalTake(take.fileName);
    // A link below the root may lead out of it.
    if (!RelativePath::resolvesInside(audioRoot, take.relativeLocalPath)) throw ExportError::invalidPackage();
    return source;
}

}  // namespace

ZoduzeSongPackageManifest ZoduzeSongPackageManifest::make(const SongRecord& song, const QList<SongVersion>& versions,
                                                          const QList<SongTake>& takes, bool includesReviewFeedback,
                                                          const QDateTime& exportedAt)
{
    return {formatIdentifier,
            1,
            exportedAt,
            song.id,
            song.title,
            song.revision,
            idsOf(versions),
            idsOf(takes),
            includesReviewFeedback,
            checksumsFile};
}

ZoduzeSongPackageChecksums ZoduzeSongPackageChecksums::make(QMap<QString, QString> files)
{
    return {QStringLiteral("sha256"), std::move(files)};
}

Json::Value toJson(const ZoduzeSongPackageManifest& m, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("format", m.format)
        .field("formatVersion", m.formatVersion)
        .field("exportedAt", m.exportedAt)
        .field("songID", m.songID)
        .field("title", m.title)
        .field("sourceRevision", m.sourceRevision)
        .field("includedVersionIDs", m.includedVersionIDs)
        .field("includedTakeIDs", m.includedTakeIDs)
        .field("includesReviewFeedback", m.includesReviewFeedback)
        .field("checksumsPath", m.checksumsPath)
        .done();
}

void fromJson(const Json::Value& json, ZoduzeSongPackageManifest& m, const Json::DateCoding& dates)
{
    const ObjectReader r(json, dates);
    m.format = r.required<QString>("format");
    m.formatVersion = r.required<long long>("formatVersion");
    m.exportedAt = r.required<QDateTime>("exportedAt");
    m.songID = r.required<QUuid>("songID");
    m.title = r.required<QString>("title");
    m.sourceRevision = r.required<long long>("sourceRevision");
    m.includedVersionIDs = r.required<QList<QUuid>>("includedVersionIDs");
    m.includedTakeIDs = r.required<QList<QUuid>>("includedTakeIDs");
    m.includesReviewFeedback = r.required<bool>("includesReviewFeedback");
    m.checksumsPath = r.optional<QString>("checksumsPath");
}

Json::Value toJson(const ZoduzeSongPackageChecksums& c, const Json::DateCoding& dates)
{
    Json::Object files;
    for (auto it = c.files.begin(); it != c.files.end(); ++it) files.set(it.key(), Json::Value(it.value()));
    return ObjectWriter(dates).field("algorithm", c.algorithm).raw("files", Json::Value(std::move(files))).done();
}

void fromJson(const Json::Value& json, ZoduzeSongPackageChecksums& c, const Json::DateCoding& dates)
{
    const ObjectReader r(json, dates);
    c.algorithm = r.required<QString>("algorithm");
    const Json::Value* files = r.find("files");
    if (!files || files->isNull()) throw Json::DecodingError(QStringLiteral("missing key \"files\""));
    if (!files->isObject()) throw Json::DecodingError(QStringLiteral("\"files\": expected an object"));
    c.files.clear();
    for (const auto& [key, value] : files->asObject()) {
        if (!value.isString()) throw Json::DecodingError(QStringLiteral("\"files\": expected a string"));
        c.files.insert(key, value.asString());
    }
}

namespace SongPackage {

QStringList regularFilePaths(const QString& root)
{
    const QStringList paths = regularFiles(root);
    for (const QString& path : paths) {
        if (!isSafe(path)) throw ExportError::invalidPackage();
    }
    return paths;
}

void write(const StudioHandoff& handoff, const QString& audioRootPath, const QString& destinationPath,
           bool includeOriginalTakes, bool includePrivateFeedback)
{
    using StudioExportService::readZoduzeSongPackage;

    const ZoduzeSongPackageManifest manifest = ZoduzeSongPackageManifest::make(
        handoff.song, handoff.versions, handoff.takes, includePrivateFeedback, QDateTime::currentDateTimeUtc());
    const ExportPackFolder::StagingFolder stagingFolder(ExportPackFolder::stagingPathFor(destinationPath));
    const QString& staging = stagingFolder.path();

    makeFolder(joined(staging, QStringLiteral("metadata")));
    writeJsonFile(joined(staging, manifestPath), manifest);
    writeJsonFile(joined(staging, songPath), handoff.song);
    writeAtomically(joined(staging, chordProPath),
                    ChordPro::serialize(handoff.song.document, SongTitle::shown(handoff.song.title)).toUtf8());
    writeJsonFile(joined(staging, versionsPath), handoff.versions);
    writeJsonFile(joined(staging, takesPath), handoff.takes);
    writeJsonFile(joined(staging, contributorsPath), handoff.contributors);
    writeJsonFile(joined(staging, splitProposalsPath), handoff.splitProposals);
    if (includePrivateFeedback) writeJsonFile(joined(staging, feedbackPath), handoff.feedback);

    if (includeOriginalTakes) {
        for (const SongTake& take : handoff.takes) {
            if (!takePathsAreSafe(take)) throw ExportError::invalidPackage();
            const std::optional<QString> source = originalSource(take, audioRootPath);
            if (!source) continue;
            const QString folder = joined(staging, originalsFolder);
            makeFolder(folder);
            const QString copy = joined(folder, originalName(take));
            ExportPackFolder::copyFile(*source, copy);
        }
    }

    QMap<QString, QString> digests;
    for (const QString& path : regularFilePaths(staging)) digests.insert(path, sha256File(joined(staging, path)));
    writeJsonFile(joined(staging, checksumsFile), ZoduzeSongPackageChecksums::make(std::move(digests)));

    readZoduzeSongPackage(staging);
    ExportPackFolder::install(staging, destinationPath,
                              [](const QString& installed) { readZoduzeSongPackage(installed); });
}

}  // namespace SongPackage

namespace StudioExportService {

StudioHandoff readZoduzeSongPackage(const QString& packagePath)
{
    // A replacement stopped between its two renames left the package parked beside its place.
    recoverParkedFolder(packagePath);
    if (!QFileInfo(packagePath).isDir()) throw ExportError::invalidPackage();
    const QByteArray manifestBytes = readPackageFile(packagePath, manifestPath, maximumManifestBytes);
    const auto manifest = decoded<ZoduzeSongPackageManifest>(manifestBytes, manifestPath);
    if (manifest.format != ZoduzeSongPackageManifest::formatIdentifier || manifest.formatVersion != 1)
        throw ExportError::unsupportedPackageVersion();

    // This system always writes a checksum record, and it must lie inside the package: without it nothing
    // in the package could be trusted.
    if (!manifest.checksumsPath || !RelativePath::resolvesInside(packagePath, *manifest.checksumsPath))
        throw ExportError::invalidPackage();
    const QString& checksumsPath = *manifest.checksumsPath;
    const auto checksums = decoded<ZoduzeSongPackageChecksums>(
        readPackageFile(packagePath, checksumsPath, maximumChecksumsBytes), checksumsPath);
    if (checksums.algorithm != u"sha256") throw ExportError::invalidPackage();
    QStringList listed = SongPackage::regularFilePaths(packagePath);
    listed.removeAll(checksumsPath);
    const QStringList keys = checksums.files.keys();
    if (QSet<QString>(listed.begin(), listed.end()) != QSet<QString>(keys.begin(), keys.end()))
        throw ExportError::invalidPackage();
    for (const QString& path : listed) {
        const auto expected = checksums.files.constFind(path);
        if (expected == checksums.files.cend() || *expected != sha256File(joined(packagePath, path)))
            throw ExportError::checksumMismatch(path);
    }
    const VerifiedFiles& verified = checksums.files;
    requireVerified(manifestPath, manifestBytes, verified);

    StudioHandoff handoff;
    handoff.song = decoded<SongRecord>(readVerified(packagePath, songPath, verified), songPath);
    if (manifest.songID != handoff.song.id) throw ExportError::invalidPackage();
    // The catalogue takes no longer title than a title edit would leave, and no character longer than one typed.
    handoff.song.title = SongTitle::fitted(handoff.song.title);
    handoff.song.document = SongDocumentLogic::withBoundedCharacters(std::move(handoff.song.document));

    const auto readList = [&]<typename T>(const QString& path, QList<T>& out) {
        if (!verified.contains(path) && !existsAt(joined(packagePath, path))) return false;
        out = decoded<QList<T>>(readVerified(packagePath, path, verified), path);
        return true;
    };
    readList(versionsPath, handoff.versions);
    readList(takesPath, handoff.takes);
    readList(contributorsPath, handoff.contributors);
    readList(splitProposalsPath, handoff.splitProposals);
    const bool hasFeedback = readList(feedbackPath, handoff.feedback);

    if (manifest.includedVersionIDs != idsOf(handoff.versions) || manifest.includedTakeIDs != idsOf(handoff.takes)
        || manifest.includesReviewFeedback != hasFeedback)
        throw ExportError::invalidPackage();
    // Whoever restores the originals joins these names to folders: none may lead elsewhere.
    for (const SongTake& take : handoff.takes) {
        if (!takePathsAreSafe(take)) throw ExportError::invalidPackage();
    }
    return handoff;
}

}  // namespace StudioExportService
}  // namespace zoduze

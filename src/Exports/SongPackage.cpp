/*
 * Writes a song with its versions, takes, contributors, split proposals and optional feedback as a
 * folder of JSON files, a ChordPro sheet and copied audio, and reads such a folder back into a
 * StudioHandoff. Writing fills a staging folder, digests what is in it, runs the reader over the
 * result and then moves it to the destination. The manifest ties the parts together: the reader
 * compares its IDs and feedback flag with the files it finds. The order of the writing steps
 * matters, because the checksum list has to describe the finished contents. Reading rejects a
 * package by throwing, so a returned handoff has passed all the checks.
 */
#include "Exports/SongPackage.h"

#include "Domain/ChordPro.h"
#include "Domain/FileDigest.h"
#include "Domain/Text.h"
#include "Exports/ExportPackFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace zoduze {

// Written into each manifest and compared on reading, so changing this text makes existing
// packages unreadable.
const QString ZoduzeSongPackageManifest::formatIdentifier = QStringLiteral("com.zoduze.studio.song-package");

namespace {

using ExportPackFolder::existsAt;
using ExportPackFolder::isSafeRelativePath;
using ExportPackFolder::joined;
using ExportPackFolder::makeFolder;
using ExportPackFolder::readWhole;
using ExportPackFolder::removeItem;

// These names are relative to the package root and shared by the writer and the reader. The names
// of the digested files are also the keys in the checksum list, so both sides have to spell them
// alike.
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

bool isSinglePathPiece(const QString& name)
{
    return !name.contains(u'/') && isSafeRelativePath(name);
}

// The ID in front keeps takes with equal file names apart: two takes called "a.wav" become "<first
// id>-a.wav" and "<second id>-a.wav".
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
        && (take.relativeLocalPath.isEmpty() || isSafeRelativePath(take.relativeLocalPath));
}

// Uses the same date coding as writeJsonFile; if the two differed, the dates in a package could
// not be relied on to read back as written.
template <typename T>
T decodeFile(const QString& path)
{
    return Json::decode<T>(readWhole(path), StudioExportService::dateCoding());
}

template <typename T>
void writeJsonFile(const QString& path, const T& value)
{
    StudioExportService::writeAtomically(
        path, Json::encode(value, StudioExportService::dateCoding(), StudioExportService::writeOptions()));
}

// Turns the false result of QDir::rename into an exception, which replacePackage relies on to
// start its rollback.
void rename(const QString& from, const QString& to)
{
    if (!QDir().rename(from, to)) throw FileAccessError(QStringLiteral("move"), from, QStringLiteral("rename to “%1” failed").arg(to));
}

// Keeps order and duplicates. The reader compares whole lists, so a manifest naming A, B does not
// match a file holding B, A.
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
    // canonicalFilePath resolves links and gives an empty string for a path that does not exist,
    // which is how a missing recording is noticed below.
    const QString source = QFileInfo(joined(audioRoot, take.relativeLocalPath)).canonicalFilePath();
    // The root is resolved as well, or a root reached through a link would not be a prefix of the
    // resolved source. The slash added in the comparison keeps "/a/audio" from matching
    // "/a/audio2/x.wav".
    const QString root = QFileInfo(audioRoot).canonicalFilePath();
    if (source.isEmpty() || root.isEmpty() || !QFileInfo(source).isFile())
        throw StudioExportService::ExportError::missingOriginalTake(take.fileName);
    // A link below the root may still lead out of it.
    if (!source.startsWith(root + u'/')) throw StudioExportService::ExportError::invalidPackage();
    return source;
}

// Puts the staged package at the destination; an existing package waits under a backup name until
// the new one has been read back.
void replacePackage(const QString& staging, const QString& destination)
{
    // With nothing to displace, one move is enough: the writer has already read the staged package
    // back.
    if (!existsAt(destination)) {
        rename(staging, destination);
        return;
    }
    const QFileInfo info(destination);
    // The backup is a dot-named sibling: "/x/Song" waits as "/x/.Song.backup". A leftover backup
    // is removed first so that the name is free.
    const QString backup = joined(info.absolutePath(), u'.' + info.fileName() + QStringLiteral(".backup"));
    if (existsAt(backup) && !removeItem(backup))
        throw FileAccessError(QStringLiteral("remove"), backup, QStringLiteral("removal failed"));
    rename(destination, backup);
    try {
        rename(staging, destination);
    } catch (...) {
        // Calls QDir directly rather than the throwing helper, so the error that reaches the
        // caller is the one from the failed move.
        QDir().rename(backup, destination);
        throw;
    }
    try {
        StudioExportService::readZoduzeSongPackage(destination);
    } catch (...) {
        // The new package is removed only while the old one is there to take its place.
        if (existsAt(backup)) {
            removeItem(destination);
            rename(backup, destination);
        }
        throw;
    }
    // The result is ignored: the new package is already in place, and a backup that stays behind
    // is cleared by the next replacement.
    removeItem(backup);
}

}  // namespace

ZoduzeSongPackageManifest ZoduzeSongPackageManifest::make(const SongRecord& song, const QList<SongVersion>& versions,
                                                          const QList<SongTake>& takes, bool includesReviewFeedback,
                                                          const QDateTime& exportedAt)
{
    // The take IDs cover every take in the handoff, whether or not its audio is copied. The format
    // version has to stay in step with the one the reader accepts.
    return {formatIdentifier, 1,         exportedAt, song.id, song.title, song.revision, idsOf(versions), idsOf(takes),
            includesReviewFeedback,   checksumsFile};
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
    // The one key read as optional; readZoduzeSongPackage compares digests only when it holds a
    // path.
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
    // An absent key and an explicit null end in the same error, while a value of another type gets
    // its own.
    const Json::Value* files = r.find("files");
    if (!files || files->isNull()) throw Json::DecodingError(QStringLiteral("missing key \"files\""));
    if (!files->isObject()) throw Json::DecodingError(QStringLiteral("\"files\": expected an object"));
    // Entries already in the target would otherwise mix with the decoded ones and upset the
    // comparison of file sets.
    c.files.clear();
    for (const auto& [key, value] : files->asObject()) {
        if (!value.isString()) throw Json::DecodingError(QStringLiteral("\"files\": expected a string"));
        c.files.insert(key, value.asString());
    }
}

namespace StudioExportService {

// Used for both writing and checking the digests, so the two sides list a package by the same
// rules. One path that fails isSafeRelativePath rejects the whole package.
QStringList regularFilePaths(const QString& root)
{
    const QStringList paths = FileDigest::regularFilePaths(root);
    for (const QString& path : paths) {
        if (!isSafeRelativePath(path)) throw ExportError::invalidPackage();
    }
    return paths;
}

void writeZoduzeSongPackage(const StudioHandoff& handoff, const QString& audioRoot, const QString& destination,
                            bool includeOriginalTakes, bool includePrivateFeedback)
{
    const ZoduzeSongPackageManifest manifest = ZoduzeSongPackageManifest::make(
        handoff.song, handoff.versions, handoff.takes, includePrivateFeedback, QDateTime::currentDateTimeUtc());
    // Everything up to replacePackage works in this folder, so a failure before that call leaves
    // the destination as it was.
    const ExportPackFolder::StagingFolder stagingFolder(ExportPackFolder::stagingPathFor(destination));
    const QString& staging = stagingFolder.path();

    makeFolder(joined(staging, QStringLiteral("metadata")));
    writeJsonFile(joined(staging, manifestPath), manifest);
    writeJsonFile(joined(staging, songPath), handoff.song);
    writeAtomically(joined(staging, chordProPath), ChordPro::serialize(handoff.song.document, handoff.song.title).toUtf8());
    writeJsonFile(joined(staging, versionsPath), handoff.versions);
    writeJsonFile(joined(staging, takesPath), handoff.takes);
    writeJsonFile(joined(staging, contributorsPath), handoff.contributors);
    writeJsonFile(joined(staging, splitProposalsPath), handoff.splitProposals);
    // The file is written even for an empty feedback list, because the reader takes its presence
    // as the answer to the manifest's includesReviewFeedback.
    if (includePrivateFeedback) writeJsonFile(joined(staging, feedbackPath), handoff.feedback);

    if (includeOriginalTakes) {
        for (const SongTake& take : handoff.takes) {
            // Checked before the paths are joined to any folder. When originals are left out, the
            // read-back below still applies this check to every take.
            if (!takePathsAreSafe(take)) throw ExportError::invalidPackage();
            const std::optional<QString> source = originalSource(take, audioRoot);
            if (!source) continue;
            // Made only once a take with an original turns up, so a package without audio has no
            // such folder.
            const QString folder = joined(staging, originalsFolder);
            makeFolder(folder);
            const QString copy = joined(folder, originalName(take));
            // QFile::copy does not overwrite, so two takes with the same ID and file name stop the
            // export here.
            if (!QFile::copy(*source, copy))
                throw FileAccessError(QStringLiteral("copy"), *source, QStringLiteral("copy to “%1” failed").arg(copy));
        }
    }

    // Has to come after all other files and before the checksum file exists: that file cannot hold
    // its own digest, and a file added later would be missing from the list and fail the
    // read-back.
    QMap<QString, QString> digests;
    for (const QString& path : regularFilePaths(staging)) digests.insert(path, FileDigest::sha256(joined(staging, path)));
    writeJsonFile(joined(staging, checksumsFile), ZoduzeSongPackageChecksums::make(std::move(digests)));

    // Run for its exceptions alone; the returned handoff is dropped. A package that fails here
    // never reaches the destination.
    readZoduzeSongPackage(staging);
    replacePackage(staging, destination);
}

StudioHandoff readZoduzeSongPackage(const QString& packagePath)
{
    if (!QFileInfo(packagePath).isDir()) throw ExportError::invalidPackage();
    const auto manifest = decodeFile<ZoduzeSongPackageManifest>(joined(packagePath, manifestPath));
    // Checked before the rest is decoded, so a package of another format or version is reported as
    // unsupported and not as damaged.
    if (manifest.format != ZoduzeSongPackageManifest::formatIdentifier || manifest.formatVersion != 1)
        throw ExportError::unsupportedPackageVersion();

    if (manifest.checksumsPath) {
        const QString& checksumsPath = *manifest.checksumsPath;
        // The checksum file must lie inside the package.
        if (!isSafeRelativePath(checksumsPath)) throw ExportError::invalidPackage();
        const auto checksums = decodeFile<ZoduzeSongPackageChecksums>(joined(packagePath, checksumsPath));
        if (checksums.algorithm != u"sha256") throw ExportError::invalidPackage();
        QStringList listed = regularFilePaths(packagePath);
        // The writer leaves the checksum file out of its own list, so it has to leave this one
        // too. With manifest.json, song.json and checksums.json on disk, the keys must be exactly
        // the first two.
        listed.removeAll(checksumsPath);
        const QStringList keys = checksums.files.keys();
        // Compared as sets because order carries no meaning here. An extra file and a missing one
        // are both refused before any digest is computed.
        if (QSet<QString>(listed.begin(), listed.end()) != QSet<QString>(keys.begin(), keys.end()))
            throw ExportError::invalidPackage();
        for (const QString& path : listed) {
            const auto expected = checksums.files.constFind(path);
            if (expected == checksums.files.cend() || *expected != FileDigest::sha256(joined(packagePath, path)))
                throw ExportError::checksumMismatch(path);
        }
    }

    StudioHandoff handoff;
    handoff.song = decodeFile<SongRecord>(joined(packagePath, songPath));
    if (manifest.songID != handoff.song.id) throw ExportError::invalidPackage();

    // Gives false and leaves the list empty when the file is absent; a file that exists but does
    // not decode still throws.
    const auto readList = [&packagePath]<typename T>(const QString& path, QList<T>& out) {
        const QString file = joined(packagePath, path);
        if (!existsAt(file)) return false;
        out = decodeFile<QList<T>>(file);
        return true;
    };
    readList(versionsPath, handoff.versions);
    readList(takesPath, handoff.takes);
    readList(contributorsPath, handoff.contributors);
    readList(splitProposalsPath, handoff.splitProposals);
    // Only this result is kept. Absent version or take files show up as empty lists, which pass
    // below only if the manifest names no IDs for them.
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

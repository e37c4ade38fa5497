#pragma once

#include "Domain/Coding/JsonCoding.h"
#include "Foundation/FileDigestRecord.h"
#include "Foundation/FileError.h"
#include "Foundation/Files.h"
#include "Foundation/RelativePath.h"
#include "ProjectFiles/internal/PackageChecksums.h"

#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <concepts>
#include <optional>

// What every package store shares: remembered digests, the checksum record, safe file names, JSON files, and the checks a reader runs before it looks at
// any content. Paths are absolute local paths; relative paths inside a package use "/".
namespace zoduze::PackageFolder {

// The calling store's error. The checks below are templates over it and raise its factories of these
// names, so that a person reads the sentence of the store they used.
template <typename Error>
concept PackageCheckError = requires(const QString& text, long long number)
{
    {
        Error::invalidPackage(text)
        } -> std::same_as<Error>;
    {
        Error::unsupportedFormatVersion(number)
        } -> std::same_as<Error>;
    {
        Error::unsupportedSchemaVersion(number)
        } -> std::same_as<Error>;
    {
        Error::unsafePath(text)
        } -> std::same_as<Error>;
    {
        Error::fileInventoryMismatch()
        } -> std::same_as<Error>;
    {
        Error::checksumMismatch(text)
        } -> std::same_as<Error>;
};

inline const QString checksumsFileName = QStringLiteral("checksums.json");
inline const QString manifestFileName = QStringLiteral("manifest.json");

using zoduze::FileIdentity;
using zoduze::FileStatus;

// The digests a store has itself computed from a file's bytes, by identity, so that a file that is
// only linked from one package into the next is not read again.
class VerifiedDigests {
public:
    std::optional<QString> digest(const FileIdentity& identity) const;
    void remember(const FileIdentity& identity, const QString& digest);

private:
    struct Entry {
        FileIdentity identity;
        QString digest;
    };
    QHash<QPair<quint64, quint64>, Entry> m_entries;
};

class DigestRecord;

// How an operation hashes: always from the bytes on disk, remembering the results for larger files
// (for every file when a `record` is given too) when `digests` is given, and, only with `reuse`, taking a
// remembered digest of the very same unchanged file. A digest that `record` vouches for (all of the file's stat data as recorded, and
// the file older than the record) is taken with or without `reuse`.
struct Hashing {
    VerifiedDigests* digests = nullptr;
    bool reuse = false;
    DigestRecord* record = nullptr;

    // Throws FileError.
    QString sha256(const QString& path) const;
};

// Relative path to digest for every inventoried file except the root's "checksums.json". With
// `checkPath` (a `validateRelativePath`), every path is checked with the relative-path rule first.
QMap<QString, QString> checksumInventory(const QString& root, void (*checkPath)(const QString&),
                                         const Hashing& hashing = {});

// Throws the store's unsafePath(path) when the path breaks the relative-path rule (RelativePath::isSafe).
template <PackageCheckError Error>
void validateRelativePath(const QString& path)
{
    if (!RelativePath::isSafe(path)) throw Error::unsafePath(path);
}

enum class SafeNameStyle { project, idea };
// A file's name as a package keeps it: the one file-name rule (FileName::safe), so that a file is named alike
// here, in the audio store and in a pack; the store's own name ("original", "original-audio") when nothing of
// it is left.
QString safeFileName(const QString& name, SafeNameStyle style);

// Size in bytes of the file (symbolic links followed). Throws FileError.
qint64 fileSize(const QString& path);

bool isDirectory(const QString& path);
bool exists(const QString& path);

// `root` + "/" + a relative path.
QString joined(const QString& root, const QString& relativePath);

// Creates the folder with its missing parents. Throws FileError.
void makeFolder(const QString& path);

// Writes one JSON file in one atomic step: dates as seconds since 1970, indented, keys ascending,
// "/" unescaped. Throws FileError, with the system's reason when the disk refused the bytes; the
// previous file is then left as it was.
void writeJsonFile(const QString& path, const Json::Value& value);

template <typename T>
void writeRecord(const QString& path, const T& record)
{
    writeJsonFile(path, toJson(record, Json::DateCoding{}));
}

// Writes one JSON file, coded as `writeJsonFile` codes it, into a staging folder that nobody reads
// before the staged write has flushed it as a whole (see StagedPackageWrite). The bytes are only handed
// to the system: flushing and renaming each file on its own would make a save wait for the disk several
// times per file. Every write is still checked, so a refused write fails here with the system's reason
// and leaves no file behind. Throws FileError.
void writeStagedJsonFile(const QString& path, const Json::Value& value);

template <typename T>
void writeStagedRecord(const QString& path, const T& record)
{
    writeStagedJsonFile(path, toJson(record, Json::DateCoding{}));
}

// The bytes that the JSON file writers above write for `value`.
QByteArray jsonFileBytes(const Json::Value& value);

// Writes `bytes` as a new staged file, as writeStagedJsonFile does. The identity the file has once written, when
// the system tells it. Throws FileError.
std::optional<FileIdentity> writeStagedBytes(const QString& path, const QByteArray& bytes);

// writeStagedJsonFile for bytes that jsonFileBytes made earlier. Gives the digest of the bytes, and in
// `stagedIdentity` the identity of the file staged, when the system tells it.
QString writeStagedFileBytes(const QString& path, const QByteArray& bytes, const QString& current,
                             VerifiedDigests& digests, std::optional<FileIdentity>* stagedIdentity = nullptr);

// Links at `path` the file at `current` while its stat data are still exactly `status`, which a write of this
// store took of it as it left it: nothing has written, linked or unlinked it since, so it holds the bytes that
// write gave it and is neither read nor hashed again. False leaves nothing at `path`.
bool linkKnownFile(const QString& path, const QString& current, const FileStatus& status);

// Whether the regular file at `path` holds exactly `bytes`, compared a chunk at a time.
bool fileHoldsBytes(const QString& path, QByteArrayView bytes);

// How much a reader takes in from one JSON file of a package: far more than the writer ever produces,
// so that whatever sits in a file's place and never ends (a link to a device) or is huge is refused
// before it is read.
inline constexpr qint64 maximumManifestBytes = 4 * 1024 * 1024;    // identifiers and a few names
inline constexpr qint64 maximumChecksumsBytes = 16 * 1024 * 1024;  // one path and digest per file
inline constexpr qint64 maximumRecordBytes = 64 * 1024 * 1024;     // a song, version, take, idea or list

// A file of the package that is not JSON, or not the record it should hold, as the store's invalidPackage
// naming the file and what is wrong in it: "In manifest.json, "lineage": [0]: expected a string."
template <PackageCheckError Error>
Error unreadableRecord(const QString& relativePath, const Json::DecodingError& error)
{
    const QString& detail = error.detail();
    return Error::invalidPackage(QStringLiteral("In %1, %2").arg(relativePath, detail)
                                 + (detail.endsWith(u'.') ? QString() : QStringLiteral(".")));
}

// The parsed file at `relativePath` below `root`, read only when it is a plain file: "Missing <name>."
// as the store's invalidPackage when nothing is there, unsafePath(relativePath) when a link, folder,
// device or pipe is there, and invalidPackage("<relativePath> is too large.") past `maxBytes`. Other
// read errors arrive as FileError; text that is not JSON as unreadableRecord.
template <PackageCheckError Error>
Json::Value loadJsonFile(const QString& root, const QString& relativePath, qint64 maxBytes)
{
    const QString path = joined(root, relativePath);
    if (!exists(path)) throw Error::invalidPackage(QStringLiteral("Missing %1.").arg(QFileInfo(path).fileName()));
    QByteArray bytes;
    try {
        bytes = readRegularFile(path, maxBytes);
    } catch (const FileError& error) {
        if (error.kind() == FileError::Kind::notRegularFile) throw Error::unsafePath(relativePath);
        if (error.kind() == FileError::Kind::tooLarge)
            throw Error::invalidPackage(QStringLiteral("%1 is too large.").arg(relativePath));
        throw;
    }
    try {
        return Json::parse(bytes);
    } catch (const Json::DecodingError& error) {
        throw unreadableRecord<Error>(relativePath, error);
    }
}

// The record of type T that the JSON read from `relativePath` holds, or unreadableRecord.
template <typename T, PackageCheckError Error>
T decodeRecord(const QString& relativePath, const Json::Value& json)
{
    try {
        return Json::decode<T>(json, Json::DateCoding{});
    } catch (const Json::DecodingError& error) {
        throw unreadableRecord<Error>(relativePath, error);
    }
}

template <typename T, PackageCheckError Error>
T decodeJSON(const QString& root, const QString& relativePath, qint64 maxBytes)
{
    return decodeRecord<T, Error>(relativePath, loadJsonFile<Error>(root, relativePath, maxBytes));
}

// What the common checks need from a manifest.
struct ManifestEnvelope {
    QString format;
    long long formatVersion = 0;
    long long schemaVersion = 0;
    QString contentPath;
    QString checksumsPath;
};

// What a store expects of its manifests.
struct PackageKind {
    QString formatIdentifier;
    QString foreignFormatSentence;
};

// Relative path of each file that a package's verification covered, to the digest its bytes had.
using VerifiedFiles = QMap<QString, QString>;

// The common verification after the manifest was loaded: format identifier, versions, the two paths,
// the checksum record's algorithm, the inventory against the record, every digest. Returns the
// verified files; a reader opens no content file outside them.
template <PackageCheckError Error>
VerifiedFiles verifyPackageFiles(const QString& root, const ManifestEnvelope& manifest, const PackageKind& kind,
                                 const Hashing& hashing = {})
{
    if (manifest.format != kind.formatIdentifier) throw Error::invalidPackage(kind.foreignFormatSentence);
    if (manifest.formatVersion != 1) throw Error::unsupportedFormatVersion(manifest.formatVersion);
    if (manifest.schemaVersion != 1) throw Error::unsupportedSchemaVersion(manifest.schemaVersion);
    validateRelativePath<Error>(manifest.contentPath);
    validateRelativePath<Error>(manifest.checksumsPath);

    const auto checksums = decodeJSON<ZoduzeProjectChecksumsV1, Error>(root, manifest.checksumsPath,
                                                                       maximumChecksumsBytes);
    if (checksums.algorithm != QLatin1String("sha256"))
        throw Error::invalidPackage(QStringLiteral("Unsupported checksum algorithm."));

    QStringList inventory = regularFiles(root);
    inventory.removeAll(manifest.checksumsPath);
    const QSet<QString> present(inventory.begin(), inventory.end());
    const auto recordedKeys = checksums.files.keys();
    const QSet<QString> recorded(recordedKeys.begin(), recordedKeys.end());
    if (present != recorded) throw Error::fileInventoryMismatch();

    for (const QString& path : inventory) {
        validateRelativePath<Error>(path);
        if (hashing.sha256(joined(root, path)) != checksums.files.value(path)) throw Error::checksumMismatch(path);
    }
    return checksums.files;
}

// The digest of a file inside the package: the one verification found when it covered the file, else
// read now (a hidden file lies outside the checksum record).
QString digestOf(const QString& root, const QString& relativePath, const VerifiedFiles& verified,
                 const Hashing& hashing = {});

// A content file that a verified package names: it must be one of the verified files. "Missing
// <name>." when nothing is there; unsafePath when something is there that verification did not cover
// (a hidden file, a symbolic link, a file below a linked folder).
template <typename T, PackageCheckError Error>
T decodeVerified(const QString& root, const QString& relativePath, const VerifiedFiles& verified)
{
    if (!verified.contains(relativePath) && exists(joined(root, relativePath))) throw Error::unsafePath(relativePath);
    return decodeJSON<T, Error>(root, relativePath, maximumRecordBytes);
}

// For a content file that may be left out: false when nothing is there, true when it is a verified
// file, and unsafePath otherwise.
template <PackageCheckError Error>
bool hasVerified(const QString& root, const QString& relativePath, const VerifiedFiles& verified)
{
    if (verified.contains(relativePath)) return true;
    if (exists(joined(root, relativePath))) throw Error::unsafePath(relativePath);
    return false;
}

}  // namespace zoduze::PackageFolder

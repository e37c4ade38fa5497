#pragma once

#include "Domain/Coding/JsonCoding.h"
#include "ProjectFiles/internal/PackageChecksums.h"
#include "ProjectFiles/internal/PackageErrorCases.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// What every package store shares: remembered digests, the checksum record, safe file names, JSON files, and the checks a reader runs before it looks at
// any content. Paths are absolute local paths; relative paths inside a package use "/".
namespace zoduze::PackageFolder {

inline const QString checksumsFileName = QStringLiteral("checksums.json");
inline const QString manifestFileName = QStringLiteral("manifest.json");

// Which bytes a path holds right now, as far as the file system can tell without reading them.
// Hard links share one identity; a change of the bytes changes the size or the modification time.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNanoseconds = 0;

    // Absent when the path is not a regular file (symbolic links are not followed).
    static std::optional<FileIdentity> of(const QString& path);

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity with the time of the file's last status change, which every write, link, unlink and
// change of permissions moves and which, unlike the modification time, no program can set back.
struct FileStatus {
    FileIdentity identity;
    qint64 changedNanoseconds = 0;

    // Absent when the path is not a regular file (symbolic links are not followed).
    static std::optional<FileStatus> of(const QString& path);

    friend bool operator==(const FileStatus&, const FileStatus&) = default;
};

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

// How an operation hashes: always from the bytes on disk, remembering the results for larger files
// when `digests` is given, and, only with `reuse`, taking a remembered digest of the very same
// unchanged file.
struct Hashing {
    VerifiedDigests* digests = nullptr;
    bool reuse = false;

    // Throws PackageFileError.
    QString sha256(const QString& path) const;
};

// Relative path to digest for every inventoried file except the root's "checksums.json". With
// `pathRule`, every path is checked with the relative-path rule first.
QMap<QString, QString> checksumInventory(const QString& root, const PackageErrorCases* pathRule,
                                         const Hashing& hashing = {});

// Throws the store's unsafePath(path) when the path breaks the relative-path rule (RelativePath::isSafe).
void validateRelativePath(const QString& path, const PackageErrorCases& errors);

enum class SafeNameStyle { project, idea };
// Letters, marks, numbers, ".", "_" and "-" kept, every other character "-", runs of "-" made one; then
// the store's own trimming, fallback name and cut to 160 characters.
QString safeFileName(const QString& name, SafeNameStyle style);

// Size in bytes of the file (symbolic links followed). Throws PackageFileError.
qint64 fileSize(const QString& path);

bool isDirectory(const QString& path);
bool exists(const QString& path);

// Creates the folder with its missing parents. Throws PackageFileError.
void makeFolder(const QString& path);

// Writes one JSON file in one atomic step: dates as seconds since 1970, indented, keys ascending,
// "/" unescaped. Throws PackageFileError, with the system's reason when the disk refused the bytes; the
// previous file is then left as it was.
void writeJsonFile(const QString& path, const Json::Value& value);

template <typename T>
void writeRecord(const QString& path, const T& record)
{
    writeJsonFile(path, toJson(record, Json::DateCoding{}));
}

// How much a reader takes in from one JSON file of a package: far more than the writer ever produces,
// so that whatever sits in a file's place and never ends (a link to a device) or is huge is refused
// before it is read.
inline constexpr qint64 maximumManifestBytes = 4 * 1024 * 1024;     // identifiers and a few names
inline constexpr qint64 maximumChecksumsBytes = 16 * 1024 * 1024;   // one path and digest per file
inline constexpr qint64 maximumRecordBytes = 64 * 1024 * 1024;      // a song, version, take, idea or list

// The parsed file at `relativePath` below `root`, read only when it is a plain file: "Missing <name>."
// as the store's invalidPackage when nothing is there, unsafePath(relativePath) when a link, folder,
// device or pipe is there, and invalidPackage("<relativePath> is too large.") past `maxBytes`. Other
// read errors arrive as PackageFileError; parse errors pass through unchanged.
Json::Value loadJsonFile(const QString& root, const QString& relativePath, const PackageErrorCases& errors,
                         qint64 maxBytes);

template <typename T>
T decodeJSON(const QString& root, const QString& relativePath, const PackageErrorCases& errors, qint64 maxBytes)
{
    return Json::decode<T>(loadJsonFile(root, relativePath, errors, maxBytes), Json::DateCoding{});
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
VerifiedFiles verifyPackageFiles(const QString& root, const ManifestEnvelope& manifest, const PackageKind& kind,
                                 const PackageErrorCases& errors, const Hashing& hashing = {});

// The digest of a file inside the package: the one verification found when it covered the file, else
// read now (a hidden file lies outside the checksum record).
QString digestOf(const QString& root, const QString& relativePath, const VerifiedFiles& verified,
                 const Hashing& hashing = {});

// A content file that a verified package names: it must be one of the verified files. "Missing
// <name>." when nothing is there; unsafePath when something is there that verification did not cover
// (a hidden file, a symbolic link, a file below a linked folder).
template <typename T>
T decodeVerified(const QString& root, const QString& relativePath, const VerifiedFiles& verified,
                 const PackageErrorCases& errors);

// For a content file that may be left out: false when nothing is there, true when it is a verified
// file, and unsafePath otherwise.
bool hasVerified(const QString& root, const QString& relativePath, const VerifiedFiles& verified,
                 const PackageErrorCases& errors);

// `root` + "/" + a relative path.
QString joined(const QString& root, const QString& relativePath);

template <typename T>
T decodeVerified(const QString& root, const QString& relativePath, const VerifiedFiles& verified,
                 const PackageErrorCases& errors)
{
    if (!verified.contains(relativePath) && exists(joined(root, relativePath))) errors.unsafePath(relativePath);
    return decodeJSON<T>(root, relativePath, errors, maximumRecordBytes);
}

}  // namespace zoduze::PackageFolder

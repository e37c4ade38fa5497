#pragma once

#include "Domain/Song/SongTake.h"
#include "Exports/ExportNames.h"
#include "Exports/ExportPackFileRecord.h"
#include "Foundation/FileError.h"
#include "Foundation/Files.h"
#include "Foundation/RelativePath.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <concepts>
#include <functional>
#include <optional>
#include <utility>

// What the review pack and the producer pack share: a numbered folder staged beside its destination,
// listed in a manifest of file records, verified against it and swapped in over an earlier copy.
namespace zoduze {
namespace ExportPackFolder {

// The calling pack's error. The checks below are templates over it and raise its factories of these
// names, so that a person reads the sentence of the pack they exported.
template <typename Error>
concept PackCheckError = requires(const QString& text)
{
    {
        Error::missingOriginal(text)
        } -> std::same_as<Error>;
    {
        Error::originalChecksumMismatch(text)
        } -> std::same_as<Error>;
    {
        Error::outputChecksumMismatch(text)
        } -> std::same_as<Error>;
    {
        Error::invalidManifest()
        } -> std::same_as<Error>;
};

QString joined(const QString& folder, const QString& relativePath);
bool existsAt(const QString& path);
// A folder with everything in it, or a file or link; false when something stayed.
bool removeItem(const QString& path);
void makeFolder(const QString& path);
QByteArray readWhole(const QString& path);
// The size the file system reports; 0 when it reports none.
long long fileSize(const QString& path);
// The most bytes of a pack folder's name: its staging folder, "." + name + "." + UUID + ".tmp", still fits
// the file system's limit with the whole name in it.
inline constexpr qsizetype maximumPackNameBytes = ExportNames::maximumNameBytes - 42;

// A text as a pack or one of its files is named: the one file-name rule, "Untitled" when nothing of it can
// name a file (with a part of the text's digest when it was not blank, so that two such texts still differ).
QString packName(const QString& text);
// A song's title as a pack is named after it: the title rule first (SongTitle::fileName), so that a title
// is named alike in both packs, in a package and in the audio store.
QString packTitleName(const QString& title);

// "." + the destination's name + `suffix` beside `destination`, the name cut (between user-perceived
// characters) so that the whole fits the file system's limit.
QString besideWithin(const QString& destination, const QString& suffix);
// "." + name + "." + a fresh upper-case UUID + ".tmp" beside `destination`.
QString stagingPathFor(const QString& destination);

// Removes the staging folder on every way out of an export; a failed removal is not an error.
class StagingFolder {
public:
    explicit StagingFolder(QString path)
        : m_path(std::move(path))
    {
    }
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

// The take's original below the audio root, or nothing when no regular file is there. A stored path that
// climbs out of the root, or one that passes through a symbolic link, finds nothing: a project read from
// elsewhere must not be able to copy other files of this computer into a pack that is then handed on.
std::optional<QString> originalInside(const QString& audioRootPath, const QString& relativeLocalPath);

// The takes whose ids are chosen, in project order.
QList<SongTake> selectedTakes(const QList<SongTake>& takes, const QSet<QUuid>& ids);
// Ascending creation time; at the same instant, ascending upper-case id text.
bool createdEarlier(const SongTake& a, const SongTake& b);
// "Audio/" + the 1-based position, at least three digits, + "-" + name.
QString numberedAudioPath(qsizetype index, const QString& name);

// Byte copy by the file system; the destination must not exist yet. Throws FileError.
void copyFile(const QString& source, const QString& destination);

// Installs the staged folder at `destination`. Over an earlier copy, that copy waits at
// ".<name>.backup" until `verify` passes on the installed folder; when it fails the earlier copy is put
// back (a failure of that replacement is thrown instead of the verification's error). The destination
// never lacks a whole copy for longer than an interrupted replacement on a file system without an
// atomic exchange, and that copy is put back by the next install.
void install(const QString& staging, const QString& destination, const std::function<void(const QString&)>& verify);

// The relative paths of the folder's regular files, ascending; hidden entries are not listed.
template <PackCheckError Error>
QStringList regularFiles(const QString& root)
{
    QStringList paths = zoduze::regularFiles(root);
    for (const QString& path : paths) {
        if (!RelativePath::isSafe(path)) throw Error::invalidManifest();
    }
    return paths;
}

// An audio copy in the staging folder: the take it came from and the digest the copy was checked against.
struct StagedOriginal {
    QUuid takeID;
    QString storedSHA256;
    QString sha256;
};

// Copies a take's original to `staging`/`relativePath` once its bytes match the take's stored digest
// (letter case aside), and checks the copy against the source's digest.
template <PackCheckError Error>
StagedOriginal copyOriginal(const SongTake& take, const QString& audioRootPath, const QString& staging,
                            const QString& relativePath)
{
    const std::optional<QString> source = originalInside(audioRootPath, take.relativeLocalPath);
    if (!source) throw Error::missingOriginal(take.fileName);
    const QString digest = sha256File(*source);
    if (digest.compare(take.sha256, Qt::CaseInsensitive) != 0) throw Error::originalChecksumMismatch(take.fileName);
    makeFolder(joined(staging, QStringLiteral("Audio")));
    const QString copy = joined(staging, relativePath);
    copyFile(*source, copy);
    if (sha256File(copy) != digest) throw Error::originalChecksumMismatch(take.fileName);
    return {take.id, take.sha256, digest};
}

// One record per regular file of the staged folder, in path order; an audio copy names its take. The
// copies were hashed when they were checked, so only the other files are read here.
template <PackCheckError Error>
QList<ExportPackFileRecord> inventory(const QString& staging, const QHash<QString, StagedOriginal>& originalsByPath)
{
    QList<ExportPackFileRecord> records;
    for (const QString& path : regularFiles<Error>(staging)) {
        const QString file = joined(staging, path);
        const auto original = originalsByPath.constFind(path);
        if (original == originalsByPath.cend()) {
            records.append({path, sha256File(file), fileSize(file), std::nullopt, std::nullopt});
        } else {
            records.append({path, original->sha256, fileSize(file), original->takeID, original->storedSHA256});
        }
    }
    return records;
}

// Every record's file is present with its digest (and an audio copy still matches its original's stored
// digest), and the folder holds nothing else but the manifest.
template <PackCheckError Error>
void verifyRecords(const QString& root, const QList<ExportPackFileRecord>& records, const QString& manifestName)
{
    QSet<QString> expected{manifestName};
    for (const ExportPackFileRecord& record : records) {
        const QString file = joined(root, record.path);
        // A record's path comes from the manifest on disk: it may only name a file inside the pack.
        if (!RelativePath::isSafe(record.path) || !existsAt(file)) throw Error::outputChecksumMismatch(record.path);
        if (sha256File(file) != record.sha256) throw Error::outputChecksumMismatch(record.path);
        if (record.sourceOriginalSHA256 && *record.sourceOriginalSHA256 != record.sha256)
            throw Error::outputChecksumMismatch(record.path);
        expected.insert(record.path);
    }
    const QStringList listed = regularFiles<Error>(root);
    if (QSet<QString>(listed.begin(), listed.end()) != expected) throw Error::invalidManifest();
}

}  // namespace ExportPackFolder
}  // namespace zoduze

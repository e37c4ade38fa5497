#pragma once

#include "Domain/Song/SongTake.h"
#include "Exports/ExportNames.h"
#include "Exports/ExportPackError.h"
#include "Exports/ExportPackFileRecord.h"
#include "Exports/ExportPackPlace.h"
#include "Foundation/FileError.h"
#include "Foundation/Files.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>
#include <utility>

// What the review pack and the producer pack share: a numbered folder staged beside its destination,
// listed in a manifest of file records, verified against it and swapped in over an earlier copy.
namespace zoduze {
namespace ExportPackFolder {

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

// The place of a pack named `name` in `parentPath` (see ExportPackPlace). `isSamePack` tells from the bytes of
// the manifest `manifestName` of a pack found under one of its names whether it is a pack of the same song and
// version; only a folder (not a link to one) holding that manifest as a regular file is read.
ExportPackPlace packPlace(const QString& parentPath, const QString& name, const QString& manifestName,
                          const std::function<bool(const QByteArray& manifest)>& isSamePack);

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

// The relative paths of the folder's regular files, ascending; hidden entries are not listed. The checks
// below raise the error of the pack they are given.
QStringList regularFiles(ExportPackError::Pack pack, const QString& root);

// An audio copy in the staging folder: the take it came from and the digest the copy was checked against.
struct StagedOriginal {
    QUuid takeID;
    QString storedSHA256;
    QString sha256;
};

// Copies a take's original to `staging`/`relativePath` once its bytes match the take's stored digest
// (letter case aside), and checks the copy against the source's digest.
StagedOriginal copyOriginal(ExportPackError::Pack pack, const SongTake& take, const QString& audioRootPath,
                            const QString& staging, const QString& relativePath);

// One record per regular file of the staged folder, in path order; an audio copy names its take. The
// copies were hashed when they were checked, so only the other files are read here.
QList<ExportPackFileRecord> inventory(ExportPackError::Pack pack, const QString& staging,
                                      const QHash<QString, StagedOriginal>& originalsByPath);

// Every record's file is present with its digest (and an audio copy still matches its original's stored
// digest), and the folder holds nothing else but the manifest.
void verifyRecords(ExportPackError::Pack pack, const QString& root, const QList<ExportPackFileRecord>& records,
                   const QString& manifestName);

}  // namespace ExportPackFolder
}  // namespace zoduze

/*
 * Holds the file work for exporting a pack as a folder: choosing its place, filling a hidden
 * staging folder beside it, and swapping that in. Originals are hashed before and after they are
 * copied, inventory turns the staged files into records, and verifyRecords later compares a folder
 * with such records. The install step keeps the earlier copy until the new one has passed the
 * caller's check, and puts it back if that fails. Most failures come out as exceptions, and
 * StagingFolder clears what is left at the staging path.
 */
#include "Exports/internal/ExportPackFolder.h"

#include "Domain/Coding/FileName.h"
#include "Domain/Coding/Text.h"
#include "Domain/Song/SongTitle.h"
#include "Foundation/Files.h"
#include "Foundation/FolderReplacement.h"
#include "Foundation/RelativePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

namespace zoduze {
namespace ExportPackFolder {

QString joined(const QString& folder, const QString& relativePath)
{
    return folder + u'/' + relativePath;
}

// QFileInfo follows links, so a link whose target is gone counts as missing; the second test makes
// its name count as taken.
bool existsAt(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A link to a folder is removed as a link, so the contents of the folder it points to are left
// alone.
bool removeItem(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) return QDir(path).removeRecursively();
    return QFile::remove(path);
}

void makeFolder(const QString& path)
{
    // Cleared first, so that a failure which sets no error code is not reported with one left from
    // an earlier call.
    errno = 0;
    if (!QDir().mkpath(path)) throw FileError::fromErrno(FileError::Kind::create, path);
}

QByteArray readWhole(const QString& path)
{
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) throw FileError::fromErrno(FileError::Kind::read, path);
    errno = 0;
    QByteArray bytes = file.readAll();
    // readAll returns whatever it managed to read, so a read that broke off shows only in the
    // file's error state.
    if (file.error() != QFileDevice::NoError) throw FileError::fromErrno(FileError::Kind::read, path);
    return bytes;
}

long long fileSize(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

namespace {

// A pack's manifest is a few kilobytes; a file far larger under its name is none of ours.
constexpr qint64 maximumForeignManifestBytes = 16 * 1024 * 1024;

// Nothing comes back unless both the folder and its manifest are real and not links. The size is
// tested before reading, so a huge file is not pulled into memory.
std::optional<QByteArray> packManifest(const QString& folder, const QString& manifestName)
{
    const QFileInfo place(folder);
    if (!place.isDir() || place.isSymLink()) return std::nullopt;
    const QFileInfo manifest(joined(folder, manifestName));
    if (!manifest.isFile() || manifest.isSymLink() || manifest.size() > maximumForeignManifestBytes)
        return std::nullopt;
    try {
        return readWhole(manifest.filePath());
    } catch (const FileError&) {
        return std::nullopt;
    }
}

}  // namespace

// Tries Song, then Song-2, Song-3 and so on. The first free name is returned with false, and a
// folder whose manifest isSamePack accepts is returned with true, to be replaced. Anything else
// under a name is passed over untouched.
ExportPackPlace packPlace(const QString& parentPath, const QString& name, const QString& manifestName,
                          const std::function<bool(const QByteArray& manifest)>& isSamePack)
{
    for (int number = 1;; ++number) {
        const QString path = joined(parentPath, number == 1 ? name : name + u'-' + QString::number(number));
        if (!existsAt(path)) return ExportPackPlace{path, false};
        const std::optional<QByteArray> manifest = packManifest(path, manifestName);
        if (manifest && isSamePack(*manifest)) return ExportPackPlace{path, true};
    }
}

QString besideWithin(const QString& destination, const QString& suffix)
{
    const QFileInfo target(destination);
    // The leading dot takes one byte and the suffix its own length: with .backup, 7 bytes, the
    // name may use the maximum less 8. The cut falls between whole characters, not inside one.
    const qsizetype room = ExportNames::maximumNameBytes - 1 - suffix.toUtf8().size();
    return joined(target.absolutePath(), u'.' + Text::graphemePrefixWithinUtf8Bytes(target.fileName(), room) + suffix);
}

// A fresh UUID for each call keeps two exports to the same destination out of each other's staging
// folder.
QString stagingPathFor(const QString& destination)
{
    return besideWithin(destination, u'.' + Text::uuidText(Text::newUuid()) + QStringLiteral(".tmp"));
}

StagingFolder::~StagingFolder()
{
    if (existsAt(m_path)) removeItem(m_path);
}

// The path is tested against the audio root before the file is looked at. The canonical path has
// its links resolved, so hashing and copying both work on the real file.
std::optional<QString> originalInside(const QString& audioRootPath, const QString& relativeLocalPath)
{
    if (!RelativePath::resolvesInside(audioRootPath, relativeLocalPath)) return std::nullopt;
    const QFileInfo source(joined(audioRootPath, relativeLocalPath));
    if (!source.isFile()) return std::nullopt;
    return source.canonicalFilePath();
}

// The result keeps the order of the takes, and an id without a take is passed over silently.
QList<SongTake> selectedTakes(const QList<SongTake>& takes, const QSet<QUuid>& ids)
{
    QList<SongTake> selected;
    for (const SongTake& take : takes) {
        if (ids.contains(take.id)) selected.append(take);
    }
    return selected;
}

// Takes created at the same moment are ordered by id, so the order does not depend on how the list
// arrived.
bool createdEarlier(const SongTake& a, const SongTake& b)
{
    if (a.createdAt != b.createdAt) return a.createdAt < b.createdAt;
    return Text::uuidText(a.id) < Text::uuidText(b.id);
}

QString packName(const QString& text)
{
    return FileName::safe(text, ExportNames::distinguishingFallback(QStringLiteral("Untitled"), text));
}

QString packTitleName(const QString& title)
{
    return SongTitle::fileName(title, ExportNames::distinguishingFallback(QStringLiteral("Untitled"), title));
}

// Index 0 gives Audio/001- and the name. The padding is only a minimum: index 999 gives 1000, with
// no digit cut off.
QString numberedAudioPath(qsizetype index, const QString& name)
{
    return QStringLiteral("Audio/") + QString::number(index + 1).rightJustified(3, u'0') + u'-' + name;
}

void copyFile(const QString& source, const QString& destination)
{
    errno = 0;
    if (!QFile::copy(source, destination)) throw FileError::fromErrno(FileError::Kind::copy, source);
}

void install(const QString& staging, const QString& destination, const std::function<void(const QString&)>& verify)
{
    // A replacement stopped between its two renames left the earlier copy parked with nothing in its place:
    // it is the copy in place, and it comes back before anything else happens.
    recoverParkedFolder(destination);
    // With nothing to replace, the staging folder simply takes the place, and verify is not
    // called.
    if (!existsAt(destination)) {
        replaceFolder(staging, destination);
        return;
    }
    // The backup name is the same for each run, so one left by an earlier run is found and cleared
    // here.
    const QString backup = besideWithin(destination, QStringLiteral(".backup"));
    if (existsAt(backup)) removeItem(backup);
    // One replacement puts the new copy in place, so the destination never lacks a whole copy; the earlier
    // one then waits under the backup name, or, should that rename fail, at the staging name, which the
    // caller removes on its way out.
    QString earlier;
    if (replaceFolder(staging, destination))
        earlier = std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(backup).constData()) == 0
            ? backup
            : staging;
    try {
        verify(destination);
    } catch (...) {
        if (!earlier.isEmpty() && existsAt(earlier)) {
            // Replaced back rather than removed and moved, so there is no moment without a copy.
            replaceFolder(earlier, destination);
            removeTree(earlier);
        }
        throw;
    }
    // The earlier copy is given up only now, after verify has returned without throwing.
    if (!earlier.isEmpty()) removeTree(earlier);
}

// The namespace is spelled out in the call because the plain name would find this function
// instead. One unsafe path refuses the whole pack.
QStringList regularFiles(ExportPackError::Pack pack, const QString& root)
{
    QStringList paths = zoduze::regularFiles(root);
    for (const QString& path : paths) {
        if (!RelativePath::isSafe(path)) throw ExportPackError::invalidManifest(pack);
    }
    return paths;
}

StagedOriginal copyOriginal(ExportPackError::Pack pack, const SongTake& take, const QString& audioRootPath,
                            const QString& staging, const QString& relativePath)
{
    const std::optional<QString> source = originalInside(audioRootPath, take.relativeLocalPath);
    if (!source) throw ExportPackError::missingOriginal(pack, take.fileName);
    // The source is hashed before anything is copied, so a changed original stops the export
    // early. The copy is hashed again below to catch a fault in the copying itself.
    const QString digest = sha256File(*source);
    if (digest.compare(take.sha256, Qt::CaseInsensitive) != 0)
        throw ExportPackError::originalChecksumMismatch(pack, take.fileName);
    makeFolder(joined(staging, QStringLiteral("Audio")));
    const QString copy = joined(staging, relativePath);
    copyFile(*source, copy);
    if (sha256File(copy) != digest) throw ExportPackError::originalChecksumMismatch(pack, take.fileName);
    return {take.id, take.sha256, digest};
}

// Originals reuse the digest copyOriginal has already confirmed for the copy; the other files are
// hashed here. Both kinds take their size from the staged file.
QList<ExportPackFileRecord> inventory(ExportPackError::Pack pack, const QString& staging,
                                      const QHash<QString, StagedOriginal>& originalsByPath)
{
    QList<ExportPackFileRecord> records;
    for (const QString& path : regularFiles(pack, staging)) {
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

void verifyRecords(ExportPackError::Pack pack, const QString& root, const QList<ExportPackFileRecord>& records,
                   const QString& manifestName)
{
    // The manifest cannot hold its own hash, so it is expected by name alone.
    QSet<QString> expected{manifestName};
    for (const ExportPackFileRecord& record : records) {
        // The path test comes first in the condition below, so an unsafe path is refused before
        // anything is looked up or hashed under it.
        const QString file = joined(root, record.path);
        // A record's path comes from the manifest on disk: it may only name a file inside the pack.
        if (!RelativePath::isSafe(record.path) || !existsAt(file) || sha256File(file) != record.sha256
            || (record.sourceOriginalSHA256 && *record.sourceOriginalSHA256 != record.sha256))
            throw ExportPackError::outputChecksumMismatch(pack, record.path);
        expected.insert(record.path);
    }
    const QStringList listed = regularFiles(pack, root);
    // The loop has found each recorded file, so this catches files that no record names and a
    // missing manifest.
    if (QSet<QString>(listed.begin(), listed.end()) != expected) throw ExportPackError::invalidManifest(pack);
}

}  // namespace ExportPackFolder
}  // namespace zoduze

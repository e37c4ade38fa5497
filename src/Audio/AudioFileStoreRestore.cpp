#include "Audio/AudioFileStore.h"

#include "Audio/AudioErrors.h"
#include "Audio/internal/FileSystem.h"
#include "Domain/Coding/Text.h"
#include "Foundation/FileError.h"
#include "Foundation/RelativePath.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>

namespace zoduze {

namespace {

// The regular files that a song package carries as originals, in listing order. A package without the
// folder carries none. Links and special files are no originals: copying one could read anything.
QStringList packageOriginalNames(const QString& packagePath)
{
    const QString folder = packagePath + QStringLiteral("/originals");
    if (QFileInfo(folder).isSymLink()) return {};
    QStringList names;
    try {
        for (const internal::FolderEntry& entry : internal::listFolder(folder)) {
            if (entry.isRegularFile) names.append(entry.name);
        }
    } catch (const FileError&) {
        return {};
    }
    return names;
}

}  // namespace

QFuture<QList<SongTake>> AudioFileStore::restorePackageOriginals(const QString& packagePath,
                                                                 const QList<SongTake>& takes)
{
    return m_executor.run(
        [this, packagePath, takes] { return restorePackageNow(QDir::cleanPath(packagePath), takes); });
}

QFuture<QList<SongTake>> AudioFileStore::restoreProjectOriginals(const QString& projectPath,
                                                                 const QList<SongTake>& takes)
{
    return m_executor.run([this, projectPath, takes] {
        return restoreProjectNow(QDir::cleanPath(QFileInfo(projectPath).absoluteFilePath()), takes);
    });
}

QString AudioFileStore::storeFileDigest(const QString& path, QList<VerifiedFile>& verified) const
{
    const std::optional<FileStatus> status = FileStatus::of(path);
    if (status) {
        if (std::optional<QString> recorded = m_digestRecord->trusted(*status)) return *recorded;
    }
    QString digest = sha256(path);
    // Only a file that did not change while it was read may be trusted later.
    if (const std::optional<FileIdentity> after = FileIdentity::of(path); status && after == status->identity)
        verified.append({path, *after, digest});
    return digest;
}

void AudioFileStore::installVerifiedCopy(const QString& source, const QString& destination, const SongTake& take,
                                         QList<VerifiedFile>& verified) const
{
    const QString partial = QFileInfo(destination).path() + QStringLiteral("/.") + Text::uuidText(Text::newUuid())
        + ".partial";
    internal::copyFile(source, partial);
    internal::CopyCleanup cleanup;
    cleanup.track(partial);
    QList<VerifiedFile> copy;
    if (storeFileDigest(partial, copy) != take.sha256) throw AudioStoreError::packageOriginalHashMismatch(take.id);
    internal::replaceFile(partial, destination);
    cleanup.keep();
    // The rename keeps the identity that was read.
    for (VerifiedFile& file : copy) verified.append({destination, file.identity, file.digest});
}

void AudioFileStore::recordVerified(const QList<VerifiedFile>& verified) const
{
    if (verified.isEmpty()) return;
    QList<std::pair<QString, QString>> files;
    for (const VerifiedFile& file : verified) files.append({file.path, file.digest});
    m_digestRecord->update(files, [&](const FileIdentity& identity) -> std::optional<QString> {
        const auto found = std::ranges::find(verified, identity, &VerifiedFile::identity);
        return found == verified.end() ? std::nullopt : std::optional(found->digest);
    });
}

QString AudioFileStore::placeRestoredTake(SongTake& take) const
{
    const QString songFolder = Text::uuidText(take.songID);
    internal::makeFolder(m_rootPath + u'/' + songFolder);
    take.fileName = safeFileName(take.fileName);
    take.relativeLocalPath = songFolder + u'/' + Text::uuidText(take.id) + u'-' + take.fileName;
    return m_rootPath + u'/' + take.relativeLocalPath;
}

bool AudioFileStore::holdsOriginal(const SongTake& take, QList<VerifiedFile>& verified) const
{
    if (take.relativeLocalPath.isEmpty()) return false;
    QString path;
    try {
        path = resolvedTakePath(take.relativeLocalPath);
    } catch (const AudioStoreError&) {
        return false;
    }
    return QFileInfo(path).isFile() && storeFileDigest(path, verified) == take.sha256;
}

QList<SongTake> AudioFileStore::restorePackageNow(const QString& packagePath, QList<SongTake> takes) const
{
    const QStringList names = packageOriginalNames(packagePath);
    QList<VerifiedFile> verified;
    const auto recordAtEnd = qScopeGuard([&] { recordVerified(verified); });
    // A package refused at one of its originals leaves nothing of the others: each file put where none was
    // goes again, and so does a song folder left empty.
    QStringList placed;
    QStringList folders;
    auto undo = qScopeGuard([&] {
        for (const QString& path : std::as_const(placed)) {
            try {
                removeStoredFile(path);
            } catch (const FileError&) {
            }
        }
        for (const QString& folder : std::as_const(folders)) removeEmptySongFolder(folder);
    });
    for (SongTake& take : takes) {
        const QString prefix = Text::uuidText(take.id) + u'-';
        const auto found = std::ranges::find_if(names, [&](const QString& name) { return name.startsWith(prefix); });
        if (found == names.end()) {
            // A path to audio this store does not hold would make every later save of the song fail; the
            // take goes on without an original instead.
            if (!holdsOriginal(take, verified)) take.relativeLocalPath.clear();
            continue;
        }
        const QString destination = placeRestoredTake(take);
        folders.append(QFileInfo(destination).absolutePath());
        const bool wasFree = !QFileInfo::exists(destination) && !QFileInfo(destination).isSymLink();
        installVerifiedCopy(packagePath + QStringLiteral("/originals/") + *found, destination, take, verified);
        if (wasFree) placed.append(destination);
        take.byteCount = internal::fileSize(destination);
    }
    undo.dismiss();
    return takes;
}

QList<SongTake> AudioFileStore::restoreProjectNow(const QString& projectPath, QList<SongTake> takes) const
{
    QList<VerifiedFile> verified;
    // What was verified stays trusted even when a later take fails.
    const auto recordAtEnd = qScopeGuard([&] { recordVerified(verified); });
    for (SongTake& take : takes) {
        // Inside as written, and inside once links are followed, so that no link in a package reads elsewhere.
        if (!RelativePath::resolvesInside(projectPath, take.relativeLocalPath))
            throw AudioStoreError::unsafeProjectOriginalPath(take.relativeLocalPath);
        const QString source = projectPath + u'/' + take.relativeLocalPath;
        if (!QFileInfo(source).isFile()) throw AudioStoreError::projectOriginalMissing(take.id);

        const QString destination = placeRestoredTake(take);
        const bool isInPlace = QFileInfo::exists(destination) && storeFileDigest(destination, verified) == take.sha256;
        if (!isInPlace) installVerifiedCopy(source, destination, take, verified);
        take.byteCount = internal::fileSize(destination);
    }
    return takes;
}

}  // namespace zoduze

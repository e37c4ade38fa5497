#include "Foundation/FolderReplacement.h"

#include "Foundation/FileError.h"
#include "Foundation/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <optional>

namespace zoduze {

namespace {

using Kind = FileError::Kind;

std::atomic<bool> twoRenamesForced{false};
std::atomic<void (*)()> interruption{nullptr};

bool isPresent(const QString& path)
{
    struct stat status {};
    return ::lstat(nativePath(path).constData(), &status) == 0;
}

bool exchangeUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

void interrupt()
{
    if (auto hook = interruption.load()) hook();
}

// "." + the destination's name + ".previous": hidden, beside the destination, never mistaken for a
// staging folder that clean-up may remove, and found by its name alone, so that replacing a folder never
// lists the folder's parent, however many entries that holds.
QString parkedPathFor(const QString& destination)
{
    const QFileInfo info(destination);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".previous");
}

bool isFolder(const QString& path)
{
    struct stat status {};
    return ::lstat(nativePath(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

struct Parked {
    QString path;
    qint64 changedNanoseconds = 0;
};

// Matches a parked copy's name, as it is now or with the UUID that earlier versions put before
// ".previous"; the first capture is its destination's name.
QRegularExpression parkedNamePattern(const QString& destinationName)
{
    return QRegularExpression(
        QStringLiteral("^\\.(%1)(?:\\.[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})?\\.previous$")
            .arg(destinationName));
}

QStringList parkedNames(const QDir& folder, const QRegularExpression& pattern)
{
    QStringList names;
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (pattern.match(name).hasMatch()) names.append(name);
    }
    return names;
}

// Every parked copy of the destination, the ones of earlier versions' names too: only a read of a
// destination with nothing in its place lists the parent for them.
QList<Parked> parkedCopies(const QString& destination)
{
    const QFileInfo info(destination);
    const QDir parent(info.absolutePath());
    QList<Parked> copies;
    for (const QString& name : parkedNames(parent, parkedNamePattern(QRegularExpression::escape(info.fileName())))) {
        const QString path = parent.filePath(name);
        struct stat status {};
        if (::lstat(nativePath(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode)) continue;
        copies.append({path, qint64(status.st_ctim.tv_sec) * 1000000000 + qint64(status.st_ctim.tv_nsec)});
    }
    return copies;
}

// Renames without replacing anything at `to`.
int renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = nativePath(from);
    const QByteArray target = nativePath(to);
    if (!twoRenamesForced.load()) {
        const int result = ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
        if (result == 0 || !exchangeUnsupported(errno)) return result;
    }
    if (isPresent(to)) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(source.constData(), target.constData());
}

// Returns true when the previous folder ended at `staging`.
bool replaceByTwoRenames(const QString& staging, const QString& destination)
{
    const QString parked = parkedPathFor(destination);
    if (::rename(nativePath(destination).constData(), nativePath(parked).constData()) != 0)
        throw FileError::fromErrno(Kind::move, destination);
    interrupt();
    if (::rename(nativePath(staging).constData(), nativePath(destination).constData()) != 0) {
        const FileError error = FileError::fromErrno(Kind::move, destination);
        // Should this fail too, the parked folder is put back by the next write or read.
        ::rename(nativePath(parked).constData(), nativePath(destination).constData());
        throw error;
    }
    // Where the exchange would have left it, so callers treat both ways alike. Should this fail, the
    // parked copy stays beside a whole destination and the next replacement removes it.
    return ::rename(nativePath(parked).constData(), nativePath(staging).constData()) == 0;
}

}  // namespace

bool recoverOwnParkedFolder(const QString& destination)
{
    if (isPresent(destination)) return false;
    const QString parked = parkedPathFor(destination);
    if (!isFolder(parked)) return false;
    if (renameNoReplace(parked, destination) != 0) {
        if (errno == EEXIST || errno == ENOTEMPTY) return false;  // something else took the place meanwhile
        throw FileError::fromErrno(Kind::move, destination);
    }
    syncFolder(QFileInfo(destination).absolutePath());
    return true;
}

bool recoverParkedFolder(const QString& destination)
{
    if (isPresent(destination)) return false;
    if (recoverOwnParkedFolder(destination)) return true;
    const QList<Parked> copies = parkedCopies(destination);
    if (copies.isEmpty()) return false;
    // Only one replacement at a time parks a copy; should several be there, the latest is the one that was
    // in place last.
    const Parked* latest = &copies.front();
    for (const Parked& copy : copies) {
        if (copy.changedNanoseconds > latest->changedNanoseconds) latest = &copy;
    }
    if (renameNoReplace(latest->path, destination) != 0) {
        if (errno == EEXIST || errno == ENOTEMPTY) return false;  // something else took the place meanwhile
        throw FileError::fromErrno(Kind::move, destination);
    }
    syncFolder(QFileInfo(destination).absolutePath());
    return true;
}

void recoverParkedFolders(const QString& folder)
{
    const QDir parent(folder);
    const QRegularExpression pattern = parkedNamePattern(QStringLiteral(".+?"));
    for (const QString& name : parkedNames(parent, pattern)) {
        const QString destination = parent.filePath(pattern.match(name).captured(1));
        recoverParkedFolder(destination);
    }
}

bool replaceFolder(const QString& staging, const QString& destination)
{
    recoverOwnParkedFolder(destination);
    if (isPresent(destination)) {
        // With a whole folder in place, a parked copy is an older one and never the only copy left.
        const QString parked = parkedPathFor(destination);
        if (isFolder(parked)) removeTree(parked);
    }

    bool previousAtStaging = false;
    if (isPresent(destination)) {
        const bool forced = twoRenamesForced.load();
        if (!forced
            && ::renameat2(AT_FDCWD, nativePath(staging).constData(), AT_FDCWD, nativePath(destination).constData(),
                           RENAME_EXCHANGE)
                == 0) {
            interrupt();
            previousAtStaging = true;
        } else if (forced || exchangeUnsupported(errno)) {
            previousAtStaging = replaceByTwoRenames(staging, destination);
        } else {
            throw FileError::fromErrno(Kind::move, destination);
        }
    } else if (renameNoReplace(staging, destination) != 0) {
        throw FileError::fromErrno(Kind::move, destination);
    }

    const QString parent = QFileInfo(destination).absolutePath();
    syncFolder(parent);
    const QString stagingParent = QFileInfo(staging).absolutePath();
    if (stagingParent != parent) syncFolder(stagingParent);
    return previousAtStaging;
}

namespace FolderReplacementTesting {

void forceTwoRenames(bool forced)
{
    twoRenamesForced.store(forced);
}

void setInterruption(void (*hook)())
{
    interruption.store(hook);
}

}  // namespace FolderReplacementTesting

}  // namespace zoduze

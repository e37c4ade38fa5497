/*
 * Writes a package so that its destination changes only once a complete new copy stands beside it.
 * The copy is built in a hidden sibling folder, given its checksums, synced, verified and then
 * renamed into place, and the previous copy is removed last. Because the staging folder shares the
 * destination's parent, the renames stay between neighbouring names. The low-level helpers work
 * directly on POSIX calls and raise PackageFileError, except for removal and linking, which do not
 * throw.
 */
#include "ProjectFiles/PackageStaging.h"

#include "Domain/Text.h"
#include "ProjectFiles/PackageFileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace zoduze {

namespace {

using Op = PackageFileError::Operation;

QByteArray nativePath(const QString& path) { return QFile::encodeName(path); }

QString parentOf(const QString& path) { return QFileInfo(path).absolutePath(); }

void syncPath(const QString& path, bool folder)
{
    const int fd = ::open(nativePath(path).constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) throw PackageFileError::fromErrno(Op::sync, path);
    const int result = ::fsync(fd);
    // Saved before close(), which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (result != 0) throw PackageFileError(Op::sync, path, error);
}

// Deletes one entry, and for a folder first all it can below it, working relative to open folder
// descriptors. Symbolic links are removed themselves and never followed, so nothing outside the
// tree is touched. Failures are passed over, and a folder that still holds something then stays.
void removeBelow(int parentFd, const char* name) noexcept
{
    struct stat status {};
    if (::fstatat(parentFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISDIR(status.st_mode)) {
        ::unlinkat(parentFd, name, 0);
        return;
    }
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        if (DIR* dir = ::fdopendir(fd)) {
            // The names are gathered before anything is deleted, because changing a folder while
            // readdir() walks it leaves open which entries it still returns.
            std::vector<std::string> names;
            while (dirent* entry = ::readdir(dir)) {
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    names.emplace_back(entry->d_name);
            }
            for (const auto& child : names) removeBelow(fd, child.c_str());
            ::closedir(dir);  // closes fd
        } else {
            ::close(fd);
        }
    }
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

// Exchange is not offered by every file system; there the swap is two renames, undone on failure.
bool swapByRenames(const QString& staging, const QString& destination)
{
    // Three renames take part: the destination goes to a fresh aside name, staging to the
    // destination, and aside to the staging name just freed. The end state is the same as after an
    // exchange, but for a moment between the first two nothing is at the destination.
    const QString aside = PackageStaging::stagingPathFor(destination);
    if (::rename(nativePath(destination).constData(), nativePath(aside).constData()) != 0)
        throw PackageFileError::fromErrno(Op::move, destination);
    if (::rename(nativePath(staging).constData(), nativePath(destination).constData()) != 0) {
        // Kept because putting the previous copy back may change errno, and the error should tell
        // why the new one couldn't be moved in.
        const int error = errno;
        ::rename(nativePath(aside).constData(), nativePath(destination).constData());
        throw PackageFileError(Op::move, destination, error);
    }
    if (::rename(nativePath(aside).constData(), nativePath(staging).constData()) != 0) {
        // The new package is in place; the previous copy stays under its own hidden staging name, which
        // the next write of this destination clears.
        return false;
    }
    return true;
}

}  // namespace

namespace PackageStaging {

// For /a/Song this gives /a/.Song.<UUID>.staging. The new UUID keeps attempts apart, and the form
// must stay in step with the pattern in removeLeftovers().
QString stagingPathFor(const QString& destination)
{
    const QFileInfo info(destination);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') + Text::uuidText(Text::newUuid())
           + QStringLiteral(".staging");
}

void removeLeftovers(const QString& destination)
{
    const QFileInfo info(destination);
    // The file name is escaped, so a dot in it matches only a dot. The anchors and the full UUID
    // shape keep other hidden folders, and the staging folders of other destinations, from being
    // deleted.
    const QRegularExpression pattern(QStringLiteral("^\\.%1\\.[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.staging$")
                                         .arg(QRegularExpression::escape(info.fileName())));
    const QDir parent(info.absolutePath());
    const auto names = parent.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (pattern.match(name).hasMatch()) removeTree(parent.filePath(name));
    }
}

// Returns true when the previous copy now lies at the staging name, and false when there was none
// or it had to stay at its aside name.
bool swapIn(const QString& staging, const QString& destination)
{
    const QByteArray from = nativePath(staging);
    const QByteArray to = nativePath(destination);
    bool previousAtStaging = false;
    if (PackageFolder::exists(destination)) {
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
            // These codes say that the exchange flag isn't supported here, which the plain renames
            // can make up for. Any other code is a real failure.
            previousAtStaging = true;
        } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
            previousAtStaging = swapByRenames(staging, destination);
        } else {
            throw PackageFileError::fromErrno(Op::move, destination);
        }
    } else if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) throw PackageFileError::fromErrno(Op::move, destination);
        if (::rename(from.constData(), to.constData()) != 0) throw PackageFileError::fromErrno(Op::move, destination);
    }
    // A rename is lasting only once the parent folder is synced. Both names lie in that folder, so
    // one sync covers them.
    syncPath(parentOf(destination), true);
    return previousAtStaging;
}

// Syncs the contents first and each folder after them, so the root comes last.
void syncTree(const QString& root)
{
    const QDir folder(root);
    const auto entries = folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // Must come before isDir() and isFile(), which look through a link at its target.
        if (entry.isSymLink()) continue;
        if (entry.isDir()) {
            syncTree(entry.filePath());
        } else if (entry.isFile()) {
            syncPath(entry.filePath(), false);
        }
    }
    syncPath(root, true);
}

void removeTree(const QString& path) noexcept
{
    try {
        const QFileInfo info(path);
        removeBelow(AT_FDCWD, nativePath(info.absoluteFilePath()).constData());
    } catch (...) {
        // Nothing to do: a leftover staging folder is hidden and cleared by the next write.
    }
}

void copyFile(const QString& source, const QString& target)
{
    const int in = ::open(nativePath(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw PackageFileError::fromErrno(Op::copy, source);
    // O_EXCL makes an existing target an error. That path throws before the unlink below, so only
    // a file created here is ever deleted.
    const int out = ::open(nativePath(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        throw PackageFileError(Op::copy, target, error);
    }
    int error = 0;
    bool useRange = true;
    std::vector<char> buffer;
    for (;;) {
        ssize_t copied = -1;
        if (useRange) {
            copied = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
            // The call can't serve these files, so the loop changes to read and write for good.
            // The null offsets made it advance both descriptors' own positions, so the copy goes
            // on from where it stopped.
            if (copied < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
                useRange = false;
                continue;
            }
        } else {
            if (buffer.empty()) buffer.resize(size_t(PackageFolder::hashChunkSize));
            copied = ::read(in, buffer.data(), buffer.size());
            // write() may take fewer bytes than asked: of 1000 it may take 600, and the next turn
            // sends the remaining 400.
            for (ssize_t written = 0; copied > 0 && written < copied;) {
                const ssize_t step = ::write(out, buffer.data() + written, size_t(copied - written));
                if (step < 0) {
                    if (errno == EINTR) continue;
                    copied = -1;
                    break;
                }
                written += step;
            }
        }
        if (copied < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        if (copied == 0) break;
    }
    if (error == 0 && ::fsync(out) != 0) error = errno;
    ::close(in);
    // close() may still report a failed write; an earlier error is kept, as it is the first cause.
    if (::close(out) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(nativePath(target).constData());
        throw PackageFileError(Op::copy, target, error);
    }
}

bool linkFile(const QString& existing, const QString& target) noexcept
{
    return ::link(nativePath(existing).constData(), nativePath(target).constData()) == 0;
}

}  // namespace PackageStaging

void StagedPackageWrite::run(const PackageErrorCases& errors) const
{
    const auto observed = [this](StagingStep step) {
        if (observe) observe(step);
    };
    PackageStaging::removeLeftovers(destination);
    const QString staging = PackageStaging::stagingPathFor(destination);
    PackageFolder::makeFolder(staging);
    // From here on every way out, an exception included, clears the staging name. After a
    // successful swap there is nothing left there and the removal does nothing.
    struct Cleanup {
        QString path;
        ~Cleanup() { PackageStaging::removeTree(path); }
    } cleanup{staging};
    observed(StagingStep::stagingCreated);

    fill(staging);
    // The inventory is taken before the checksums file is written, so that file isn't listed in
    // itself. Whatever fill() makes must be complete by now.
    const auto files = PackageFolder::checksumInventory(staging, checkPathsInChecksums ? &errors : nullptr, hashing);
    PackageFolder::writeRecord(PackageFolder::joined(staging, PackageFolder::checksumsFileName),
                               ZoduzeProjectChecksumsV1::make(files));
    // Contents reach the disk before the rename, otherwise a crash could leave the destination
    // naming files whose data was never stored.
    PackageStaging::syncTree(staging);
    observed(StagingStep::checksumsWritten);

    verify(staging);
    observed(StagingStep::verified);
    if (stagedAndValidated) stagedAndValidated();

    // A given replace takes over the whole exchange, and the exchanged and previousRemoved steps
    // are then not reported from here.
    if (replace) {
        replace(staging, destination);
    } else {
        // After the exchange the staging name holds the previous copy, which the cleanup removes.
        PackageStaging::swapIn(staging, destination);
        observed(StagingStep::exchanged);
        PackageStaging::removeTree(staging);
        observed(StagingStep::previousRemoved);
    }
    // Reached only when nothing above threw.
    if (committed) committed();
}

}  // namespace zoduze

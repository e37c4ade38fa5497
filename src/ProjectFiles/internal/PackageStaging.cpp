#include "ProjectFiles/internal/PackageStaging.h"

#include "Domain/Coding/Text.h"
#include "Foundation/FileError.h"
#include "Foundation/Files.h"
#include "Foundation/FolderReplacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace zoduze {

namespace {

using Op = FileError::Kind;

// The regular files and the folders below `root` (symbolic links are not followed), each folder after
// everything inside it, `root` last.
void collectTree(const QString& root, QStringList& files, QStringList& folders)
{
    const QDir folder(root);
    const auto entries = folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink()) continue;
        if (entry.isDir()) {
            collectTree(entry.filePath(), files, folders);
        } else if (entry.isFile()) {
            files.append(entry.filePath());
        }
    }
    folders.append(root);
}

// Asks the system to start writing the file's bytes out; only a hint, so nothing fails here.
void startWriteback(const QString& path) noexcept
{
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
}

// Flushes one file's bytes, and what it takes to read them back (its size and block map), to disk.
void syncFileData(const QString& path)
{
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileError::fromErrno(Op::sync, path);
    const int result = ::fdatasync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0) throw FileError(Op::sync, path, error);
}

}  // namespace

namespace PackageStaging {

QString stagingPathFor(const QString& destination)
{
    const QFileInfo info(destination);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".staging");
}

void removeLeftovers(const QString& destination)
{
    // The hidden name is the destination's own: whatever bears it (a link is removed, not followed) would
    // otherwise stop every later save of the package.
    zoduze::removeTree(stagingPathFor(destination));
}

void syncTree(const QString& root)
{
    QStringList files;
    QStringList folders;
    collectTree(root, files, folders);
    // Every file's writing is started before the first one is waited for, so that the journal takes
    // them all in one commit instead of one commit per file. A file linked from the current package
    // was flushed when it was first written; only its link count changed since, which its data do not
    // need, so waiting for it costs nothing. The folders come last and make every name durable.
    for (const QString& file : std::as_const(files)) startWriteback(file);
    for (const QString& file : std::as_const(files)) syncFileData(file);
    for (const QString& folder : std::as_const(folders)) syncFolder(folder);
}

void copyFile(const QString& source, const QString& target)
{
    const int in = ::open(nativePath(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw FileError::fromErrno(Op::copy, source);
    const int out = ::open(nativePath(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        throw FileError(Op::copy, target, error);
    }
    int error = 0;
    bool useRange = true;
    std::vector<char> buffer;
    for (;;) {
        ssize_t copied = -1;
        if (useRange) {
            copied = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
            if (copied < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
                useRange = false;
                continue;
            }
        } else {
            if (buffer.empty()) buffer.resize(size_t(fileChunkBytes));
            copied = ::read(in, buffer.data(), buffer.size());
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
    if (::close(out) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(nativePath(target).constData());
        throw FileError(Op::copy, target, error);
    }
}

bool linkFile(const QString& existing, const QString& target) noexcept
{
    return ::link(nativePath(existing).constData(), nativePath(target).constData()) == 0;
}

}  // namespace PackageStaging

namespace {

// The error with the destination's path in place of the staging folder's, for a path inside it.
FileError namingDestination(const FileError& error, const QString& staging, const QString& destination)
{
    const QString& path = error.path();
    if (path == staging) return FileError(error.kind(), destination, error.systemError());
    if (path.startsWith(staging + u'/'))
        return FileError(error.kind(), destination + path.mid(staging.size()), error.systemError());
    return error;
}

}  // namespace

void StagedPackageWrite::run(void (*checkPath)(const QString&)) const
{
    const QString staging = PackageStaging::stagingPathFor(destination);
    try {
        runStaged(staging, checkPath);
    } catch (const FileError& error) {
        throw namingDestination(error, staging, destination);
    }
}

void StagedPackageWrite::runStaged(const QString& staging, void (*checkPath)(const QString&)) const
{
    const auto observed = [this](StagingStep step) {
        if (observe) observe(step);
    };
    // An interrupted replacement may have left the previous package parked with nothing in its place:
    // it is put back before anything else, so the clean-up below never meets the only copy.
    recoverOwnParkedFolder(destination);
    PackageStaging::removeLeftovers(destination);
    PackageFolder::makeFolder(staging);
    struct Cleanup {
        QString path;
        ~Cleanup() { removeTree(path); }
    } cleanup{staging};
    observed(StagingStep::stagingCreated);

    fill(staging);
    const auto files = PackageFolder::checksumInventory(staging, checkPathsInChecksums ? checkPath : nullptr, hashing);
    PackageFolder::writeStagedRecord(PackageFolder::joined(staging, PackageFolder::checksumsFileName),
                                     ZoduzeProjectChecksumsV1::make(files));
    PackageStaging::syncTree(staging);
    observed(StagingStep::checksumsWritten);

    verify(staging);
    observed(StagingStep::verified);
    if (stagedAndValidated) stagedAndValidated();

    if (replace) {
        replace(staging, destination);
    } else {
        // After the replacement the staging name holds the previous copy, if any, which goes now.
        replaceFolder(staging, destination);
        observed(StagingStep::exchanged);
        removeTree(staging);
        observed(StagingStep::previousRemoved);
    }
    if (committed) committed();
}

}  // namespace zoduze

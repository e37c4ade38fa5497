#include "ProjectFiles/internal/PackageStaging.h"

#include "Domain/Coding/Text.h"
#include "Foundation/FileError.h"
#include "Foundation/Files.h"
#include "Foundation/FolderReplacement.h"
#include "Foundation/Sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace zoduze {

namespace {

using Op = FileError::Kind;

// A descriptor closed when it goes.
struct OpenDescriptor {
    int fd = -1;
    OpenDescriptor() = default;
    explicit OpenDescriptor(int descriptor)
        : fd(descriptor)
    {
    }
    OpenDescriptor(OpenDescriptor&& other) noexcept
        : fd(std::exchange(other.fd, -1))
    {
    }
    OpenDescriptor& operator=(OpenDescriptor&&) = delete;
    ~OpenDescriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};

// The regular files and the folders that hold any entry below the open folder `folder` (symbolic links are
// not followed), as paths relative to the tree's root, each folder after everything inside it. The kinds
// come with the listing, so no entry is looked up on its own. Gives whether `folder` holds any entry.
bool collectStagedTree(OpenDescriptor folder, const QByteArray& prefix, const QString& root,
                       std::vector<QByteArray>& files, std::vector<QByteArray>& folders)
{
    DIR* listing = ::fdopendir(folder.fd);
    if (!listing) throw FileError::fromErrno(Op::sync, root + u'/' + QFile::decodeName(prefix));
    folder.fd = -1;  // the listing owns it now
    struct Listing {
        DIR* dir;
        ~Listing() { ::closedir(dir); }
    } owner{listing};
    const int fd = ::dirfd(listing);
    bool holdsAny = false;
    while (const dirent* entry = ::readdir(listing)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        holdsAny = true;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat status {};
            if (::fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_LNK;
        }
        const QByteArray relative = prefix.isEmpty() ? QByteArray(name) : prefix + '/' + name;
        if (type == DT_DIR) {
            OpenDescriptor inner(::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (inner.fd < 0) throw FileError::fromErrno(Op::sync, root + u'/' + QFile::decodeName(relative));
            // Flushing a folder makes its entries durable; an empty one has none, and its own name is made
            // durable with the folder that holds it.
            if (collectStagedTree(std::move(inner), relative, root, files, folders)) folders.push_back(relative);
        } else if (type == DT_REG) {
            files.push_back(relative);
        }
    }
    return holdsAny;
}

// Flushes the open files' bytes, and what it takes to read them back (their size and block map), to
// disk, and closes them.
void syncFileData(std::vector<std::pair<OpenDescriptor, QByteArray>>& opened, const QString& root)
{
    for (auto& [file, relative] : opened) {
        if (::fdatasync(file.fd) != 0) throw FileError::fromErrno(Op::sync, root + u'/' + QFile::decodeName(relative));
    }
    opened.clear();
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

Tree treeBelow(const QString& root)
{
    OpenDescriptor top(::open(nativePath(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (top.fd < 0) throw FileError::fromErrno(Op::sync, root);
    Tree tree;
    collectStagedTree(std::move(top), QByteArray(), root, tree.files, tree.folders);
    return tree;
}

void syncTree(const QString& root, const QSet<QByteArray>& flushed)
{
    syncTree(root, treeBelow(root), flushed);
}

void syncTree(const QString& root, const Tree& tree, const QSet<QByteArray>& flushed)
{
    // Every path below is opened relative to the root's own descriptor, and each file only once.
    OpenDescriptor top(::open(nativePath(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (top.fd < 0) throw FileError::fromErrno(Op::sync, root);
    const std::vector<QByteArray>& files = tree.files;
    const std::vector<QByteArray>& folders = tree.folders;
    // Every file's writing is started before the first one is waited for, so that the journal takes
    // them all in one commit instead of one commit per file. A file linked from the current package
    // was flushed when it was first written; only its link count changed since, which its data do not
    // need, so one the caller knows was flushed is not even opened. Files are held open between the two
    // steps a batch at a time, so that a package of many takes never runs out of descriptors. The
    // folders come last and make every name durable.
    constexpr std::size_t openFilesAtOnce = 128;
    std::vector<std::pair<OpenDescriptor, QByteArray>> opened;
    opened.reserve(std::min(files.size(), openFilesAtOnce));
    for (const QByteArray& relative : files) {
        if (flushed.contains(relative)) continue;
        OpenDescriptor file(::openat(top.fd, relative.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (file.fd < 0) throw FileError::fromErrno(Op::sync, root + u'/' + QFile::decodeName(relative));
        ::sync_file_range(file.fd, 0, 0, SYNC_FILE_RANGE_WRITE);  // only a hint, so nothing fails here
        opened.emplace_back(std::move(file), relative);
        if (opened.size() == openFilesAtOnce) syncFileData(opened, root);
    }
    syncFileData(opened, root);
    for (const QByteArray& relative : folders) {
        const QString path = root + u'/' + QFile::decodeName(relative);
        const OpenDescriptor folder(::openat(top.fd, relative.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.fd < 0) throw FileError::fromErrno(Op::sync, path);
        syncOpenFolder(folder.fd, path);
    }
    syncOpenFolder(top.fd, root);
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

// What PackageFolder::checksumInventory gives for the staged `tree` of `staging`: every regular file, except the
// checksum record, that no hidden name leads to.
QMap<QString, QString> stagedInventory(const QString& staging, const PackageStaging::Tree& tree,
                                       void (*checkPath)(const QString&), const PackageFolder::Hashing& hashing)
{
    QStringList paths;
    for (const QByteArray& relative : tree.files) {
        if (relative.startsWith('.') || relative.contains("/.")) continue;
        QString path = QFile::decodeName(relative);
        if (path != PackageFolder::checksumsFileName) paths.append(std::move(path));
    }
    // In the order of the paths, as a listing of the folder gives them, so that the first unsafe one is named.
    std::sort(paths.begin(), paths.end());
    QMap<QString, QString> files;
    for (const QString& path : paths) {
        if (checkPath) checkPath(path);
        files.insert(path, hashing.sha256(PackageFolder::joined(staging, path)));
    }
    return files;
}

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

void StagedPackageWrite::undoReplacement(const QString& staging, bool previousAtStaging) const
{
    if (previousAtStaging) {
        // The same exchange again: what was in the place goes back, the new package to the staging name.
        replaceFolder(staging, destination);
    } else if (::rename(nativePath(destination).constData(), nativePath(staging).constData()) != 0) {
        throw FileError::fromErrno(Op::move, destination);
    }
}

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
        ~Cleanup()
        {
            if (!path.isEmpty()) removeTree(path);
        }
    } cleanup{staging};
    observed(StagingStep::stagingCreated);

    fill(staging);
    // One walk of what `fill` staged serves both the checksum record and the flush; the record is the one entry
    // staged after it.
    PackageStaging::Tree tree = PackageStaging::treeBelow(staging);
    const auto files = stagedInventory(staging, tree, checkPathsInChecksums ? checkPath : nullptr, hashing);
    const QByteArray record = PackageFolder::jsonFileBytes(
        toJson(ZoduzeProjectChecksumsV1::make(files), Json::DateCoding{}));
    PackageFolder::writeStagedBytes(PackageFolder::joined(staging, PackageFolder::checksumsFileName), record);
    if (checksumsDigest) *checksumsDigest = sha256Hex(record);
    const QByteArray recordName = QFile::encodeName(PackageFolder::checksumsFileName);
    if (std::find(tree.files.begin(), tree.files.end(), recordName) == tree.files.end())
        tree.files.push_back(recordName);
    PackageStaging::syncTree(staging, tree, flushedFiles ? *flushedFiles : QSet<QByteArray>());
    observed(StagingStep::checksumsWritten);

    verify(staging);
    observed(StagingStep::verified);
    if (stagedAndValidated) stagedAndValidated();

    if (replace) {
        replace(staging, destination);
    } else {
        // After the replacement the staging name holds the previous copy, if any, which goes now.
        bool previousAtStaging = false;
        try {
            previousAtStaging = replaceFolder(staging, destination);
        } catch (const FileError&) {
            // The place emptied under the exchange (the package was moved or deleted): that is what the writer
            // is told, not which rename failed.
            if (checkReplaced && !PackageFolder::exists(destination)) checkReplaced(nullptr);
            throw;
        }
        observed(StagingStep::exchanged);
        if (checkReplaced) {
            try {
                checkReplaced(previousAtStaging ? &staging : nullptr);
            } catch (...) {
                try {
                    undoReplacement(staging, previousAtStaging);
                } catch (const FileError&) {
                    // What came out of the place is the only copy of it: it stays at the staging name rather than
                    // going with the clean-up.
                    if (previousAtStaging) cleanup.path.clear();
                }
                throw;
            }
        }
        removeTree(staging);
        cleanup.path.clear();
        observed(StagingStep::previousRemoved);
    }
    if (committed) committed();
}

}  // namespace zoduze

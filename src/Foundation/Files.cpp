#include "Foundation/Files.h"

#include "Foundation/FileError.h"
#include "Foundation/Sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zoduze {

namespace {

using Kind = FileError::Kind;

struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);  // only ever read from: closing cannot lose data
    }
};

// `isFolder`: what the parent's listing said the entry is, when it said it; otherwise it is looked up.
void removeBelow(int parentFd, const char* name, std::optional<bool> isFolder = std::nullopt) noexcept
{
    if (!isFolder) {
        struct stat status {};
        if (::fstatat(parentFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return;
        isFolder = S_ISDIR(status.st_mode);
    }
    if (!*isFolder) {
        ::unlinkat(parentFd, name, 0);
        return;
    }
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        if (DIR* dir = ::fdopendir(fd)) {
            std::vector<std::pair<std::string, std::optional<bool>>> entries;
            while (dirent* entry = ::readdir(dir)) {
                if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
                entries.emplace_back(
                    entry->d_name, entry->d_type == DT_UNKNOWN ? std::nullopt : std::optional(entry->d_type == DT_DIR));
            }
            for (const auto& [child, childIsFolder] : entries) removeBelow(fd, child.c_str(), childIsFolder);
            ::closedir(dir);  // closes fd
        } else {
            ::close(fd);
        }
    }
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

std::atomic<qint64> hashedByteCount{0};

void collectRegularFiles(const QString& folder, const QString& prefix, QStringList& out)
{
    DIR* dir = ::opendir(nativePath(folder).constData());
    if (!dir) return;  // an unreadable folder contributes nothing
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.') continue;  // hidden, ".", ".."
        const QString entryName = QFile::decodeName(name);
        const QString path = folder + QLatin1Char('/') + entryName;
        // The listing tells most file systems' kinds of entry; only where it does not is the entry looked up.
        bool isFolder = entry->d_type == DT_DIR;
        bool isFile = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat status {};
            if (::lstat(nativePath(path).constData(), &status) != 0) {
                const FileError error = FileError::fromErrno(Kind::read, path);
                ::closedir(dir);
                throw error;
            }
            isFolder = S_ISDIR(status.st_mode);
            isFile = S_ISREG(status.st_mode);
        }
        const QString relative = prefix.isEmpty() ? entryName : prefix + QLatin1Char('/') + entryName;
        if (isFolder) {
            collectRegularFiles(path, relative, out);
        } else if (isFile) {
            out.append(relative);
        }
    }
    ::closedir(dir);
}

}  // namespace

void writeAtomically(const QString& path, const QByteArray& bytes)
{
    // Unbuffered, so that a write the disk refuses fails right here with its own reason; a buffered
    // device would only meet the failure while committing, where it can go unnoticed.
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) throw FileError::fromErrno(Kind::write, path);
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        const FileError error = FileError::fromErrno(Kind::write, path);
        file.cancelWriting();
        throw error;
    }
    errno = 0;
    if (!file.commit()) throw FileError::fromErrno(Kind::write, path);
    syncFolder(QFileInfo(path).absolutePath());
}

QByteArray readRegularFile(const QString& path, qint64 maxBytes)
{
    // Not following a final link and not waiting for a writer: a link to a device or a pipe in the
    // file's place is refused at once instead of being read without end or blocking for good.
    Descriptor file;
    file.fd = ::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0) {
        if (errno == ELOOP) throw FileError(Kind::notRegularFile, path);
        throw FileError::fromErrno(Kind::read, path);
    }
    struct stat status {};
    if (::fstat(file.fd, &status) != 0) throw FileError::fromErrno(Kind::read, path);
    if (!S_ISREG(status.st_mode)) throw FileError(Kind::notRegularFile, path);
    if (qint64(status.st_size) > maxBytes) throw FileError(Kind::tooLarge, path);

    // The file may grow while it is read: never take in more than the bound allows.
    QByteArray bytes;
    bytes.resize(qsizetype(std::min<qint64>(qint64(status.st_size), maxBytes) + 1));
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > maxBytes) throw FileError(Kind::tooLarge, path);
            bytes.resize(qsizetype(std::min<qint64>(filled * 2, maxBytes + 1)));
        }
        const ssize_t count = ::read(file.fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (count < 0) {
            if (errno == EINTR) continue;
            throw FileError::fromErrno(Kind::read, path);
        }
        if (count == 0) break;
        filled += count;
    }
    if (filled > maxBytes) throw FileError(Kind::tooLarge, path);
    bytes.truncate(qsizetype(filled));
    return bytes;
}

QByteArray readChosenFile(const QString& path, qint64 maxBytes)
{
    const QFileInfo chosen(path);
    if (!chosen.isSymLink()) return readRegularFile(path, maxBytes);
    // Every link on the way is resolved here; a target swapped for another link meanwhile is refused below.
    const QString target = chosen.canonicalFilePath();
    if (target.isEmpty()) throw FileError(Kind::read, path, ENOENT);
    try {
        return readRegularFile(target, maxBytes);
    } catch (const FileError& error) {
        throw FileError(error.kind(), path, error.systemError());
    }
}

QString sha256File(const QString& path)
{
    Descriptor file;
    file.fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0) throw FileError::fromErrno(Kind::read, path);
    // Most files hashed are small records: a buffer that fits the file (one more byte to see its end)
    // spares them clearing and mapping a whole chunk each time.
    constexpr qint64 smallestChunkBytes = 65536;
    struct stat status {};
    const qint64 size = ::fstat(file.fd, &status) == 0 ? qint64(status.st_size) : fileChunkBytes;
    const auto chunkSize = static_cast<size_t>(std::clamp<qint64>(size + 1, smallestChunkBytes, fileChunkBytes));
    const auto chunk = std::make_unique_for_overwrite<char[]>(chunkSize);
    Sha256Stream hash;
    for (;;) {
        const ssize_t count = ::read(file.fd, chunk.get(), chunkSize);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw FileError::fromErrno(Kind::read, path);
        }
        if (count == 0) break;
        hash.addData(QByteArrayView(chunk.get(), count));
        hashedByteCount.fetch_add(count, std::memory_order_relaxed);
    }
    return hash.hexResult();
}

qint64 sha256BytesRead()
{
    return hashedByteCount.load(std::memory_order_relaxed);
}

QStringList regularFiles(const QString& folder)
{
    QStringList paths;
    collectRegularFiles(QDir::cleanPath(folder), QString(), paths);
    std::sort(paths.begin(), paths.end());
    return paths;
}

void syncFolder(const QString& path)
{
    Descriptor folder;
    folder.fd = ::open(nativePath(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder.fd < 0) throw FileError::fromErrno(Kind::sync, path);
    syncOpenFolder(folder.fd, path);
}

void syncOpenFolder(int fd, const QString& path)
{
    // Some file systems (network shares) cannot flush a folder; their entries are as durable as they get.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) throw FileError::fromErrno(Kind::sync, path);
}

void removeTree(const QString& path) noexcept
{
    try {
        removeBelow(AT_FDCWD, nativePath(QFileInfo(path).absoluteFilePath()).constData());
    } catch (...) {
        // Only the path's conversion can throw; nothing was removed.
    }
}

}  // namespace zoduze

#include "ProjectFiles/internal/PackageFolder.h"

#include "Domain/Coding/FileName.h"
#include "Foundation/FileError.h"
#include "Foundation/Files.h"
#include "Foundation/RelativePath.h"
#include "Foundation/Sha256.h"
#include "ProjectFiles/internal/PackageDigestRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace zoduze::PackageFolder {

namespace {

using Op = FileError::Kind;

// A remembered digest is only worth keeping for a while; a long session of many songs must not grow
// the record without bound.
constexpr qsizetype maximumRememberedDigests = 4096;
// Small files cost less to hash again than to keep track of.
constexpr qint64 smallestRememberedFile = 65536;

}  // namespace

QByteArray jsonFileBytes(const Json::Value& value)
{
    return Json::write(value, Json::WriteOptions{true, false, true});
}

std::optional<QString> VerifiedDigests::digest(const FileIdentity& identity) const
{
    auto it = m_entries.constFind({identity.device, identity.inode});
    if (it == m_entries.constEnd() || !(it->identity == identity)) return std::nullopt;
    return it->digest;
}

void VerifiedDigests::remember(const FileIdentity& identity, const QString& digest)
{
    if (m_entries.size() >= maximumRememberedDigests) m_entries.clear();
    m_entries.insert({identity.device, identity.inode}, Entry{identity, digest});
}

QString Hashing::sha256(const QString& path) const
{
    // The file's stat data are taken once, before it is read, and serve every question below.
    std::optional<FileIdentity> before;
    if (record) {
        if (auto status = FileStatus::of(path)) {
            if (auto recorded = record->trusted(*status)) return *recorded;
            before = status->identity;
        }
    }
    if (digests && !before) before = FileIdentity::of(path);
    if (digests && reuse && before) {
        if (auto known = digests->digest(*before)) return *known;
    }
    QString digest = sha256File(path);
    // With a record, every file read is remembered: its caller may record what it verified for a later run.
    if (digests && before && (before->size >= smallestRememberedFile || record)) {
        // Only a file that did not change while it was read may be trusted later.
        const auto after = FileIdentity::of(path);
        if (after && *after == *before) digests->remember(*after, digest);
    }
    return digest;
}

QMap<QString, QString> checksumInventory(const QString& root, void (*checkPath)(const QString&), const Hashing& hashing)
{
    QMap<QString, QString> files;
    for (const QString& path : regularFiles(root)) {
        if (path == checksumsFileName) continue;
        if (checkPath) checkPath(path);
        files.insert(path, hashing.sha256(joined(root, path)));
    }
    return files;
}

QString safeFileName(const QString& name, SafeNameStyle style)
{
    return FileName::safe(
        name, style == SafeNameStyle::project ? QStringLiteral("original") : QStringLiteral("original-audio"));
}

qint64 fileSize(const QString& path)
{
    struct stat status {};
    if (::stat(nativePath(path).constData(), &status) != 0) throw FileError::fromErrno(Op::read, path);
    return qint64(status.st_size);
}

bool isDirectory(const QString& path)
{
    struct stat status {};
    return ::stat(nativePath(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool exists(const QString& path)
{
    struct stat status {};
    return ::lstat(nativePath(path).constData(), &status) == 0;
}

void makeFolder(const QString& path)
{
    // A package's folders are made one level at a time, each in one that exists; one whose parents are missing
    // is made with them. A failure gives the system's own reason (no permission, a file in the way), not a
    // made-up one.
    const QByteArray native = nativePath(path);
    if (::mkdir(native.constData(), 0777) == 0) return;
    int error = errno;
    if (isDirectory(path)) return;
    if (error == ENOENT) {
        if (QDir().mkpath(path)) return;
        error = ::mkdir(native.constData(), 0777) == 0 ? 0 : errno;
        if (error == 0) return;
    }
    throw FileError(Op::create, path, error);
}

void writeJsonFile(const QString& path, const Json::Value& value)
{
    writeAtomically(path, jsonFileBytes(value));
}

void writeStagedJsonFile(const QString& path, const Json::Value& value)
{
    writeStagedBytes(path, jsonFileBytes(value));
}

std::optional<FileIdentity> writeStagedBytes(const QString& path, const QByteArray& bytes)
{
    const QByteArray native = nativePath(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw FileError::fromErrno(Op::write, path);
    int error = 0;
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t step = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (step < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        if (step == 0) {
            error = EIO;
            break;
        }
        written += step;
    }
    struct stat status {};
    const bool known = error == 0 && ::fstat(fd, &status) == 0;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(native.constData());
        throw FileError(Op::write, path, error);
    }
    if (!known) return std::nullopt;
    return FileIdentity{quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
                        qint64(status.st_mtim.tv_sec) * 1000000000 + qint64(status.st_mtim.tv_nsec)};
}

namespace {

// Whether the open file holds exactly `bytes`: read a chunk at a time, so that comparing a long song's file takes
// no buffer of its size.
bool holdsBytes(int fd, QByteArrayView bytes) noexcept
{
    constexpr qsizetype chunkBytes = 65536;
    std::vector<char> chunk(size_t(std::min<qsizetype>(bytes.size(), chunkBytes) + 1));
    qsizetype compared = 0;
    for (;;) {
        const ssize_t count = ::read(fd, chunk.data(), chunk.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return false;
        if (count == 0) return compared == bytes.size();
        if (count > bytes.size() - compared
            || !std::equal(chunk.data(), chunk.data() + count, bytes.constData() + compared))
            return false;
        compared += count;
    }
}

// Whether the regular file at `current` holds exactly `bytes`; then it is linked at `path`, and
// `linkedIdentity` is the identity it has there. False leaves nothing at `path`.
bool linkUnchangedFile(const QString& path, const QByteArray& bytes, const QString& current,
                       std::optional<FileIdentity>& linkedIdentity) noexcept
{
    const QByteArray source = nativePath(current);
    const int fd = ::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat before {};
    const bool same = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode) && qint64(before.st_size) == bytes.size()
        && holdsBytes(fd, bytes);
    ::close(fd);
    if (!same) return false;
    const QByteArray target = nativePath(path);
    if (::link(source.constData(), target.constData()) != 0) return false;
    // The name may have been given to another file, or the file written over, since it was read.
    struct stat linked {};
    if (::lstat(target.constData(), &linked) == 0 && linked.st_dev == before.st_dev && linked.st_ino == before.st_ino
        && linked.st_size == before.st_size && linked.st_mtim.tv_sec == before.st_mtim.tv_sec
        && linked.st_mtim.tv_nsec == before.st_mtim.tv_nsec) {
        linkedIdentity = FileIdentity{quint64(linked.st_dev), quint64(linked.st_ino), qint64(linked.st_size),
                                      qint64(linked.st_mtim.tv_sec) * 1000000000 + qint64(linked.st_mtim.tv_nsec)};
        return true;
    }
    ::unlink(target.constData());
    return false;
}

}  // namespace

QString writeStagedFileBytes(const QString& path, const QByteArray& bytes, const QString& current,
                             VerifiedDigests& digests, std::optional<FileIdentity>* stagedIdentity)
{
    std::optional<FileIdentity> identity;
    if (current.isEmpty() || !linkUnchangedFile(path, bytes, current, identity))
        identity = writeStagedBytes(path, bytes);
    QString digest = sha256Hex(bytes);
    if (identity) digests.remember(*identity, digest);
    if (stagedIdentity) *stagedIdentity = identity;
    return digest;
}

bool linkKnownFile(const QString& path, const QString& current, const FileStatus& status)
{
    if (FileStatus::of(current) != status) return false;
    const QByteArray target = nativePath(path);
    if (::link(nativePath(current).constData(), target.constData()) != 0) return false;
    // The name may have been given to another file since its status was taken.
    if (FileIdentity::of(path) == status.identity) return true;
    ::unlink(target.constData());
    return false;
}

bool fileHoldsBytes(const QString& path, QByteArrayView bytes)
{
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status {};
    const bool same = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && qint64(status.st_size) == bytes.size()
        && holdsBytes(fd, bytes);
    ::close(fd);
    return same;
}

QString digestOf(const QString& root, const QString& relativePath, const VerifiedFiles& verified,
                 const Hashing& hashing)
{
    const auto known = verified.constFind(relativePath);
    return known != verified.constEnd() ? *known : hashing.sha256(joined(root, relativePath));
}

QString joined(const QString& root, const QString& relativePath)
{
    return root + QLatin1Char('/') + relativePath;
}

}  // namespace zoduze::PackageFolder

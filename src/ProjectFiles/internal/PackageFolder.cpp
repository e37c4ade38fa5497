#include "ProjectFiles/internal/PackageFolder.h"

#include "Foundation/FileError.h"
#include "Foundation/Files.h"
#include "Foundation/RelativePath.h"
#include "ProjectFiles/internal/PackageDigestRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zoduze::PackageFolder {

namespace {

using Op = FileError::Kind;

// A remembered digest is only worth keeping for a while; a long session of many songs must not grow
// the record without bound.
constexpr qsizetype maximumRememberedDigests = 4096;
// Small files cost less to hash again than to keep track of.
constexpr qint64 smallestRememberedFile = 65536;

QByteArray jsonFileBytes(const Json::Value& value)
{
    return Json::write(value, Json::WriteOptions{true, false, true});
}

}  // namespace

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
    if (record) {
        if (auto status = FileStatus::of(path)) {
            if (auto recorded = record->trusted(*status)) return *recorded;
        }
    }
    if (digests && reuse) {
        if (auto identity = FileIdentity::of(path)) {
            if (auto known = digests->digest(*identity)) return *known;
        }
    }
    const auto before = digests ? FileIdentity::of(path) : std::nullopt;
    QString digest = sha256File(path);
    if (digests && before && before->size >= smallestRememberedFile) {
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
    QString mapped;
    mapped.reserve(name.size());
    bool lastWasDash = false;
    for (char32_t scalar : name.toUcs4()) {
        const bool kept = QChar::isLetterOrNumber(scalar) || QChar::isMark(scalar) || scalar == U'.' || scalar == U'_'
            || scalar == U'-';
        const char32_t out = kept ? scalar : U'-';
        if (out == U'-') {
            if (lastWasDash) continue;
            lastWasDash = true;
        } else {
            lastWasDash = false;
        }
        mapped.append(QString::fromUcs4(&out, 1));
    }
    const auto trimDashes = [](const QString& text) {
        qsizetype start = 0;
        qsizetype end = text.size();
        while (start < end && text[start] == QLatin1Char('-')) ++start;
        while (end > start && text[end - 1] == QLatin1Char('-')) --end;
        return text.mid(start, end - start);
    };
    if (style == SafeNameStyle::project) {
        QString trimmed = trimDashes(mapped);
        if (trimmed.isEmpty()) trimmed = QStringLiteral("original");
        return Text::graphemePrefix(trimmed, 160);
    }
    QString trimmed = trimDashes(Text::graphemePrefix(mapped, 160));
    return trimmed.isEmpty() ? QStringLiteral("original-audio") : trimmed;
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
    if (isDirectory(path)) return;
    if (!QDir().mkpath(path)) throw FileError(Op::create, path, EIO);
}

void writeJsonFile(const QString& path, const Json::Value& value)
{
    writeAtomically(path, jsonFileBytes(value));
}

void writeStagedJsonFile(const QString& path, const Json::Value& value)
{
    const QByteArray bytes = jsonFileBytes(value);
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
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(native.constData());
        throw FileError(Op::write, path, error);
    }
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

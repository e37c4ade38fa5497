#include "Foundation/FileDigestRecord.h"

#include "Foundation/Files.h"

#include <QFile>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <exception>

namespace zoduze {

namespace {

// Enough for the takes of many songs; older entries make way for newer ones.
constexpr qsizetype maximumDigestRecordEntries = 4096;
// Far more than the entries take, so a file that is not a record is refused unread.
constexpr qint64 maximumDigestRecordBytes = 4 * 1024 * 1024;
// The first line of a record; a file that starts otherwise (an older or foreign one) holds no entries.
const QByteArray digestRecordHeader = QByteArrayLiteral("zoduze-file-digests 2");

qint64 nanosecondsOf(const timespec& time)
{
    return qint64(time.tv_sec) * 1000000000 + qint64(time.tv_nsec);
}

bool isDigestBytes(const QByteArray& text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

template <typename Integer>
bool parseDigestRecordNumber(const QByteArray& text, Integer& result)
{
    const auto [end, error] = std::from_chars(text.constData(), text.constData() + text.size(), result);
    return error == std::errc() && end == text.constData() + text.size() && !text.isEmpty();
}

// Puts `bytes` in the file's place by a rename, so that a reader finds the previous record or the whole
// new one. The record is not flushed: it only saves reading audio again, and what a crash can leave of an
// unflushed file is the previous record (still judged by its own write time), an empty or cut file (which
// loads as no record), never entries vouching for other stat data. Waiting for the disk on every save would
// cost more than the record saves. False when the record could not be replaced.
bool replaceDigestRecordUnflushed(const QString& path, const QByteArray& bytes) noexcept
{
    try {
        const QByteArray target = QFile::encodeName(path);
        const QByteArray partial = QFile::encodeName(
            path + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".partial"));
        const int fd = ::open(partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        bool written = true;
        for (qsizetype done = 0; written && done < bytes.size();) {
            const ssize_t step = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (step < 0 && errno == EINTR) continue;
            written = step > 0;
            if (written) done += step;
        }
        written = ::close(fd) == 0 && written;
        if (written && ::rename(partial.constData(), target.constData()) == 0) return true;
        ::unlink(partial.constData());
    } catch (...) {
        // Only the paths' conversion can throw; nothing was written.
    }
    return false;
}

}  // namespace

std::optional<FileIdentity> FileIdentity::of(const QString& path)
{
    const auto status = FileStatus::of(path);
    return status ? std::optional(status->identity) : std::nullopt;
}

std::optional<FileStatus> FileStatus::of(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    FileStatus result;
    result.identity.device = quint64(status.st_dev);
    result.identity.inode = quint64(status.st_ino);
    result.identity.size = qint64(status.st_size);
    result.identity.modifiedNanoseconds = nanosecondsOf(status.st_mtim);
    result.changedNanoseconds = nanosecondsOf(status.st_ctim);
    return result;
}

FileDigestRecord::FileDigestRecord(QString path)
    : m_path(std::move(path))
{
}

std::optional<QString> FileDigestRecord::trusted(const FileStatus& status)
{
    refresh();
    for (const Entry& entry : std::as_const(m_entries)) {
        if (entry.status == status) return entry.digest;
    }
    return std::nullopt;
}

void FileDigestRecord::update(const QList<std::pair<QString, QString>>& files, const VerifiedDigest& verified)
{
    refresh();
    QList<Entry> fresh;
    for (const auto& [path, digest] : files) {
        const auto status = FileStatus::of(path);
        if (status && verified(status->identity) == digest) fresh.append({*status, digest});
    }
    if (std::all_of(fresh.begin(), fresh.end(), [this](const Entry& entry) { return m_entries.contains(entry); }))
        return;

    QList<Entry> entries = fresh;
    for (const Entry& entry : std::as_const(m_entries)) {
        if (entries.size() >= maximumDigestRecordEntries) break;
        const bool replaced = std::any_of(fresh.begin(), fresh.end(), [&](const Entry& newer) {
            return newer.status.identity.device == entry.status.identity.device
                && newer.status.identity.inode == entry.status.identity.inode;
        });
        if (!replaced) entries.append(entry);
    }
    entries.resize(std::min(entries.size(), maximumDigestRecordEntries));
    store(entries);
}

void FileDigestRecord::forget(const FileIdentity& identity)
{
    refresh();
    QList<Entry> entries = m_recorded;
    const auto removed = entries.removeIf([&](const Entry& entry) {
        return entry.status.identity.device == identity.device && entry.status.identity.inode == identity.inode;
    });
    if (removed > 0) store(entries);
}

void FileDigestRecord::store(const QList<Entry>& entries)
{
    // One line per file: device, inode, size, modification and status-change times, digest.
    QByteArray bytes = digestRecordHeader + '\n';
    for (const Entry& entry : entries) {
        const FileIdentity& identity = entry.status.identity;
        bytes += QByteArray::number(identity.device) + ' ' + QByteArray::number(identity.inode) + ' '
            + QByteArray::number(identity.size) + ' ' + QByteArray::number(identity.modifiedNanoseconds) + ' '
            + QByteArray::number(entry.status.changedNanoseconds) + ' ' + entry.digest.toLatin1() + '\n';
    }
    if (!replaceDigestRecordUnflushed(m_path, bytes)) return;  // the previous record is left as it was and stays valid
    m_seen = FileIdentity::of(m_path);
    m_entries.clear();
    m_recorded = entries;
    if (!m_seen) return;
    for (const Entry& entry : entries) {
        if (entry.status.identity.modifiedNanoseconds < m_seen->modifiedNanoseconds) m_entries.append(entry);
    }
}

void FileDigestRecord::refresh()
{
    const auto current = FileIdentity::of(m_path);
    if (!current || current != m_seen) load();
}

void FileDigestRecord::load()
{
    m_seen.reset();
    m_entries.clear();
    m_recorded.clear();
    const auto before = FileIdentity::of(m_path);
    if (!before) return;
    QList<Entry> entries;
    try {
        const QList<QByteArray> lines = readRegularFile(m_path, maximumDigestRecordBytes).split('\n');
        // A whole record ends with a line break, so its last piece is empty; a cut one is refused.
        if (lines.size() < 2 || lines.first() != digestRecordHeader || !lines.last().isEmpty()) return;
        for (qsizetype index = 1; index + 1 < lines.size(); ++index) {
            const QList<QByteArray> fields = lines[index].split(' ');
            Entry entry;
            FileIdentity& identity = entry.status.identity;
            if (fields.size() != 6 || !parseDigestRecordNumber(fields[0], identity.device)
                || !parseDigestRecordNumber(fields[1], identity.inode)
                || !parseDigestRecordNumber(fields[2], identity.size)
                || !parseDigestRecordNumber(fields[3], identity.modifiedNanoseconds)
                || !parseDigestRecordNumber(fields[4], entry.status.changedNanoseconds) || !isDigestBytes(fields[5]))
                return;
            entry.digest = QString::fromLatin1(fields[5]);
            entries.append(std::move(entry));
        }
    } catch (const std::exception&) {
        return;  // unreadable: rebuilt by the next update
    }
    // A record replaced while it was read is judged again next time, against its own write time.
    if (FileIdentity::of(m_path) != before) return;
    m_seen = before;
    m_recorded = entries;
    for (const Entry& entry : std::as_const(entries)) {
        if (entry.status.identity.modifiedNanoseconds < before->modifiedNanoseconds) m_entries.append(entry);
    }
}

}  // namespace zoduze

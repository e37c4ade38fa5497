#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace zoduze {

// Which bytes a path holds right now, as far as the file system can tell without reading them.
// Hard links share one identity; a change of the bytes changes the size or the modification time.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNanoseconds = 0;

    // Absent when the path is not a regular file (symbolic links are not followed).
    static std::optional<FileIdentity> of(const QString& path);

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity with the time of the file's last status change, which every write, link, unlink and
// change of permissions moves and which, unlike the modification time, no program can set back.
struct FileStatus {
    FileIdentity identity;
    qint64 changedNanoseconds = 0;

    // Absent when the path is not a regular file (symbolic links are not followed).
    static std::optional<FileStatus> of(const QString& path);

    friend bool operator==(const FileStatus&, const FileStatus&) = default;
};

// The digests a store verified itself, kept on disk so that the next run does not read unchanged audio
// again. Like a version-control index, each entry holds a file's device, inode, size, modification and
// status-change times with the digest of its bytes, and the record's own modification time tells when
// those stat data were taken: a file is trusted only while its stat data are exactly the recorded ones
// and it was last modified strictly before the record was written. A file modified in the same tick as
// the record ("racy") could have changed again after its stat data were taken without changing them, so
// it is read again. A missing, damaged or foreign record counts as empty and is rebuilt by the next
// update. Touched by one thread at a time (its store's).
class FileDigestRecord {
public:
    // The digest that the store itself computed from the bytes of the file with this identity, if any.
    using VerifiedDigest = std::function<std::optional<QString>(const FileIdentity&)>;

    explicit FileDigestRecord(QString path);

    const QString& path() const { return m_path; }

    // The recorded digest of the file with this status, when the record vouches for it.
    std::optional<QString> trusted(const FileStatus& status);

    // Records each file (an absolute path with the digest it was verified to have) whose current identity
    // `verified` gives that very digest for, keeping the newest entries, and writes the record when that
    // changed it. Never throws: a record that cannot be read or written costs a later read of the files,
    // nothing else.
    void update(const QList<std::pair<QString, QString>>& files, const VerifiedDigest& verified);

    // Drops the entry of the file that had this identity, which its store removed: nothing of a removed file
    // stays behind. Never throws, as `update`.
    void forget(const FileIdentity& identity);

private:
    struct Entry {
        FileStatus status;
        QString digest;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // Writes the record with these entries, and keeps those it may trust from now on.
    void store(const QList<Entry>& entries);
    // Reads the file again unless it is the one last read or written.
    void refresh();
    void load();

    QString m_path;
    // The record file as last read or written; its modification time is when the entries were taken.
    std::optional<FileIdentity> m_seen;
    // Newest first; racy entries are left out.
    QList<Entry> m_entries;
    // Every entry the record holds, racy ones too.
    QList<Entry> m_recorded;
};

}  // namespace zoduze

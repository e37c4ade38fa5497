#pragma once

#include "Foundation/StudioError.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <utility>

namespace zoduze {

// The archive library refused to write or read an archive; carries its own reason.
class ZipArchiveError final : public StudioError {
public:
    ZipArchiveError(QString path, QString reason)
        : m_path(std::move(path))
        , m_reason(std::move(reason))
    {
    }
    QString message() const override;
    const QString& path() const { return m_path; }
    const QString& reason() const { return m_reason; }

private:
    QString m_path;
    QString m_reason;
};

namespace ZipArchive {

// A whole ZIP archive in memory with the entries in the given order, each stored without compression.
QByteArray stored(const QList<std::pair<QString, QByteArray>>& entries);

// An archive opened for reading. Throws ZipArchiveError when the file is not a readable archive.
class Reader {
public:
    explicit Reader(const QString& path);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // A few kilobytes of archive can inflate to gigabytes; no entry is extracted beyond this size. The
    // parts of any lyric sheet stay far below it.
    static constexpr qint64 maximumEntryBytes = 64 * 1024 * 1024;

    // An entry at exactly this path, letter case included.
    bool contains(const QString& entryPath) const;
    // The entry's whole contents, its CRC-32 checked. Throws ZipArchiveError, also for an entry larger
    // than `maximumEntryBytes`.
    QByteArray extract(const QString& entryPath) const;

private:
    struct Handle;
    QString m_path;
    std::unique_ptr<Handle> m_handle;
};

}  // namespace ZipArchive
}  // namespace zoduze

#pragma once

#include "Foundation/StudioError.h"

#include <QString>
#include <QStringList>

// File utilities that every verified folder format shares: the streamed digest and the listing of a
// folder's regular files. Paths are absolute local paths; listed paths are relative and use "/".
namespace zoduze {

// A file or folder could not be opened, read, written, copied, moved or removed: the operating
// system's reason passes through as it was given.
class FileAccessError final : public StudioError {
public:
    FileAccessError(QString operation, QString path, QString reason);

    const QString& operation() const { return m_operation; }
    const QString& path() const { return m_path; }
    const QString& reason() const { return m_reason; }
    QString message() const override;

private:
    QString m_operation;
    QString m_path;
    QString m_reason;
};

namespace FileDigest {

// Files are hashed in pieces of this size so that large audio never sits in memory whole.
inline constexpr qint64 chunkBytes = 1048576;

// SHA-256 of the file's bytes as 64 lower-case hexadecimal digits. Throws FileAccessError.
QString sha256(const QString& path);

// Relative paths of the regular files below `root`, in ascending text order. Hidden entries (names
// beginning with ".") are skipped and hidden folders not entered; symbolic links and other special
// entries are never listed or followed. A root that cannot be listed gives an empty list.
QStringList regularFilePaths(const QString& root);

}  // namespace FileDigest
}  // namespace zoduze

#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

// Reading and writing whole files safely. Every function throws FileError.
namespace zoduze {

// The bytes of a path as the system calls take them.
inline QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// Replaces the file at `path` with `bytes` in one atomic step and makes the change durable: the bytes go
// to a temporary sibling with every write checked, the sibling is flushed and renamed over the file, and
// the parent folder is flushed. On any failure (a full disk, a file-size limit) the previous file is left
// byte for byte and the error carries the system's reason.
void writeAtomically(const QString& path, const QByteArray& bytes);

// The bytes of the plain file at `path`, read only when it is one: a symbolic link, folder, device or pipe
// is refused without being read (and without waiting on a pipe), as is a file larger than `maxBytes`.
QByteArray readRegularFile(const QString& path, qint64 maxBytes);

// The bytes of a file a person picked themselves (in a file panel, or handed over by the desktop): a symbolic
// link they picked is theirs to pick, so it is resolved once and the rules of `readRegularFile` apply to
// its target. Errors name `path` as it was picked. Files inside a package never come through here.
QByteArray readChosenFile(const QString& path, qint64 maxBytes);

// Large files (audio) are read in pieces of this size, so that none sits in memory whole.
inline constexpr qint64 fileChunkBytes = 1048576;

// SHA-256 of the file's bytes as 64 lower-case hexadecimal digits, read in pieces of at most `fileChunkBytes`.
// A symbolic link is followed.
QString sha256File(const QString& path);

// How many bytes `sha256File` has read in this process, on every thread: lets tests tell a digest taken
// on trust from one read from the disk.
qint64 sha256BytesRead();

// Relative paths ("/" between the pieces) of the regular files below `folder`, in ascending text order.
// Hidden entries (names beginning with ".") are skipped and hidden folders not entered; symbolic links
// and special files (pipes, devices, sockets) are never listed or followed. A folder that cannot be
// listed contributes nothing, so a missing `folder` gives an empty list; an entry that is listed but
// cannot be examined throws.
QStringList regularFiles(const QString& folder);

// Flushes a folder's entries (names created, renamed or removed in it) to disk.
void syncFolder(const QString& path);
// The same for a folder already open as `fd`; `path` names it in an error.
void syncOpenFolder(int fd, const QString& path);

// Removes a folder and everything below it, or a single file, never following symbolic links; failures
// are ignored (what remains is hidden leftover that its owner clears later).
void removeTree(const QString& path) noexcept;

}  // namespace zoduze

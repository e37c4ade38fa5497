#pragma once

#include <QByteArray>
#include <QString>

// Reading and writing whole files safely. Every function throws FileError.
namespace zoduze {

// Replaces the file at `path` with `bytes` in one atomic step and makes the change durable: the bytes go
// to a temporary sibling with every write checked, the sibling is flushed and renamed over the file, and
// the parent folder is flushed. On any failure (a full disk, a file-size limit) the previous file is left
// byte for byte and the error carries the system's reason.
void writeAtomically(const QString& path, const QByteArray& bytes);

// The bytes of the plain file at `path`, read only when it is one: a symbolic link, folder, device or pipe
// is refused without being read (and without waiting on a pipe), as is a file larger than `maxBytes`.
QByteArray readRegularFile(const QString& path, qint64 maxBytes);

// Flushes a folder's entries (names created, renamed or removed in it) to disk.
void syncFolder(const QString& path);

// Removes a folder and everything below it, or a single file, never following symbolic links; failures
// are ignored (what remains is hidden leftover that its owner clears later).
void removeTree(const QString& path) noexcept;

}  // namespace zoduze

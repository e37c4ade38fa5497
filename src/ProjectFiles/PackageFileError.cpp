/*
 * Turns failed file operations on a package into one error that carries the operation, the path
 * and the system's error number. The number comes from errno, from a FileError of the shared
 * layer, or from a caller that saved it earlier. The sentence shown to a person is put together
 * only when message() is asked for it.
 */
#include "ProjectFiles/PackageFileError.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace zoduze {

PackageFileError::PackageFileError(Operation operation, QString path, int systemError)
    : m_operation(operation)
    , m_path(std::move(path))
    , m_systemError(systemError)
{
}

// Reads errno at the moment of the call, so it must follow the failed call directly. Where a
// cleanup such as close() comes in between, save errno first and use the constructor.
PackageFileError PackageFileError::fromErrno(Operation operation, const QString& path)
{
    return PackageFileError(operation, path, errno);
}

PackageFileError PackageFileError::from(const FileError& error)
{
    switch (error.kind()) {
    case FileError::Kind::write: return PackageFileError(Operation::write, error.path(), error.systemError());
    case FileError::Kind::copy: return PackageFileError(Operation::copy, error.path(), error.systemError());
    case FileError::Kind::createFolder: return PackageFileError(Operation::create, error.path(), error.systemError());
    case FileError::Kind::move: return PackageFileError(Operation::move, error.path(), error.systemError());
    case FileError::Kind::sync: return PackageFileError(Operation::sync, error.path(), error.systemError());
    // These kinds have no operation of their own here, so a file that is too large, for example,
    // is reported as one that couldn't be read.
    case FileError::Kind::read:
    case FileError::Kind::notRegularFile:
    case FileError::Kind::tooLarge: break;
    }
    return PackageFileError(Operation::read, error.path(), error.systemError());
}

QString PackageFileError::message() const
{
    const QString name = QFileInfo(m_path).fileName();
    QString what;
    switch (m_operation) {
    case Operation::read: what = QStringLiteral("The file “%1” couldn’t be read."); break;
    case Operation::write: what = QStringLiteral("The file “%1” couldn’t be saved."); break;
    case Operation::create: what = QStringLiteral("The folder “%1” couldn’t be created."); break;
    case Operation::copy: what = QStringLiteral("The file “%1” couldn’t be copied."); break;
    case Operation::link: what = QStringLiteral("The file “%1” couldn’t be linked."); break;
    case Operation::remove: what = QStringLiteral("“%1” couldn’t be removed."); break;
    case Operation::move: what = QStringLiteral("“%1” couldn’t be moved."); break;
    case Operation::list: what = QStringLiteral("The folder “%1” couldn’t be listed."); break;
    case Operation::sync: what = QStringLiteral("“%1” couldn’t be written to disk."); break;
    }
    what = what.arg(name);
    // Zero means no system reason is known, and the sentence then stands alone. With ENOSPC the
    // reason follows it, as in “a.json” couldn’t be saved. No space left on device.
    if (m_systemError != 0) what += QLatin1Char(' ') + QString::fromLocal8Bit(std::strerror(m_systemError)) + QLatin1Char('.');
    return what;
}

}  // namespace zoduze

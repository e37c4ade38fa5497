#include "Foundation/FileError.h"

#include <QFileInfo>

#include <cerrno>

namespace zoduze {

FileError::FileError(Kind kind, QString path, int systemError)
    : KindedError(kind)
    , m_path(std::move(path))
    , m_systemError(systemError)
{
}

FileError FileError::fromErrno(Kind kind, const QString& path)
{
    const int error = errno;
    return FileError(kind, path, error != 0 ? error : EIO);
}

QString FileError::message() const
{
    const QString name = QFileInfo(m_path).fileName();
    QString sentence;
    switch (kind()) {
    case Kind::read:
    case Kind::notRegularFile:
    case Kind::tooLarge: sentence = QStringLiteral("The file “%1” couldn’t be read."); break;
    case Kind::write: sentence = QStringLiteral("The file “%1” couldn’t be saved."); break;
    case Kind::move: sentence = QStringLiteral("“%1” couldn’t be moved."); break;
    case Kind::sync: sentence = QStringLiteral("“%1” couldn’t be written to disk."); break;
    case Kind::create: sentence = QStringLiteral("The folder “%1” couldn’t be created."); break;
    case Kind::copy: sentence = QStringLiteral("The file “%1” couldn’t be copied."); break;
    case Kind::link: sentence = QStringLiteral("The file “%1” couldn’t be linked."); break;
    case Kind::remove: sentence = QStringLiteral("“%1” couldn’t be removed."); break;
    case Kind::list: sentence = QStringLiteral("The folder “%1” couldn’t be listed."); break;
    }
    sentence = sentence.arg(name);
    if (kind() == Kind::notRegularFile) return sentence + QStringLiteral(" It isn’t a regular file.");
    if (kind() == Kind::tooLarge) return sentence + QStringLiteral(" It is larger than such a file can be.");
    if (m_systemError != 0) sentence += QLatin1Char(' ') + qt_error_string(m_systemError) + QLatin1Char('.');
    return sentence;
}

}  // namespace zoduze

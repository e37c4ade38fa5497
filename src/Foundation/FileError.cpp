/*
 * Turns the kind, path and errno value of a failed operation into one sentence, built afresh from
 * the stored fields on each request, which what() also hands out as UTF-8.
 */
#include "Foundation/FileError.h"

#include <QFileInfo>

#include <cerrno>

namespace zoduze {

FileError::FileError(Kind kind, QString path, int systemError)
    : m_kind(kind)
    , m_path(std::move(path))
    , m_systemError(systemError)
{
}

FileError FileError::fromErrno(Kind kind, const QString& path)
{
    // A zero errno becomes EIO, so an error made here carries a nonzero code and message() can add
    // a reason to it.
    const int error = errno;
    return FileError(kind, path, error != 0 ? error : EIO);
}

QString FileError::message() const
{
    // Only the last path component is shown; a path ending in "/" gives an empty name.
    const QString name = QFileInfo(m_path).fileName();
    QString sentence;
    switch (m_kind) {
    case Kind::read:
    case Kind::notRegularFile:
    case Kind::tooLarge: sentence = QStringLiteral("The file “%1” couldn’t be read."); break;
    case Kind::write: sentence = QStringLiteral("The file “%1” couldn’t be saved."); break;
    case Kind::copy: sentence = QStringLiteral("The file “%1” couldn’t be copied."); break;
    case Kind::createFolder: sentence = QStringLiteral("The folder “%1” couldn’t be created."); break;
    case Kind::move: sentence = QStringLiteral("“%1” couldn’t be moved."); break;
    case Kind::sync: sentence = QStringLiteral("“%1” couldn’t be written to disk."); break;
    }
    sentence = sentence.arg(name);
    if (m_kind == Kind::notRegularFile) return sentence + QStringLiteral(" It isn’t a regular file.");
    if (m_kind == Kind::tooLarge) return sentence + QStringLiteral(" It is larger than such a file can be.");
    if (m_systemError != 0) sentence += QLatin1Char(' ') + qt_error_string(m_systemError) + QLatin1Char('.');
    return sentence;
}

const char* FileError::what() const noexcept
{
    try {
        // Kept in a member because the returned pointer must outlive this call; the next what()
        // replaces the bytes.
        m_what = message().toUtf8();
    } catch (...) {
        // An exception leaving a noexcept function would end the program.
        return "file error";
    }
    return m_what.constData();
}

}  // namespace zoduze

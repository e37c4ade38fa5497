#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace zoduze {

// A file or folder operation failed. `message()` is the sentence a person sees: what could not be done
// to which file, then the system's reason; `path()` keeps the full path for logs. Modules that pin
// their own sentences convert it into their own error.
class FileError : public std::exception {
public:
    enum class Kind {
        read,            // "The file “name” couldn’t be read." + the system's reason
        write,           // "The file “name” couldn’t be saved." + the system's reason
        copy,            // "The file “name” couldn’t be copied." + the system's reason
        createFolder,    // "The folder “name” couldn’t be created." + the system's reason
        move,            // "“name” couldn’t be moved." + the system's reason
        sync,            // "“name” couldn’t be written to disk." + the system's reason
        notRegularFile,  // a read met a link, folder, device or pipe where a plain file belongs
        tooLarge,        // a read met a file larger than such a file can legitimately be
    };

    FileError(Kind kind, QString path, int systemError = 0);

    // With the current `errno` as the reason (EIO when `errno` says nothing).
    static FileError fromErrno(Kind kind, const QString& path);

    Kind kind() const { return m_kind; }
    const QString& path() const { return m_path; }
    // The `errno` value behind the failure; 0 for `notRegularFile` and `tooLarge`.
    int systemError() const { return m_systemError; }

    QString message() const;
    const char* what() const noexcept override;

private:
    Kind m_kind;
    QString m_path;
    int m_systemError;
    mutable QByteArray m_what;
};

}  // namespace zoduze

#pragma once

#include "Foundation/KindedError.h"

#include <QString>

namespace zoduze {

// A file or folder operation failed. `message()` is the sentence a person sees: what could not be done
// to which file, then the system's reason; `path()` keeps the full path for logs. Modules that pin
// their own sentences convert it into their own error.
class FileError : public KindedError<FileError> {
public:
    enum class Kind {
        read,            // "The file “name” couldn’t be read." + the system's reason
        write,           // "The file “name” couldn’t be saved." + the system's reason
        move,            // "“name” couldn’t be moved." + the system's reason
        sync,            // "“name” couldn’t be written to disk." + the system's reason
        create,          // "The folder “name” couldn’t be created." + the system's reason
        copy,            // "The file “name” couldn’t be copied." + the system's reason
        link,            // "The file “name” couldn’t be linked." + the system's reason
        remove,          // "“name” couldn’t be removed." + the system's reason
        list,            // "The folder “name” couldn’t be listed." + the system's reason
        notRegularFile,  // a read met a link, folder, device or pipe where a plain file belongs
        tooLarge,        // a read met a file larger than such a file can legitimately be
    };

    FileError(Kind kind, QString path, int systemError = 0);

    // With the current `errno` as the reason (EIO when `errno` says nothing).
    static FileError fromErrno(Kind kind, const QString& path);

    const QString& path() const { return m_path; }
    // The `errno` value behind the failure; 0 for `notRegularFile` and `tooLarge`.
    int systemError() const { return m_systemError; }

    QString message() const override;

private:
    QString m_path;
    int m_systemError;
};

}  // namespace zoduze

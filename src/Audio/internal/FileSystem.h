#pragma once

#include "Foundation/AppPaths.h"

#include <QFile>
#include <QList>
#include <QString>

namespace zoduze::internal {

// Creates the folder and every missing parent; an existing folder is fine. Throws FileError.
void makeFolder(const QString& path);

// Copies a file to a path where nothing lies yet. Throws FileError.
void copyFile(const QString& from, const QString& to);

// The file's size; throws FileError when it does not exist.
qint64 fileSize(const QString& path);

// Where the application keeps its files, with the system's data folder created when it is missing.
// Throws FileError when the system names no data folder or it cannot be created.
AppPaths applicationPaths();

// One entry of a folder as the file system reports it, links not followed.
struct FolderEntry {
    QString name;
    bool isRegularFile = false;
};

// The folder's entries in name order, hidden ones (names beginning with ".") left out. Throws
// FileError when the folder cannot be listed.
QList<FolderEntry> listFolder(const QString& path);

// Moves `from` over `to` in one step, replacing whatever file lies there. Throws FileError.
void replaceFile(const QString& from, const QString& to);

// Deletes a copy the store has just made unless the operation that made it got to its end.
class CopyCleanup {
public:
    CopyCleanup() = default;
    ~CopyCleanup()
    {
        if (!m_path.isEmpty()) QFile::remove(m_path);
    }
    CopyCleanup(const CopyCleanup&) = delete;
    CopyCleanup& operator=(const CopyCleanup&) = delete;
    void track(const QString& path) { m_path = path; }
    void keep() { m_path.clear(); }

private:
    QString m_path;
};

}  // namespace zoduze::internal

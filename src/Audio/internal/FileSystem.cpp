#include "Audio/internal/FileSystem.h"

#include "Foundation/FileError.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace zoduze::internal {

namespace {

std::filesystem::path filesystemPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

using Kind = FileError::Kind;

}  // namespace

void makeFolder(const QString& path)
{
    std::error_code error;
    std::filesystem::create_directories(filesystemPath(path), error);
    if (error) throw FileError(Kind::create, path, error.value());
}

void copyFile(const QString& from, const QString& to)
{
    // Never over something already there; the source's permission bits are kept and the error carries the
    // system's reason.
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(filesystemPath(to), error)))
        throw FileError(Kind::copy, from, EEXIST);
    std::filesystem::copy_file(filesystemPath(from), filesystemPath(to), std::filesystem::copy_options::none, error);
    if (!error) return;
    // Nothing lay at the destination, so whatever is there now is a copy that failed part-way.
    std::error_code ignored;
    std::filesystem::remove(filesystemPath(to), ignored);
    throw FileError(Kind::copy, from, error.value());
}

qint64 fileSize(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) throw FileError(Kind::read, path, ENOENT);
    return info.size();
}

AppPaths applicationPaths()
{
    const auto paths = AppPaths::current();
    // Without a data location there is nowhere to create the store's folder.
    if (!paths) throw FileError(Kind::create, AppPaths::folderName(), ENOENT);
    makeFolder(paths->dataLocation);
    return *paths;
}

QList<FolderEntry> listFolder(const QString& path)
{
    QList<FolderEntry> entries;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(filesystemPath(path), error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const QString name = QFile::decodeName(it->path().filename().c_str());
        if (name.startsWith(u'.')) continue;
        std::error_code statusError;
        const bool isRegular = it->symlink_status(statusError).type() == std::filesystem::file_type::regular;
        entries.append({name, isRegular && !statusError});
    }
    if (error) throw FileError(Kind::list, path, error.value());
    // The file system hands entries out in no particular order; name order keeps every listing repeatable.
    std::ranges::sort(entries, {}, &FolderEntry::name);
    return entries;
}

void replaceFile(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(filesystemPath(from), filesystemPath(to), error);
    if (error) throw FileError(Kind::move, to, error.value());
}

}  // namespace zoduze::internal

#include "Audio/internal/FileSystem.h"

#include "Audio/AudioErrors.h"

#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zoduze::internal {

namespace {

std::filesystem::path nativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString reasonOf(const std::error_code& error)
{
    return QString::fromLocal8Bit(error.message());
}

} // namespace

void makeFolder(const QString& path)
{
    std::error_code error;
    std::filesystem::create_directories(nativePath(path), error);
    if (error) throw AudioFileError(QStringLiteral("create"), path, reasonOf(error));
}

void copyFile(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.copy(to)) throw AudioFileError(QStringLiteral("copy"), from, source.errorString());
}

qint64 fileSize(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw AudioFileError(QStringLiteral("read the size of"), path, QStringLiteral("The file does not exist."));
    return info.size();
}

AppPaths applicationPaths()
{
    const auto paths = AppPaths::current();
    if (!paths)
        throw AudioFileError(QStringLiteral("find"), QStringLiteral("Application Support"),
            QStringLiteral("No application data folder is configured."));
    makeFolder(paths->dataLocation);
    return *paths;
}

QList<FolderEntry> listFolder(const QString& path)
{
    QList<FolderEntry> entries;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(nativePath(path), error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const QString name = QFile::decodeName(it->path().filename().c_str());
        if (name.startsWith(u'.')) continue;
        std::error_code statusError;
        const bool isRegular = it->symlink_status(statusError).type() == std::filesystem::file_type::regular;
        entries.append({ name, isRegular && !statusError });
    }
    if (error) throw AudioFileError(QStringLiteral("list"), path, reasonOf(error));
    // The file system hands entries out in no particular order; name order keeps every listing repeatable.
    std::ranges::sort(entries, {}, &FolderEntry::name);
    return entries;
}

void replaceFile(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(nativePath(from), nativePath(to), error);
    if (error) throw AudioFileError(QStringLiteral("replace"), to, reasonOf(error));
}

} // namespace zoduze::internal

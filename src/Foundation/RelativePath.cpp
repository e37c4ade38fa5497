/*
 * Judges a path first by its text alone, then on disk with lstat on each longer prefix, stopping
 * at the first link or missing piece.
 */
#include "Foundation/RelativePath.h"

#include <QFile>
#include <QStringView>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace zoduze::RelativePath {

namespace {

bool isAbsent(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

}  // namespace

bool isSafe(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QChar(0))) return false;
    // The split keeps empty pieces, so "a//b" and "a/" are both refused.
    for (QStringView piece : QStringView(path).split(QLatin1Char('/'))) {
        if (piece.isEmpty() || piece == u"." || piece == u"..") return false;
    }
    return true;
}

bool resolvesInside(const QString& rootPath, const QString& relativePath)
{
    if (!isSafe(relativePath)) return false;
    char* resolvedRoot = ::realpath(QFile::encodeName(rootPath).constData(), nullptr);
    // A root that does not exist passes; another failure, such as EACCES, refuses.
    if (!resolvedRoot) return isAbsent(errno);
    QByteArray path(resolvedRoot);
    std::free(resolvedRoot);
    // Walked piece by piece without following anything, so that each link is seen as what it is.
    for (QStringView piece : QStringView(relativePath).split(QLatin1Char('/'))) {
        // Root "/" already ends in the separator; "/srv" with "a/b" gives "/srv/a", then
        // "/srv/a/b".
        if (path != "/") path += '/';
        path += QFile::encodeName(piece.toString());
        struct stat status {};
        if (::lstat(path.constData(), &status) != 0) return isAbsent(errno);
        if (S_ISLNK(status.st_mode)) return false;
    }
    return true;
}

}  // namespace zoduze::RelativePath

#include "Exports/internal/ExportPackFolder.h"

#include "Domain/Coding/Text.h"
#include "Foundation/Files.h"
#include "Foundation/FolderReplacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace zoduze {
namespace ExportPackFolder {

FileAccessError fileAccessError(const FileError& error)
{
    using Kind = FileError::Kind;
    QString operation = QStringLiteral("read");
    QString reason = error.systemError() != 0 ? qt_error_string(error.systemError()) : QString();
    switch (error.kind()) {
    case Kind::read: break;
    case Kind::write: operation = QStringLiteral("write"); break;
    case Kind::move: operation = QStringLiteral("move"); break;
    case Kind::sync: operation = QStringLiteral("write to disk"); break;
    case Kind::create: operation = QStringLiteral("create"); break;
    case Kind::copy: operation = QStringLiteral("copy"); break;
    case Kind::link: operation = QStringLiteral("link"); break;
    case Kind::remove: operation = QStringLiteral("remove"); break;
    case Kind::list: operation = QStringLiteral("list"); break;
    case Kind::notRegularFile: reason = QStringLiteral("it is not a regular file"); break;
    case Kind::tooLarge: reason = QStringLiteral("it is larger than such a file can be"); break;
    }
    return FileAccessError(operation, error.path(), reason);
}

QString joined(const QString& folder, const QString& relativePath)
{
    return folder + u'/' + relativePath;
}

bool existsAt(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool removeItem(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) return QDir(path).removeRecursively();
    return QFile::remove(path);
}

bool isSafeRelativePath(const QString& path)
{
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(QChar(u'\0'))) return false;
    for (const QStringView piece : QStringView(path).split(u'/')) {
        if (piece.isEmpty() || piece == u"." || piece == u"..") return false;
    }
    return true;
}

void makeFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        throw FileAccessError(QStringLiteral("create the folder"), path, QStringLiteral("the folder could not be made"));
}

QByteArray readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw FileAccessError(QStringLiteral("read"), path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) throw FileAccessError(QStringLiteral("read"), path, file.errorString());
    return bytes;
}

long long fileSize(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

QString stagingPathFor(const QString& destination)
{
    const QFileInfo target(destination);
    return joined(target.absolutePath(),
                  u'.' + target.fileName() + u'.' + Text::uuidText(Text::newUuid()) + QStringLiteral(".tmp"));
}

StagingFolder::~StagingFolder()
{
    if (existsAt(m_path)) removeItem(m_path);
}

std::optional<QString> originalInside(const QString& audioRootPath, const QString& relativeLocalPath)
{
    if (!isSafeRelativePath(relativeLocalPath)) return std::nullopt;
    const QString root = QFileInfo(audioRootPath).canonicalFilePath();
    const QFileInfo source(joined(audioRootPath, relativeLocalPath));
    const QString resolved = source.canonicalFilePath();
    if (root.isEmpty() || resolved.isEmpty() || !source.isFile() || !resolved.startsWith(root + u'/'))
        return std::nullopt;
    return resolved;
}

QList<SongTake> selectedTakes(const QList<SongTake>& takes, const QSet<QUuid>& ids)
{
    QList<SongTake> selected;
    for (const SongTake& take : takes) {
        if (ids.contains(take.id)) selected.append(take);
    }
    return selected;
}

bool createdEarlier(const SongTake& a, const SongTake& b)
{
    if (a.createdAt != b.createdAt) return a.createdAt < b.createdAt;
    return Text::uuidText(a.id) < Text::uuidText(b.id);
}

QString numberedAudioPath(qsizetype index, const QString& name)
{
    return QStringLiteral("Audio/") + QString::number(index + 1).rightJustified(3, u'0') + u'-' + name;
}

void copyFile(const QString& source, const QString& destination)
{
    QFile file(source);
    if (!file.copy(destination))
        throw FileAccessError(QStringLiteral("copy"), source, QStringLiteral("copy to “%1” failed: %2").arg(destination, file.errorString()));
}

void install(const QString& staging, const QString& destination, const std::function<void(const QString&)>& verify)
{
    // A replacement stopped between its two renames left the earlier copy parked with nothing in its place:
    // it is the copy in place, and it comes back before anything else happens.
    convertingFileErrors([&] { recoverParkedFolder(destination); });
    if (!existsAt(destination)) {
        convertingFileErrors([&] { replaceFolder(staging, destination); });
        return;
    }
    const QFileInfo target(destination);
    const QString backup = joined(target.absolutePath(), u'.' + target.fileName() + QStringLiteral(".backup"));
    if (existsAt(backup)) removeItem(backup);
    // One replacement puts the new copy in place, so the destination never lacks a whole copy; the earlier
    // one then waits under the backup name, or, should that rename fail, at the staging name, which the
    // caller removes on its way out.
    QString earlier;
    if (convertingFileErrors([&] { return replaceFolder(staging, destination); }))
        earlier = std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(backup).constData()) == 0 ? backup
                                                                                                                    : staging;
    try {
        verify(destination);
    } catch (...) {
        if (!earlier.isEmpty() && existsAt(earlier)) {
            // Replaced back rather than removed and moved, so there is no moment without a copy.
            convertingFileErrors([&] { replaceFolder(earlier, destination); });
            removeTree(earlier);
        }
        throw;
    }
    if (!earlier.isEmpty()) removeTree(earlier);
}

}  // namespace ExportPackFolder
}  // namespace zoduze

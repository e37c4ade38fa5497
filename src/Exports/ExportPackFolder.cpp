/*
 * Holds the file-system steps of making a pack and the JSON form of its file records. A pack is
 * built in a staging folder beside its destination, filled with originals that must lie inside the
 * audio root, and then moved into place by install. Replacing an earlier pack goes through a swap
 * and a backup, so a failed step can put the earlier copy back. Most failures surface as
 * FileAccessError, while a few helpers answer with false, zero or an empty optional that the
 * caller has to check.
 */
#include "Exports/ExportPackFolder.h"

#include "Domain/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace zoduze {

Json::Value toJson(const ExportPackFileRecord& record, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("path", record.path)
        .field("sha256", record.sha256)
        .field("byteCount", record.byteCount)
        .field("sourceTakeID", record.sourceTakeID)
        .field("sourceOriginalSHA256", record.sourceOriginalSHA256)
        .done();
}

// Each key must match the one toJson writes; the two source fields may be absent.
void fromJson(const Json::Value& json, ExportPackFileRecord& record, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    record.path = reader.required<QString>("path");
    record.sha256 = reader.required<QString>("sha256");
    record.byteCount = reader.required<long long>("byteCount");
    record.sourceTakeID = reader.optional<QUuid>("sourceTakeID");
    record.sourceOriginalSHA256 = reader.optional<QString>("sourceOriginalSHA256");
}

namespace ExportPackFolder {
namespace {

// A plain rename cannot replace a folder that has contents, nor move between file systems. The
// first limit is why exchange exists, the second why staging lies beside the destination.
void rename(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw FileAccessError(QStringLiteral("move"), from, QString::fromLocal8Bit(std::strerror(errno)));
}

// Swaps two existing items in one step, so the destination name never stands empty. File systems
// without the exchange get two renames, the earlier copy first.
void exchange(const QString& staging, const QString& destination)
{
    if (::renameat2(AT_FDCWD, QFile::encodeName(staging).constData(), AT_FDCWD,
                    QFile::encodeName(destination).constData(), RENAME_EXCHANGE) == 0)
        return;
    // EINVAL is how a file system refuses the exchange flag, and ENOSYS means the kernel lacks the
    // call. Any other error is a real failure that two renames would not cure.
    if (errno != EINVAL && errno != ENOSYS)
        throw FileAccessError(QStringLiteral("replace"), destination, QString::fromLocal8Bit(std::strerror(errno)));
    const QString aside = staging + QStringLiteral(".previous");
    rename(destination, aside);
    try {
        rename(staging, destination);
    } catch (...) {
        // Puts the earlier copy back under its name. The result is ignored so that the caller gets
        // the error that stopped the swap.
        std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(destination).constData());
        throw;
    }
    // Leaves the earlier copy at the staging name, just as the one-step exchange does, so install
    // need not know which way was taken.
    rename(aside, staging);
}

}  // namespace

QString joined(const QString& folder, const QString& relativePath)
{
    return folder + u'/' + relativePath;
}

bool existsAt(const QString& path)
{
    // exists() is false for a link whose target is gone, yet the link still occupies the name.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool removeItem(const QString& path)
{
    const QFileInfo info(path);
    // A link to a folder is removed as a link; going through it recursively would delete the
    // contents of the folder it points to.
    if (info.isDir() && !info.isSymLink()) return QDir(path).removeRecursively();
    return QFile::remove(path);
}

// Accepts “Audio/001-a.wav” and refuses “/a”, “../a”, “a//b” and “a/”, the last two because they
// split into an empty piece. This looks at the text alone; links on disk are resolved in
// originalInside.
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
    // mkpath makes missing parents as well and succeeds when the folder is already there.
    if (!QDir().mkpath(path))
        throw FileAccessError(QStringLiteral("create the folder"), path, QStringLiteral("the folder could not be made"));
}

QByteArray readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw FileAccessError(QStringLiteral("read"), path, file.errorString());
    QByteArray bytes = file.readAll();
    // readAll has no failure result of its own, so without this check a read broken off halfway
    // would pass for a shorter file.
    if (file.error() != QFileDevice::NoError) throw FileAccessError(QStringLiteral("read"), path, file.errorString());
    return bytes;
}

long long fileSize(const QString& path)
{
    const QFileInfo info(path);
    // A missing file and an empty one both give 0.
    return info.exists() ? info.size() : 0;
}

// The staging name shares the destination's parent folder, so the final rename stays within one
// file system. A fresh UUID keeps two exports to the same destination apart.
QString stagingPathFor(const QString& destination)
{
    const QFileInfo target(destination);
    return joined(target.absolutePath(),
                  u'.' + target.fileName() + u'.' + Text::uuidText(Text::newUuid()) + QStringLiteral(".tmp"));
}

StagingFolder::~StagingFolder()
{
    // After an export that fails before installing, this clears the half-made pack. After install
    // the staging name is empty, and nothing is left to remove.
    if (existsAt(m_path)) removeItem(m_path);
}

std::optional<QString> originalInside(const QString& audioRoot, const QString& relativeLocalPath)
{
    if (!isSafeRelativePath(relativeLocalPath)) return std::nullopt;
    const QString root = QFileInfo(audioRoot).canonicalFilePath();
    const QFileInfo source(joined(audioRoot, relativeLocalPath));
    const QString resolved = source.canonicalFilePath();
    // canonicalFilePath resolves links and is empty for a missing path, so a link inside the root
    // that leads outside is refused. The added slash keeps “/x/Audio2/a.wav” from counting as
    // inside “/x/Audio”.
    if (root.isEmpty() || resolved.isEmpty() || !source.isFile() || !resolved.startsWith(root + u'/'))
        return std::nullopt;
    return resolved;
}

// Keeps the order of `takes`. An id with no matching take is passed over silently, so the caller
// must compare the counts.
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
    // Takes created at the same moment are ordered by id, so their numbering does not depend on
    // the order they are stored in.
    return Text::uuidText(a.id) < Text::uuidText(b.id);
}

QString numberedAudioPath(qsizetype index, const QString& name)
{
    // Index 0 gives “Audio/001-” and index 11 “Audio/012-”. From index 999 the number simply grows
    // to four digits. The number also keeps takes with equal file names apart.
    return QStringLiteral("Audio/") + QString::number(index + 1).rightJustified(3, u'0') + u'-' + name;
}

void copyFile(const QString& source, const QString& destination)
{
    QFile file(source);
    // QFile::copy does not overwrite, so an existing destination is an error too.
    if (!file.copy(destination))
        throw FileAccessError(QStringLiteral("copy"), source, QStringLiteral("copy to “%1” failed: %2").arg(destination, file.errorString()));
}

// Moves a finished staging folder to its destination. `verify` runs only when an earlier copy was
// replaced, so the caller must have checked the staged pack beforehand.
void install(const QString& staging, const QString& destination, const std::function<void(const QString&)>& verify)
{
    if (!existsAt(destination)) {
        rename(staging, destination);
        return;
    }
    const QFileInfo target(destination);
    const QString backup = joined(target.absolutePath(), u'.' + target.fileName() + QStringLiteral(".backup"));
    // A backup left by an interrupted run would block the rename below.
    if (existsAt(backup)) removeItem(backup);
    exchange(staging, destination);
    // The earlier copy now lies at the staging name; it waits under the backup name.
    try {
        rename(staging, backup);
    } catch (...) {
        // Swapping again returns the earlier copy to the destination and the new one to staging,
        // where its owner removes it.
        exchange(staging, destination);
        throw;
    }
    try {
        verify(destination);
    } catch (...) {
        // The new copy failed its check at the destination: it is deleted first to free the name,
        // then the earlier copy returns and the error goes on to the caller.
        removeItem(destination);
        if (existsAt(backup)) rename(backup, destination);
        throw;
    }
    // Only now, with the new copy verified in place, is the earlier one given up.
    removeItem(backup);
}

}  // namespace ExportPackFolder
}  // namespace zoduze

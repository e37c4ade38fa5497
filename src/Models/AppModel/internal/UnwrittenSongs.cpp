#include "Models/AppModel/internal/UnwrittenSongs.h"

#include "Domain/Coding/JsonCoding.h"
#include "Domain/Coding/Text.h"
#include "Foundation/AppPaths.h"
#include "Foundation/FileError.h"
#include "Foundation/Files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace zoduze::UnwrittenSongs {

namespace {

// A place: a folder only its owner may enter, and the folder of kept songs below it.
struct Place {
    QString root;
    // Whether the program makes `root` itself: a folder in the shared memory, which anyone may create first.
    bool makesRoot = false;
    QString folder;
};

QList<Place> placesNow()
{
    const QString below = QLatin1Char('/') + AppPaths::folderName() + QStringLiteral("/Unwritten Songs");
    if (QStandardPaths::isTestModeEnabled()) {
        const QString root = QDir::homePath() + QStringLiteral("/.qttest/runtime");
        return {{root, true, root + below}};
    }
    QList<Place> found;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime)) found.append({runtime, false, runtime + below});
    const QString shared = QStringLiteral("/dev/shm/zazadu-vodoro-%1").arg(::geteuid());
    found.append({shared, true, shared + below});
    return found;
}

// A real folder (not a link to one) of this user's that nobody else may enter.
bool isPrivateFolder(const QString& path)
{
    struct stat status {};
    if (::lstat(nativePath(path).constData(), &status) != 0) return false;
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

// The place's folder, made where missing; throws when it cannot be had, or only where others could reach it.
void prepare(const Place& place)
{
    if (place.makesRoot) {
        QDir().mkpath(QFileInfo(place.root).path());
        if (::mkdir(nativePath(place.root).constData(), 0700) != 0 && errno != EEXIST)
            throw FileError::fromErrno(FileError::Kind::create, place.root);
    }
    if (!isPrivateFolder(place.root)) throw FileError(FileError::Kind::create, place.root, EACCES);
    QString path = place.root;
    for (const QString& name : place.folder.mid(place.root.size() + 1).split(u'/')) {
        path += QLatin1Char('/') + name;
        if (::mkdir(nativePath(path).constData(), 0700) != 0 && errno != EEXIST)
            throw FileError::fromErrno(FileError::Kind::create, path);
    }
}

QByteArray encoded(const SongWorkspaceModel::UnwrittenEdits& edits)
{
    Json::Object object;
    object.set(QStringLiteral("song"), toJson(edits.song));
    if (edits.base) object.set(QStringLiteral("base"), toJson(*edits.base));
    return Json::write(Json::Value(std::move(object)), {.indented = false});
}

SongWorkspaceModel::UnwrittenEdits decoded(const QByteArray& bytes)
{
    const Json::Value value = Json::parse(bytes);
    const Json::Value* song = value.isObject() ? value.find(u"song") : nullptr;
    if (!song) throw Json::DecodingError(QStringLiteral("kept edits without their song"));
    SongWorkspaceModel::UnwrittenEdits edits;
    fromJson(*song, edits.song, {});
    if (const Json::Value* base = value.find(u"base")) {
        SongRecord record;
        fromJson(*base, record, {});
        edits.base = std::move(record);
    }
    return edits;
}

// Larger than any song's record twice over, as a 2,000-line song with its base makes it.
constexpr qint64 maximumKeptBytes = 256 * 1024 * 1024;

}  // namespace

QStringList places()
{
    QStringList folders;
    for (const Place& place : placesNow()) folders.append(place.folder);
    return folders;
}

void keep(const SongWorkspaceModel::UnwrittenEdits& edits)
{
    const QByteArray bytes = encoded(edits);
    // Named by when they were kept, so that they come back in that order.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    std::optional<FileError> failure;
    for (const Place& place : placesNow()) {
        try {
            prepare(place);
            QString path;
            for (qint64 stamp = now; path.isEmpty() || QFile::exists(path); ++stamp)
                path = QStringLiteral("%1/%2-%3.json")
                           .arg(place.folder)
                           .arg(stamp, 16, 10, QLatin1Char('0'))
                           .arg(Text::uuidText(edits.song.id));
            writeAtomically(path, bytes);
            return;
        } catch (const FileError& error) {
            if (!failure) failure = error;
        }
    }
    throw failure.value_or(FileError(FileError::Kind::create, QString(), ENOENT));
}

QList<Kept> kept(QStringList* unreadable)
{
    QList<Kept> found;
    for (const Place& place : placesNow()) {
        if (!isPrivateFolder(place.root)) continue;
        const QStringList names = QDir(place.folder).entryList({QStringLiteral("*.json")}, QDir::Files);
        for (const QString& name : names) {
            const QString path = place.folder + QLatin1Char('/') + name;
            try {
                found.append({path, decoded(readRegularFile(path, maximumKeptBytes))});
            } catch (const StudioError&) {
                if (unreadable) unreadable->append(path);
            }
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Kept& a, const Kept& b) {
        return QFileInfo(a.path).fileName() < QFileInfo(b.path).fileName();
    });
    return found;
}

void forget(const QString& path) noexcept
{
    QFile::remove(path);
}

}  // namespace zoduze::UnwrittenSongs

/*
 * Reads and writes a writer's profile and its optional picture as two files in one folder. The
 * public load and save queue their work on a serial executor, so a load never sees a save half
 * done, and the private functions behind them do the file steps. File failures become
 * ProfileFileError, which carries the path and, for writes, the system's error number. The picture
 * counts only while the profile names it, and the order of steps in a save rests on that.
 */
#include "Persistence/LocalWriterProfileStore.h"

#include "Foundation/AppPaths.h"
#include "Foundation/FileError.h"
#include "Foundation/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zoduze {

namespace {

// The profile file's dates are plain seconds since 1970; nothing else is accepted on reading.
const Json::DateCoding profileDates{Json::DateForm::SecondsSince1970, false};
// Indented and sorted for people who open the file; "/" is escaped as the file has always had it.
const Json::WriteOptions profileWriting{true, true, true};

void makeProfileFolder(const QString& path)
{
    if (!QDir().mkpath(path)) throw ProfileFileError(ProfileFileError::Kind::folderNotCreated, path);
}

// readAll reports no failure itself and may return only part of the file, so the file's error
// state is checked before the bytes are handed on.
QByteArray readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw ProfileFileError(ProfileFileError::Kind::fileNotRead, path);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) throw ProfileFileError(ProfileFileError::Kind::fileNotRead, path);
    return bytes;
}

// Written beside the target and then moved into its place, so a reader sees the old file or the new one;
// a disk that takes only part of it fails the save with its reason and leaves the old file.
void writeFile(const QString& path, const QByteArray& bytes)
{
    try {
        writeAtomically(path, bytes);
    } catch (const FileError& error) {
        throw ProfileFileError(ProfileFileError::Kind::fileNotWritten, path, error.systemError());
    }
}

}  // namespace

ProfileFileError::ProfileFileError(Kind kind, QString path, int systemError)
    : KindedError(kind)
    , m_path(std::move(path))
    , m_systemError(systemError)
{
}

// With a system error the reason follows the sentence, as in “The file “profile.json” couldn’t be
// saved. No space left on device.”
QString ProfileFileError::message() const
{
    const QString sentence = describedKind();
    if (m_systemError == 0) return sentence;
    return sentence + u' ' + qt_error_string(m_systemError) + u'.';
}

QString ProfileFileError::describedKind() const
{
    const QString name = QFileInfo(m_path).fileName();
    switch (kind()) {
    case Kind::applicationSupportMissing: return QStringLiteral("The application support folder couldn’t be found.");
    case Kind::folderNotCreated: return QStringLiteral("The folder “%1” couldn’t be created.").arg(name);
    case Kind::fileNotRead: return QStringLiteral("The file “%1” couldn’t be read.").arg(name);
    case Kind::fileNotWritten: return QStringLiteral("The file “%1” couldn’t be saved.").arg(name);
    case Kind::fileNotRemoved: return QStringLiteral("The file “%1” couldn’t be removed.").arg(name);
    }
    return {};
}

QString LocalWriterProfileStore::defaultRootPath()
{
    const auto paths = AppPaths::current();
    // No path is known here, so an empty one is passed; the sentence for this kind names no file.
    if (!paths) throw ProfileFileError(ProfileFileError::Kind::applicationSupportMissing, QString());
    makeProfileFolder(paths->dataLocation);
    return paths->writerProfile();
}

LocalWriterProfileStore::LocalWriterProfileStore(QString rootPath)
    : m_rootPath(std::move(rootPath))
    , m_executor(QStringLiteral("Writer profile"))
{
    makeProfileFolder(m_rootPath);
}

QString LocalWriterProfileStore::filePath(const QString& name) const
{
    return QDir(m_rootPath).filePath(name);
}

QFuture<std::optional<LocalWriterProfileSnapshot>> LocalWriterProfileStore::load()
{
    // The task uses this object. m_executor is the last member declared and so the first
    // destroyed, while m_rootPath still exists.
    return m_executor.run([this] { return loadNow(); });
}

QFuture<LocalWriterProfileSnapshot> LocalWriterProfileStore::save(const LocalWriterProfileV1& profile,
                                                                  const std::optional<QByteArray>& avatarPNGData)
{
    return m_executor.run([this, profile, avatarPNGData] { return saveNow(profile, avatarPNGData); });
}

std::optional<LocalWriterProfileSnapshot> LocalWriterProfileStore::loadNow() const
{
    const QString profilePath = filePath(profileFileName);
    // Only a missing file means that there is no profile; one that exists but cannot be read
    // throws.
    if (!QFileInfo::exists(profilePath)) return std::nullopt;
    const auto stored = Json::decode<LocalWriterProfileV1>(readWhole(profilePath), profileDates);
    LocalWriterProfileV1 profile = stored.normalised(stored.updatedAt);

    std::optional<QByteArray> avatar;
    const QString avatarPath = filePath(avatarFileName);
    // A picture the profile does not name is ignored, and a named one that is gone gives a
    // snapshot without a picture rather than a failure.
    if (profile.avatarFileName == avatarFileName && QFileInfo::exists(avatarPath)) avatar = readWhole(avatarPath);
    return LocalWriterProfileSnapshot{std::move(profile), std::move(avatar)};
}

LocalWriterProfileSnapshot LocalWriterProfileStore::saveNow(const LocalWriterProfileV1& profile,
                                                            const std::optional<QByteArray>& avatarPNGData) const
{
    makeProfileFolder(m_rootPath);
    // Checked before either file is written; a picture of exactly the maximum size is accepted.
    if (avatarPNGData && avatarPNGData->size() > maximumAvatarBytes)
        throw LocalWriterProfileError(LocalWriterProfileError::Kind::avatarTooLarge);
    LocalWriterProfileV1 normalised = profile.normalised(QDateTime::currentDateTimeUtc());

    const QString avatarPath = filePath(avatarFileName);
    // The picture is written before the profile that names it. Whatever name the caller's profile
    // carried is replaced, so it follows from the bytes given alone.
    if (avatarPNGData) {
        writeFile(avatarPath, *avatarPNGData);
        normalised.avatarFileName = avatarFileName;
    } else {
        normalised.avatarFileName.reset();
    }
    writeFile(filePath(profileFileName), Json::encode(normalised, profileDates, profileWriting));
    // The old picture goes only after the saved profile has stopped naming it. If removal fails
    // the save throws, but the new profile is already stored and loading ignores the leftover
    // picture.
    if (!avatarPNGData && QFileInfo::exists(avatarPath) && !QFile::remove(avatarPath))
        throw ProfileFileError(ProfileFileError::Kind::fileNotRemoved, avatarPath);
    return LocalWriterProfileSnapshot{std::move(normalised), avatarPNGData};
}

}  // namespace zoduze

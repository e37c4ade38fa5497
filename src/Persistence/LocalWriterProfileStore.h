#pragma once

#include "Domain/Projects/LocalWriterProfile.h"
#include "Foundation/KindedError.h"
#include "Foundation/SerialExecutor.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>

namespace zoduze {

// What the profile store holds: the normalised profile and the avatar bytes, if any.
struct LocalWriterProfileSnapshot {
    LocalWriterProfileV1 profile;
    std::optional<QByteArray> avatarPNGData;

    friend bool operator==(const LocalWriterProfileSnapshot&, const LocalWriterProfileSnapshot&) = default;
};

// A file step of the profile store failed.
class ProfileFileError : public KindedError<ProfileFileError> {
public:
    enum class Kind { applicationSupportMissing, folderNotCreated, fileNotRead, fileNotWritten, fileNotRemoved };

    // `systemError` is the `errno` value behind the failure, 0 when the system gave none.
    ProfileFileError(Kind kind, QString path, int systemError = 0);

    const QString& path() const { return m_path; }
    int systemError() const { return m_systemError; }
    // What could not be done to which file, then the system's reason when there is one.
    QString message() const override;

private:
    QString describedKind() const;

    QString m_path;
    int m_systemError;
};

// The one local writer profile on disk: "profile.json" and "avatar.png" in one folder. An actor: its
// operations run one at a time, each from start to end, on its own thread. It keeps nothing in memory.
class LocalWriterProfileStore {
public:
    static inline const QString avatarFileName = QStringLiteral("avatar.png");
    static inline const QString profileFileName = QStringLiteral("profile.json");
    static constexpr qsizetype maximumAvatarBytes = maximumLocalWriterAvatarBytes;

    // "<application support>/Zazadu Vodoro/Profile/". Creates the application support folder when it is
    // missing, but neither of the two below it. Throws ProfileFileError.
    static QString defaultRootPath();

    // Creates the folder with every missing parent. Throws ProfileFileError.
    explicit LocalWriterProfileStore(QString rootPath);

    LocalWriterProfileStore(const LocalWriterProfileStore&) = delete;
    LocalWriterProfileStore& operator=(const LocalWriterProfileStore&) = delete;

    const QString& rootPath() const { return m_rootPath; }

    // Absent when no profile has been saved. The stored profile is normalised with its own `updatedAt`
    // (the file is not rewritten); the avatar is read only when the profile names "avatar.png".
    QFuture<std::optional<LocalWriterProfileSnapshot>> load();

    // Stores the profile, normalised now, with the avatar (or none, removing an older one) and returns
    // what was stored. Throws LocalWriterProfileError (nothing written) or ProfileFileError.
    QFuture<LocalWriterProfileSnapshot> save(const LocalWriterProfileV1& profile,
                                             const std::optional<QByteArray>& avatarPNGData);

private:
    std::optional<LocalWriterProfileSnapshot> loadNow() const;
    LocalWriterProfileSnapshot saveNow(const LocalWriterProfileV1& profile,
                                       const std::optional<QByteArray>& avatarPNGData) const;
    QString filePath(const QString& name) const;

    QString m_rootPath;
    SerialExecutor m_executor;
};

}  // namespace zoduze

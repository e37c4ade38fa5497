#include "ProjectFiles/internal/ProjectPackageFiles.h"

#include "Foundation/StudioError.h"
#include "ProjectFiles/internal/PackageFolder.h"
#include "ProjectFiles/internal/ProjectPackageLayout.h"

#include <QDir>
#include <QFileInfo>

namespace zoduze::ProjectPackageFiles {

namespace {

// The version files of the package at `root` whose digests this store took from their very bytes, as it finds
// them now, for the record of verified digests: a version never changes once made, so the next run need not hash
// its file again while the file's stat data stay as they are.
QList<std::pair<QString, QString>> knownVersionFiles(const QString& root, const PackageFolder::VerifiedDigests& digests)
{
    QList<std::pair<QString, QString>> files;
    const QString folder = PackageFolder::joined(root, ProjectPackageLayout::versionsFolder);
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden)) {
        const QString path = PackageFolder::joined(folder, name);
        if (const auto identity = PackageFolder::FileIdentity::of(path)) {
            if (auto digest = digests.digest(*identity)) files.append({path, std::move(*digest)});
        }
    }
    return files;
}

}  // namespace

QString absolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool hasOriginal(const SongTake& take)
{
    return !take.relativeLocalPath.isEmpty();
}

QString errorSentence(const std::exception& error)
{
    if (const auto* studioError = dynamic_cast<const StudioError*>(&error)) return studioError->message();
    return QString::fromUtf8(error.what());
}

QList<std::pair<QString, QString>> verifiedFiles(const QString& root, const QList<SongTake>& takes, bool asWritten,
                                                 const PackageFolder::VerifiedDigests& digests)
{
    QList<std::pair<QString, QString>> files = knownVersionFiles(root, digests);
    for (const SongTake& take : takes) {
        if (!hasOriginal(take)) continue;
        files.append(
            {PackageFolder::joined(root, asWritten ? ProjectPackageLayout::originalFile(take) : take.relativeLocalPath),
             take.sha256});
    }
    return files;
}

}  // namespace zoduze::ProjectPackageFiles

#pragma once

#include "Domain/ProjectTestSupport.h"
#include "PackageTestSupport.h"
#include "ProjectFiles/ZoduzeProjectPackageError.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "ProjectFiles/internal/PackageFolder.h"
#include "ProjectFiles/internal/ProjectModelRules.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zoduze::testing {

template <typename T>
T await(QFuture<T> future)
{
    if constexpr (std::is_void_v<T>) {
        future.waitForFinished();
    } else {
        return future.result();
    }
}

// The user-facing text of whatever a finished operation threw; empty when it succeeded.
template <typename T>
QString failureText(QFuture<T> future)
{
    try {
        future.waitForFinished();
    } catch (const StudioError& error) {
        return error.message();
    }
    return {};
}

// A song with the records a real one has (a version, two contributors, a split proposal, feedback,
// sync bookkeeping) and two takes whose originals lie in an audio folder, one named with spaces.
struct ProjectOnDisk {
    QTemporaryDir dir;
    QString audioRoot = dir.path() + "/Audio";
    QString destination = dir.path() + "/Song.vtr";
    fixtures::ProjectIDs ids;
    ZoduzeProjectV1 project = fixtures::sampleProject(ids);

    ProjectOnDisk()
    {
        project.attachments.clear();
        SongTake second = project.takes.first();
        second.id = Text::newUuid();
        second.label = "Take 2";
        second.intent = TakeIntent::alternate;
        project.takes.append(second);
        setOriginal(0, "Take 1 (final).m4a", QByteArray(5000, 'a'));
        setOriginal(1, "second.m4a", QByteArray(7000, 'b'));
    }

    // Puts the take's original into the audio folder and records its size and digest on the take.
    void setOriginal(qsizetype index, const QString& fileName, const QByteArray& bytes)
    {
        SongTake& take = project.takes[index];
        take.fileName = fileName;
        take.relativeLocalPath = "Takes/" + Text::uuidText(take.id) + "/" + fileName;
        take.byteCount = bytes.size();
        take.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        writeFile(audioRoot + "/" + take.relativeLocalPath, bytes);
    }

    QString originalInPackage(qsizetype index) const
    {
        const SongTake& take = project.takes[index];
        return destination + "/takes/" + Text::uuidText(take.id) + "/original/"
            + PackageFolder::safeFileName(take.fileName, PackageFolder::SafeNameStyle::project);
    }
};

// Recomputes a package's checksum record after a test edited it, so only the edit itself is wrong.
inline void reseal(const QString& root)
{
    PackageFolder::writeRecord(root + "/checksums.json",
                               ZoduzeProjectChecksumsV1::make(PackageFolder::checksumInventory(root, nullptr)));
}

inline void editJson(const QString& path, const std::function<void(Json::Object&)>& edit)
{
    Json::Value json = Json::parse(readFile(path));
    edit(json.asObject());
    PackageFolder::writeJsonFile(path, json);
}

// What a written package reads back as: child records in id order, takes as stored in the package.
inline ZoduzeProjectV1 asStored(ZoduzeProjectV1 project, const QString& packageRoot)
{
    using namespace ProjectModelRules;
    project.versions = inIdOrder(project.versions);
    project.takes = inIdOrder(project.takes);
    project.contributors = inIdOrder(project.contributors);
    project.splitProposals = inIdOrder(project.splitProposals);
    project.feedback = inIdOrder(project.feedback);
    for (SongTake& take : project.takes) {
        if (take.relativeLocalPath.isEmpty()) continue;  // no original: stored as it is
        take.fileName = PackageFolder::safeFileName(take.fileName, PackageFolder::SafeNameStyle::project);
        take.relativeLocalPath = "takes/" + Text::uuidText(take.id) + "/original/" + take.fileName;
        take.byteCount = PackageFolder::fileSize(packageRoot + "/" + take.relativeLocalPath);
    }
    return project;
}

}  // namespace zoduze::testing

#pragma once

// Songs kept in project packages, each in a HOME of its own (Qt's test locations below it) for as long as the
// process runs, and the program's application model started over one of them as a new run of the program
// starts.

#include "Domain/Coding/Text.h"
#include "Domain/Projects/ZoduzeProject.h"
#include "Foundation/UserDefaults.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/StudioAppModel.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "WorkspaceDevices.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace zoduze::bench {

// Songs in project packages, each registered in the catalogue of their HOME as opening it from its folder does:
// a song of `lines` lyric lines with `versions` versions and `takes` takes (26 MB of audio for 50) alone, or a
// writer's home of several songs.
class SongHome {
public:
    static constexpr qsizetype bytesFor50Takes = 26 << 20;

    struct Song {
        QString title;
        int lines = 0;
        int versions = 0;
        int takes = 0;
        qsizetype bytesPerTake = bytesFor50Takes / 50;
    };

    // The home of that song alone, made on first use, with HOME pointing at it.
    static SongHome& shared(int lines, int versions, int takes)
    {
        static std::map<std::tuple<int, int, int>, std::unique_ptr<SongHome>> homes;
        auto& home = homes[{lines, versions, takes}];
        if (!home) home.reset(new SongHome({{QStringLiteral("Harbour Lights"), lines, versions, takes}}));
        home->enter();
        return *home;
    }

    // A writer's home of six songs with takes, 35 MB in all: the 2,000-line song (the one `songID` names) with two
    // takes, a 200-line song with 29 MB of takes, and four shorter songs with a take each. Made on first use, with
    // HOME pointing at it.
    static SongHome& sharedSixSongs()
    {
        constexpr qsizetype megabyte = 1 << 20;
        static SongHome home({
            {QStringLiteral("Harbour Lights"), 2000, 0, 2, megabyte},
            {QStringLiteral("Salt Road"), 200, 0, 20, 29 * megabyte / 20},
            {QStringLiteral("Lantern Hill"), 60, 0, 1, megabyte},
            {QStringLiteral("Northbound"), 120, 0, 1, megabyte},
            {QStringLiteral("Paper Boats"), 200, 0, 1, megabyte},
            {QStringLiteral("Tidewater"), 90, 0, 1, megabyte},
        });
        home.enter();
        return home;
    }

    // The first song's.
    QUuid songID() const { return m_songID; }
    QString path() const { return m_home.path(); }
    const QString& failure() const { return m_failure; }

    // A new run of the program: the application model made and its start-up ended.
    static std::unique_ptr<StudioAppModel> startedModel(testing::FakeCaptureDevice::Controls& microphone)
    {
        auto model = std::make_unique<StudioAppModel>(StudioAppModel::Environment{
            .makeCaptureDevice = [&] { return std::make_unique<testing::FakeCaptureDevice>(microphone); },
            .makeToneOutput = [] { return std::make_unique<testing::FakeToneOutput>(); },
        });
        QEventLoop loop;
        const auto check = [&] {
            if (!model->isLoading() && !model->isReconcilingProjects()) loop.quit();
        };
        QObject::connect(model.get(), &StudioAppModel::isLoadingChanged, &loop, check);
        QObject::connect(model.get(), &StudioAppModel::isReconcilingProjectsChanged, &loop, check);
        QTimer::singleShot(0, &loop, check);
        QTimer::singleShot(600'000, &loop, &QEventLoop::quit);
        loop.exec();
        return model;
    }

private:
    explicit SongHome(const std::vector<Song>& songs)
    {
        enter();
        // A writer who has been here before: the profile's welcome sheet does not stand over the window.
        UserDefaults().setBoolean(StudioAppModel::profileOnboardingSeenKey, true);
        QDir().mkpath(m_home.filePath(QStringLiteral("Projects")));
        std::vector<std::pair<QUuid, QString>> packages;
        for (const Song& each : songs) {
            const QDateTime now = QDateTime::currentDateTimeUtc();
            const SongRecord song = SongRecord::make(Text::newUuid(), Text::newUuid(), each.title, SongStatus::writing,
                                                     {}, SongRole::owner, now, now, now,
                                                     keyedHarbourDocument(each.lines), 1);
            if (m_songID.isNull()) m_songID = song.id;
            const QString sources = m_home.filePath(QStringLiteral("Sources"));
            QList<SongTake> takeList;
            for (int n = 1; n <= each.takes; ++n) takeList.append(takeWithAudio(song, n, each.bytesPerTake, sources));
            const QString package = m_home.filePath(QStringLiteral("Projects/%1.vtr").arg(each.title));
            ZoduzeProjectPackageStore()
                .write(ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, song.id, song, versionsOf(song, each.versions),
                                             takeList),
                       sources, package)
                .waitForFinished();
            QDir(sources).removeRecursively();  // the package alone carries the originals
            packages.emplace_back(song.id, package);
        }
        // The first open takes each package in, as opening it from its folder does.
        testing::FakeCaptureDevice::Controls microphone;
        auto model = startedModel(microphone);
        for (const auto& [songID, package] : packages) {
            if (QCoro::waitFor(model->openProject(package)) != songID)
                m_failure = model->errorMessage().value_or(QStringLiteral("the first open failed"));
            const auto workspace = model->makeWorkspaceModel(songID);
            QCoro::waitFor(workspace->load());
        }
        // A start does not trust the stamp of a package changed in the last tenth of a second; the next run of
        // the program comes later than that.
        QThread::msleep(250);
    }

    void enter()
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QStandardPaths::setTestModeEnabled(true);
    }

    QTemporaryDir m_home;
    QUuid m_songID;
    QString m_failure;
};

}  // namespace zoduze::bench

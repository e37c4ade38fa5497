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

namespace zoduze::bench {

// A song of `lines` lyric lines with `versions` versions and `takes` takes (26 MB of audio for 50), its package
// registered in the catalogue of its HOME as opening it from its folder does.
class SongHome {
public:
    static constexpr qsizetype bytesFor50Takes = 26 << 20;

    // The home of that song, made on first use, with HOME pointing at it.
    static SongHome& shared(int lines, int versions, int takes)
    {
        static std::map<std::tuple<int, int, int>, std::unique_ptr<SongHome>> homes;
        auto& home = homes[{lines, versions, takes}];
        if (!home) home.reset(new SongHome(lines, versions, takes));
        home->enter();
        return *home;
    }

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
    SongHome(int lines, int versions, int takes)
    {
        enter();
        // A writer who has been here before: the profile's welcome sheet does not stand over the window.
        UserDefaults().setBoolean(StudioAppModel::profileOnboardingSeenKey, true);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const SongRecord song = SongRecord::make(Text::newUuid(), Text::newUuid(), QStringLiteral("Harbour Lights"),
                                                 SongStatus::writing, {}, SongRole::owner, now, now, now,
                                                 keyedHarbourDocument(lines), 1);
        m_songID = song.id;
        const QString sources = m_home.filePath(QStringLiteral("Sources"));
        QList<SongTake> takeList;
        for (int n = 1; n <= takes; ++n) takeList.append(takeWithAudio(song, n, bytesFor50Takes / 50, sources));
        const QString package = m_home.filePath(QStringLiteral("Projects/Harbour Lights.vtr"));
        QDir().mkpath(m_home.filePath(QStringLiteral("Projects")));
        ZoduzeProjectPackageStore()
            .write(
                ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, song.id, song, versionsOf(song, versions), takeList),
                sources, package)
            .waitForFinished();
        QDir(sources).removeRecursively();  // the package alone carries the originals
        // The first open takes the package in, as opening it from its folder does.
        testing::FakeCaptureDevice::Controls microphone;
        auto model = startedModel(microphone);
        if (QCoro::waitFor(model->openProject(package)) != song.id)
            m_failure = model->errorMessage().value_or(QStringLiteral("the first open failed"));
        const auto workspace = model->makeWorkspaceModel(song.id);
        QCoro::waitFor(workspace->load());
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

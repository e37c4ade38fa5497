// Saving a song rewrites its whole project package. With the take originals linked from the current
// package instead of copied and hashed again, a save of a song with 200 MB of takes should cost about
// what a save of a song without audio costs.
#include "ProjectFiles/ZoduzeProjectPackageStore.h"

#include "Domain/ProjectTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace zoduze;

namespace {

// Writes `megabytes` of varied bytes to `path` and returns their digest.
QString writeAudio(const QString& path, int megabytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(1 << 20, '\0');
    for (int m = 0; m < megabytes; ++m) {
        for (qsizetype i = 0; i < chunk.size(); i += 64) chunk[i] = char(m * 7 + i / 64);
        file.write(chunk);
        hash.addData(chunk);
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Arguments: megabytes of take audio, split over two takes.
void BM_ProjectPackageRewrite(benchmark::State& state)
{
    const int megabytes = int(state.range(0));
    QTemporaryDir dir;
    const QString audioRoot = dir.path() + "/Audio";
    const QString destination = dir.path() + "/Song.vtr";
    fixtures::ProjectIDs ids;
    ZoduzeProjectV1 project = fixtures::sampleProject(ids);
    project.attachments.clear();
    project.takes.append(project.takes.first());
    project.takes.last().id = Text::newUuid();
    for (qsizetype i = 0; i < project.takes.size(); ++i) {
        SongTake& take = project.takes[i];
        take.fileName = QStringLiteral("Take %1.m4a").arg(i + 1);
        take.relativeLocalPath = QStringLiteral("Takes/") + take.fileName;
        take.sha256 = writeAudio(audioRoot + "/" + take.relativeLocalPath, megabytes / 2);
        take.byteCount = qint64(megabytes / 2) << 20;
    }

    ZoduzeProjectPackageStore store;
    store.write(project, audioRoot, destination).waitForFinished();  // the first save copies the audio
    for (auto _ : state) {
        project.song.revision += 1;  // an edit between saves
        store.write(project, audioRoot, destination).waitForFinished();
    }
    state.counters["audioMB"] = megabytes;
}

}  // namespace

BENCHMARK(BM_ProjectPackageRewrite)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

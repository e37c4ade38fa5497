// Opening a song kept in a project package brings its takes' originals into the audio store. After a
// restart the store must not read 100 MB of audio again to learn that its files are the package's: it
// trusts the digests it recorded by each file's stat data. Timed: a fresh store restoring the originals
// of 50 takes of 2 MB each, all already in place. Beside it, untimed by the framework:
//   floor_ms   the least a restore that trusts stat data does, without our code: one stat of each
//              package original and of each store file;
//   rehash_ms  reading every store file through SHA-256, what the restore cost when it trusted nothing.
#include "Audio/AudioFileStore.h"
#include "Domain/Coding/Text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>

using namespace zoduze;

namespace {

constexpr int restoredTakes = 50;
constexpr int megabytesPerTake = 2;

struct PackagedTakes {
    QTemporaryDir folder;
    QString project = folder.filePath(QStringLiteral("Song.vtr"));
    QString audioRoot = folder.filePath(QStringLiteral("Audio"));
    QList<SongTake> takes;

    PackagedTakes()
    {
        const QUuid songID = Text::newUuid();
        QDir().mkpath(project + QStringLiteral("/originals"));
        QByteArray chunk(1 << 20, '\0');
        for (int i = 0; i < restoredTakes; ++i) {
            SongTake take;
            take.id = Text::newUuid();
            take.songID = songID;
            take.fileName = QStringLiteral("Take %1.m4a").arg(i + 1);
            take.relativeLocalPath = QStringLiteral("originals/%1.m4a").arg(i + 1);
            QFile file(project + u'/' + take.relativeLocalPath);
            if (!file.open(QIODevice::WriteOnly)) continue;
            QCryptographicHash hash(QCryptographicHash::Sha256);
            for (int m = 0; m < megabytesPerTake; ++m) {
                for (qsizetype at = 0; at < chunk.size(); at += 64) chunk[at] = char(i * 31 + m * 7 + at / 64);
                file.write(chunk);
                hash.addData(chunk);
            }
            take.sha256 = QString::fromLatin1(hash.result().toHex());
            takes.append(take);
        }
        // The first restore copies; a later one, a few clock ticks on, leaves a record that outdates the copies.
        AudioFileStore store(audioRoot);
        restored = store.restoreProjectOriginals(project, takes).result();
        QThread::msleep(30);
        restored = store.restoreProjectOriginals(project, takes).result();
    }

    QList<SongTake> restored;
};

double secondsOf(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

void BM_RestoreTakesAfterRestart(benchmark::State& state)
{
    PackagedTakes song;
    if (song.restored.size() != restoredTakes) {
        state.SkipWithError("the takes were not restored");
        return;
    }
    double floorSeconds = 0;
    double rehashSeconds = 0;
    for (auto _ : state) {
        AudioFileStore restarted(song.audioRoot);
        benchmark::DoNotOptimize(restarted.restoreProjectOriginals(song.project, song.takes).result());
        state.PauseTiming();
        auto start = std::chrono::steady_clock::now();
        for (qsizetype i = 0; i < song.takes.size(); ++i) {
            struct stat status {};
            ::stat(QFile::encodeName(song.project + u'/' + song.takes[i].relativeLocalPath).constData(), &status);
            ::stat(QFile::encodeName(song.audioRoot + u'/' + song.restored[i].relativeLocalPath).constData(), &status);
            benchmark::DoNotOptimize(status.st_size);
        }
        floorSeconds += secondsOf(std::chrono::steady_clock::now() - start);
        start = std::chrono::steady_clock::now();
        for (const SongTake& take : song.restored) {
            QFile file(song.audioRoot + u'/' + take.relativeLocalPath);
            QCryptographicHash hash(QCryptographicHash::Sha256);
            if (file.open(QIODevice::ReadOnly)) hash.addData(&file);
            benchmark::DoNotOptimize(hash.result());
        }
        rehashSeconds += secondsOf(std::chrono::steady_clock::now() - start);
        state.ResumeTiming();
    }
    const double iterations = double(state.iterations());
    state.counters["floor_ms"] = floorSeconds / iterations * 1e3;
    state.counters["rehash_ms"] = rehashSeconds / iterations * 1e3;
    state.counters["takes"] = restoredTakes;
}
BENCHMARK(BM_RestoreTakesAfterRestart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

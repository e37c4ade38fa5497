// The application model's start-up, from construction until it stops loading, over a library of 200
// registered projects (40 lines and one 2 MB take each) and 500 idea packages. Start-up reads and verifies
// every project package to bring the catalogue up to date, reads every idea package to mend the idea index,
// lists the interrupted recordings and loads the library; each iteration is a fresh model, as a new run of
// the program is.
//
// The library is built once per process in a temporary HOME (Qt's test locations below it), so nothing of
// the user's own is read or changed; the folder is removed at exit.
#include "Domain/Coding/Text.h"
#include "Domain/Ideas/IdeaRecord.h"
#include "Domain/Projects/ZoduzeProject.h"
#include "Domain/Song/SongRecord.h"
#include "Domain/Song/SongTake.h"
#include "Domain/Song/ZoduzeSongDocument.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "common/FakeCaptureDevice.h"
#include "common/FakeToneOutput.h"

#include <benchmark/benchmark.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>

#include <memory>

using namespace zoduze;

namespace {

constexpr int projectCount = 200;
constexpr int linesPerProject = 40;
constexpr qsizetype takeBytes = 2 * 1024 * 1024;
constexpr int ideaCount = 500;

QDateTime instant(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(1700000000 + seconds, Qt::UTC);
}

SongRecord song(int index)
{
    ZoduzeSongDocumentV1 document;
    for (int section = 0; section < linesPerProject / 10; ++section) {
        QList<SongLine> lines;
        for (int line = 0; line < 10; ++line) {
            const QString lyric = QStringLiteral("line %1 of the harbour lights in verse %2").arg(line).arg(section);
            lines.append(SongLine::make(Text::newUuid(), {SongSegment{Text::newUuid(), QStringLiteral("G"), lyric}}));
        }
        document.blocks.append(SongSection::make(Text::newUuid(), SongSectionType::verse, std::nullopt, lines));
    }
    document.properties.timeSignature = QStringLiteral("4/4");
    return SongRecord::make(Text::newUuid(), Text::newUuid(), QStringLiteral("Song %1").arg(index), SongStatus::writing,
                            {}, SongRole::owner, instant(index), instant(index), instant(index), std::move(document),
                            1);
}

// A take whose 2 MB original lies in the audio folder where the model's audio store will look.
SongTake take(const SongRecord& owner, const QString& audioRoot, int index)
{
    SongTake result;
    result.id = Text::newUuid();
    result.songID = owner.id;
    result.createdBy = owner.ownerID;
    result.label = QStringLiteral("Take");
    result.fileName = QStringLiteral("take.m4a");
    result.relativeLocalPath = Text::uuidText(owner.id) + QStringLiteral("/take.m4a");
    result.mimeType = QStringLiteral("audio/mp4");
    // Each take its own bytes, so that no two originals share a digest.
    QByteArray bytes(takeBytes, char(index));
    bytes.replace(0, qsizetype(sizeof index), QByteArrayView(reinterpret_cast<const char*>(&index), sizeof index));
    result.byteCount = bytes.size();
    result.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    result.createdAt = instant(index);
    QDir().mkpath(audioRoot + u'/' + Text::uuidText(owner.id));
    QFile file(audioRoot + u'/' + result.relativeLocalPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write a take");
    return result;
}

IdeaRecordV1 idea(int index)
{
    return IdeaRecordV1::make(1, Text::newUuid(), instant(index), instant(index), QStringLiteral("Idea %1").arg(index),
                              QStringLiteral("a line about the harbour, number %1").arg(index), {}, {}, std::nullopt,
                              {}, IdeaSource::quickCapture);
}

// The library every iteration starts over, in its own HOME for as long as the process runs.
class Library {
public:
    static Library& shared()
    {
        static Library library;
        return library;
    }

private:
    Library()
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QStandardPaths::setTestModeEnabled(true);
        const QString audioRoot = AudioFileStore::defaultRootPath();
        ZoduzeProjectPackageStore projects;
        auto catalogue = std::make_unique<LocalStudioRepository>(LocalStudioRepository::defaultDatabasePath());
        QDir().mkpath(m_home.filePath(QStringLiteral("Projects")));
        for (int index = 0; index < projectCount; ++index) {
            const SongRecord record = song(index);
            const SongTake recorded = take(record, audioRoot, index);
            const QString path = m_home.filePath(QStringLiteral("Projects/") + record.title + QStringLiteral(".vtr"));
            projects
                .write(ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, record.id, record, {}, {recorded}), audioRoot,
                       path)
                .waitForFinished();
            catalogue->saveSong(record, false).waitForFinished();
            catalogue->saveTake(recorded, false).waitForFinished();
            catalogue->registerProjectLocation(record.id, path, std::nullopt).waitForFinished();
        }
        ZoduzeIdeaPackageStore ideas(ZoduzeIdeaPackageStore::defaultRootPath());
        for (int index = 0; index < ideaCount; ++index) {
            const IdeaRecordV1 written = ideas.write(idea(index), {}).result();
            catalogue->saveIdea(written).waitForFinished();
        }
    }

    QTemporaryDir m_home;
};

void BM_AppModelStartup(benchmark::State& state)
{
    Library::shared();
    testing::FakeCaptureDevice::Controls microphone;
    for (auto _ : state) {
        StudioAppModel model({
            .makeCaptureDevice = [&] { return std::make_unique<testing::FakeCaptureDevice>(microphone); },
            .makeToneOutput = [] { return std::make_unique<testing::FakeToneOutput>(); },
        });
        if (!QTest::qWaitFor([&] { return !model.isLoading(); }, 600000)) state.SkipWithError("start-up did not end");
        if (model.errorMessage()) state.SkipWithError(qPrintable(*model.errorMessage()));
        if (model.projectFileSongIDs().size() != projectCount) state.SkipWithError("the library is incomplete");
    }
    state.counters["projects"] = projectCount;
    state.counters["ideas"] = ideaCount;
}
BENCHMARK(BM_AppModelStartup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

#pragma once

#include "Domain/Coding/Text.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Persistence/CatalogueTestSupport.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "common/AudioFixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

namespace zoduze::testing {

inline QDateTime nowInMilliseconds()
{
    return QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch(), Qt::UTC);
}

// A tenth of a second of a sine as a 16-bit WAV file; a different frequency gives different bytes.
inline QString writeSketch(const QString& path, double frequency = 440)
{
    QDir().mkpath(QFileInfo(path).path());
    writeAudioFile(path, wav16, 44100, 1, 4410, sine(frequency, 44100));
    return path;
}

// `count` sketches in the folder, "hum0.wav" and on, each a different tone.
inline QStringList writeSketches(const QString& folder, int count)
{
    QStringList files;
    for (int index = 0; index < count; ++index)
        files.append(writeSketch(folder + QStringLiteral("/hum%1.wav").arg(index), 300 + index));
    return files;
}

inline IdeaRecordV1 textIdea(const QString& text, std::optional<QString> title = std::nullopt)
{
    const QDateTime now = nowInMilliseconds();
    return IdeaRecordV1::make(zoduzeIdeaSchemaVersion, Text::newUuid(), now, now, std::move(title), text, {}, {},
                              std::nullopt, {}, IdeaSource::quickCapture);
}

// Puts the idea on disk and in the catalogue straight through the stores, as an earlier commit would have,
// with one voice sketch per audio file and one source asset per text file. Returns the idea as written.
inline IdeaRecordV1 storeIdea(StudioAppModel& model, IdeaRecordV1 idea, const QStringList& audioFiles,
                              const QStringList& sourceFiles = {})
{
    QHash<QUuid, QString> audioSources;
    for (const QString& file : audioFiles) {
        IdeaAudioAsset asset =
            TestAccess::audioStore(model)->inspectIdeaAudio(file, IdeaAudioSource::imported, idea.createdAt).result();
        audioSources.insert(asset.id, file);
        idea.audioAssets.append(asset);
    }
    QHash<QUuid, QString> sourceFileSources;
    for (const QString& file : sourceFiles) {
        const QByteArray bytes = contents(file);
        const IdeaSourceAsset asset{
            Text::newUuid(), QFileInfo(file).fileName(), QString(),     QStringLiteral("text/plain"), bytes.size(),
            digest(bytes),   IdeaSourceAssetKind::text,  idea.createdAt};
        sourceFileSources.insert(asset.id, file);
        if (!idea.sourceAssets) idea.sourceAssets.emplace();
        idea.sourceAssets->append(asset);
    }
    IdeaRecordV1 written = TestAccess::ideaStore(model)->write(idea, audioSources, sourceFileSources).result();
    TestAccess::repository(model)->saveIdea(written).waitForFinished();
    return written;
}

// Rewrites the stored idea's package with bytes that are not audio in place of its sketch at `index`, under
// that file's digest, so that the package reads back whole but the sketch cannot be imported as a take.
inline IdeaRecordV1 spoilSketch(StudioAppModel& model, IdeaRecordV1 idea, int index, const QString& scratchPath)
{
    const QByteArray bytes("not audio at all");
    writeFile(scratchPath, bytes);
    QHash<QUuid, QString> audioSources;
    for (const IdeaAudioAsset& asset : idea.audioAssets)
        audioSources.insert(asset.id, TestAccess::ideaStore(model)->audioPath(asset, idea.id));
    IdeaAudioAsset& spoiled = idea.audioAssets[index];
    spoiled.sha256 = digest(bytes);
    spoiled.byteCount = bytes.size();
    audioSources.insert(spoiled.id, scratchPath);
    IdeaRecordV1 written = TestAccess::ideaStore(model)->write(idea, audioSources, {}).result();
    TestAccess::repository(model)->saveIdea(written).waitForFinished();
    return written;
}

// The catalogue's rows, archived ones included.
inline QList<IdeaRecordV1> indexedIdeas(StudioAppModel& model)
{
    return TestAccess::repository(model)->listIdeas({QString(), true}).result();
}

inline std::optional<IdeaRecordV1> indexedIdea(StudioAppModel& model, const QUuid& id)
{
    for (const IdeaRecordV1& idea : indexedIdeas(model)) {
        if (idea.id == id) return idea;
    }
    return std::nullopt;
}

// The idea packages in the store's folder.
inline QStringList ideaPackages(StudioAppModel& model)
{
    return QDir(TestAccess::ideaStore(model)->rootPath())
        .entryList({QStringLiteral("*.") + ZoduzeIdeaPackageStore::fileExtension}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// From now on the catalogue refuses to index a further idea once it holds `rows` of them.
inline void refuseIdeaRowsBeyond(StudioAppModel& model, int rows)
{
    const std::string sql = "CREATE TRIGGER refuse_ideas BEFORE INSERT ON ideas WHEN (SELECT count(*) FROM ideas) >= "
        + std::to_string(rows) + " BEGIN SELECT RAISE(ABORT, 'the catalogue is full'); END";
    LocalStudioRepositoryTestAccess::onConnection(*TestAccess::repository(model),
                                                  [sql](SQLite::Database& db) { db.exec(sql); });
}

inline void acceptIdeaRowsAgain(StudioAppModel& model)
{
    LocalStudioRepositoryTestAccess::onConnection(*TestAccess::repository(model),
                                                  [](SQLite::Database& db) { db.exec("DROP TRIGGER refuse_ideas"); });
}

}  // namespace zoduze::testing

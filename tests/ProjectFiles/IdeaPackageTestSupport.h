/*
 * Sets up an idea record together with the real files its assets describe, all below one temporary
 * folder. The constructor fills the record with fixed content. addAudio and addSource then write a
 * file under incoming, append an asset whose size and digest come from the same bytes, and note
 * the file's path under the asset's id. The two hashes therefore map ids in the record to files a
 * store can copy from.
 */
#pragma once

#include "ProjectPackageTestSupport.h"

#include "Domain/Ideas/IdeaRecord.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"

#include <QCryptographicHash>
#include <QHash>
#include <QTemporaryDir>

namespace zoduze::testing {

inline QString digestOf(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

inline QDateTime instant(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

// A temporary store root, a folder of freshly recorded or imported files outside it, and an idea
// whose assets point at those files.
struct IdeaOnDisk {
    // Must stay ahead of root and incoming: members are initialised in declaration order, and both
    // build their paths from dir.
    QTemporaryDir dir;
    QString root = dir.path() + "/Ideas";
    QString incoming = dir.path() + "/Incoming";
    IdeaRecordV1 idea;
    QHash<QUuid, QString> audioSources;
    QHash<QUuid, QString> sourceFiles;

    // The default lies 500.125 seconds after createdAt, and both instants have a millisecond part,
    // so rounding to whole seconds would show.
    explicit IdeaOnDisk(qint64 modifiedAt = 1700000500250)
    {
        idea.id = Text::newUuid();
        idea.createdAt = instant(1700000000125);
        idea.modifiedAt = instant(modifiedAt);
        idea.title = QStringLiteral("Harbour lights");
        idea.text = QStringLiteral("the harbour lights are [G]low");
        idea.chordSequence = {{Text::newUuid(), QStringLiteral("G"), 2.0},
                              {Text::newUuid(), QStringLiteral("Em"), std::nullopt}};
        idea.tags = {QStringLiteral("night")};
        idea.source = IdeaSource::quickCapture;
    }

    // The reference points into the list, and a later append may move the elements, so finish
    // using it before adding another audio asset.
    IdeaAudioAsset& addAudio(const QString& fileName, const QByteArray& bytes)
    {
        IdeaAudioAsset asset;
        asset.id = Text::newUuid();
        asset.fileName = fileName;
        asset.mimeType = QStringLiteral("audio/mp4");
        asset.byteCount = bytes.size();
        asset.durationSeconds = 2.5;
        asset.sha256 = digestOf(bytes);
        asset.source = IdeaAudioSource::recording;
        asset.waveform = {0.25f, 0.5f};
        asset.createdAt = instant(1700000100000);
        // The file is named by id and not by fileName, so two assets with the same fileName keep
        // separate files.
        const QString path = incoming + "/" + Text::uuidText(asset.id) + ".m4a";
        writeFile(path, bytes);
        audioSources.insert(asset.id, path);
        idea.audioAssets.append(asset);
        return idea.audioAssets.last();
    }

    IdeaSourceAsset& addSource(const QString& fileName, const QByteArray& bytes)
    {
        IdeaSourceAsset asset{Text::newUuid(),
                              fileName,
                              {},
                              QStringLiteral("text/plain"),
                              bytes.size(),
                              digestOf(bytes),
                              IdeaSourceAssetKind::text,
                              instant(1700000200000)};
        const QString path = incoming + "/" + Text::uuidText(asset.id) + ".txt";
        writeFile(path, bytes);
        sourceFiles.insert(asset.id, path);
        // The list is absent until the first source is added, so an idea without sources carries
        // no list instead of an empty one.
        if (!idea.sourceAssets) idea.sourceAssets.emplace();
        idea.sourceAssets->append(asset);
        return idea.sourceAssets->last();
    }
};

}  // namespace zoduze::testing

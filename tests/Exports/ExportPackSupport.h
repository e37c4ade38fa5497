#pragma once

// A song project with a named version and takes whose originals lie in an audio root: what both export
// packs are made from. Also used by the review page's browser test helper.
#include "Domain/Coding/Text.h"
#include "Domain/Projects/ZoduzeProject.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zoduze::test {

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool putFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline SongLine lyricLine(std::optional<QString> chord, const QString& lyric)
{
    return SongLine::make(Text::newUuid(), {SongSegment{Text::newUuid(), std::move(chord), lyric}});
}

// "Northbound (Demo)" with the named version "First complete pass": a verse, a chorus of two lines
// and a preserved ChordPro block. `chorusLyric` is the chorus's second line.
inline ZoduzeProjectV1 packProject(const QString& chorusLyric = QStringLiteral("Northbound till the morning"))
{
    const QDateTime created = QDateTime::fromSecsSinceEpoch(1765000000, Qt::UTC);
    ZoduzeSongDocumentV1 document;
    document.properties.key = QStringLiteral("G");
    document.properties.capo = 2;
    document.properties.tempoBPM = 92;
    document.properties.timeSignature = QStringLiteral("4/4");
    document.blocks = {
        SongSection::make(
            Text::newUuid(), SongSectionType::verse, QStringLiteral("Verse 1"),
            QList<SongLine>{lyricLine(QStringLiteral("G"), QStringLiteral("Headlights on the river road"))}),
        SongSection::make(Text::newUuid(), SongSectionType::chorus, QStringLiteral("Chorus"),
                          QList<SongLine>{lyricLine(QStringLiteral("C"), QStringLiteral("Hold the wheel")),
                                          lyricLine(QStringLiteral("D"), chorusLyric)}),
        RawChordProBlock{Text::newUuid(), QStringLiteral("{comment: hum the outro}")},
    };
    const SongRecord song = SongRecord::make(Text::newUuid(), Text::newUuid(), QStringLiteral("Northbound (Demo)"),
                                             SongStatus::writing, {}, SongRole::owner, created, created, created,
                                             document, 12);
    SongVersion version;
    version.id = Text::newUuid();
    version.songID = song.id;
    version.name = QStringLiteral("First complete pass");
    version.sourceRevision = 11;
    version.document = document;
    version.createdBy = song.ownerID;
    version.createdAt = created.addSecs(60);
    return ZoduzeProjectV1::make(1, std::nullopt, song, {version});
}

// Adds a take whose original holds `bytes` at `audioRoot`/takes/<fileName>, listed in the first version.
inline SongTake& addTake(ZoduzeProjectV1& project, const QString& audioRoot, const QString& fileName,
                         const QDateTime& createdAt, const QByteArray& bytes, std::optional<TakeIntent> intent = {})
{
    SongTake take;
    take.id = Text::newUuid();
    take.songID = project.song.id;
    take.createdBy = project.song.ownerID;
    take.label = QStringLiteral("Take %1").arg(project.takes.size() + 1);
    take.fileName = fileName;
    take.relativeLocalPath = QStringLiteral("takes/") + Text::uuidText(take.id) + QStringLiteral(".m4a");
    take.mimeType = QStringLiteral("audio/mp4");
    take.byteCount = bytes.size();
    take.durationSeconds = 180;
    take.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    take.intent = intent;
    take.createdAt = createdAt;
    putFile(audioRoot + u'/' + take.relativeLocalPath, bytes);
    if (!project.versions.isEmpty()) project.versions[0].selectedTakeIDs.append(take.id);
    project.takes.append(take);
    return project.takes.last();
}

}  // namespace zoduze::test

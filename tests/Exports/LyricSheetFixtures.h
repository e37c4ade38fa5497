/*
 * Builds a song with chords and sections for lyric sheet tests and reads back what an export
 * wrote. Lyrics are given as inline ChordPro text and parsed into lines, so a test can write
 * "[G]Headlights" instead of assembling segments. The song starts from the sample bundle's record
 * and gets its own document.
 */
#pragma once

#include "Domain/Coding/Text.h"
#include "Domain/Song/ChordPro.h"
#include "ExportSupport.h"
#include "common/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

namespace zoduze::test {

// An argument of nullopt leaves that property unset, so a test can try any mix of them.
inline SongProperties properties(std::optional<QString> key, std::optional<long long> capo,
                                 std::optional<double> tempoBPM, std::optional<QString> timeSignature,
                                 std::optional<QString> copyright = std::nullopt)
{
    SongProperties result;
    result.key = std::move(key);
    result.capo = capo;
    result.tempoBPM = tempoBPM;
    result.timeSignature = std::move(timeSignature);
    result.copyright = std::move(copyright);
    return result;
}

// One string makes one line; lines and section get new ids on each call.
inline SongSection section(SongSectionType type, const QString& label, const QStringList& inlineLines)
{
    QList<SongLine> lines;
    for (const QString& text : inlineLines) lines.append(ChordPro::parseInlineLine(text, Text::newUuid()));
    return SongSection::make(Text::newUuid(), type, label, lines);
}

// A song with chords, a raw block between sections and every sheet property but the copyright.
inline SongRecord lyricSheetSong(const QString& title = QStringLiteral("Northbound (Demo)"))
{
    SongRecord song = sampleHandoff(title).song;
    ZoduzeSongDocumentV1 document;
    document.properties.key = QStringLiteral("G");
    document.properties.capo = 2;
    // The half beat makes the tempo a fraction, unlike a plain whole number.
    document.properties.tempoBPM = 92.5;
    document.properties.timeSignature = QStringLiteral("4/4");
    document.properties.copyright = QStringLiteral("© Nobody");
    document.blocks = {
        section(SongSectionType::verse, QStringLiteral("Verse 1"),
                {QStringLiteral("[G]Headlights on the [C]river"), QStringLiteral("Cold [D]coffee")}),
        RawChordProBlock{Text::newUuid(), QStringLiteral("{comment: raw}")},
        section(SongSectionType::preChorus, QStringLiteral("Pre-Chorus"), {QStringLiteral("Hold [Em]on")}),
        section(SongSectionType::bridge, QStringLiteral("Bridge"), {QStringLiteral("[Am]Every [F]road")}),
    };
    song.document = document;
    return song;
}

// A file that cannot be opened gives the same empty result as an empty file.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

using zoduze::testing::writeFile;

// Sorted by name so that it compares directly with a list. Hidden and system entries count too,
// which brings leftovers to light.
inline QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace zoduze::test

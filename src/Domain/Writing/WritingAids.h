#pragma once

#include "Domain/Song/ZoduzeSongDocument.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace zoduze {

// The figures the writing inspector shows for one lyric line: estimates from the text, and the
// values in effect once the writer's own corrections are applied.
struct SongLineAnalysis {
    QUuid sectionID;
    QUuid lineID;
    int lineNumber = 0;  // from 1
    QString text;
    int wordCount = 0;
    int automaticSyllableCount = 0;
    long long syllables = 0;  // a manual count is taken as given, whatever its size
    std::optional<QString> automaticRhymeEnding;
    std::optional<QString> automaticRhymeLabel;
    std::optional<QString> rhymeEnding;
    std::optional<QString> rhymeLabel;
    bool supportsEnglishAids = true;
    bool usesManualSyllables = false;
    bool usesManualRhyme = false;

    friend bool operator==(const SongLineAnalysis&, const SongLineAnalysis&);  // texts by canonical equivalence
};

struct SectionWritingAidAnalysis {
    QUuid sectionID;
    QString sectionLabel;
    QList<SongLineAnalysis> lines;

    friend bool operator==(const SectionWritingAidAnalysis&, const SectionWritingAidAnalysis&);
};

// What one line's words give the writing aids, whatever the line's place or the section's other lines.
struct LineWordsReading {
    QString text;                         // the words read
    std::optional<QString> manualEnding;  // the rhyme-ending correction read with them, as stored
    int wordCount = 0;
    int automaticSyllables = 0;
    std::optional<QString> automaticEnding;
    std::optional<QString> effectiveEnding;
    std::optional<QString> automaticKey;  // lines whose keys are equal rhyme
    std::optional<QString> effectiveKey;
    bool supportsEnglish = true;
};

// The readings of a section's lines as its last analysis took them, by line id, so that the next analysis of
// the section reads again only the lines whose words or rhyme-ending correction changed.
struct WritingAidReadings {
    QHash<QUuid, LineWordsReading> byLine;
    qsizetype linesRead = 0;  // afresh, by the last analysis
};

}  // namespace zoduze

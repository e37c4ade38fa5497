#pragma once

#include "Domain/Song/ZoduzeSongDocument.h"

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

}  // namespace zoduze

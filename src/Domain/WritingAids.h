#pragma once

#include "Domain/SongDocument.h"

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

// English word, syllable and rhyme estimates. Rhyme labels are handed out per section by first
// appearance (A, B, ... Z, AA, ...).
namespace SongDocumentLogic {

SectionWritingAidAnalysis analyze(const SongSection& section);
// Every section's lines in document order; raw ChordPro blocks are skipped, labels restart per section.
QList<SongLineAnalysis> analyze(const ZoduzeSongDocumentV1& document);

int countWords(const QString& text);
int countSyllables(const QString& text);
std::optional<QString> rhymeEnding(const QString& text);
// False when the text holds a letter or mark beyond ASCII: the estimates are meant for English only.
bool supportsEnglishWritingAids(const QString& text);

}  // namespace SongDocumentLogic

}  // namespace zoduze

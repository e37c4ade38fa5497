#include "Domain/Song/SongDocumentLogic.h"

#include "Domain/Coding/Text.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace zoduze {

bool operator==(const SongLineAnalysis& a, const SongLineAnalysis& b)
{
    return a.sectionID == b.sectionID && a.lineID == b.lineID && a.lineNumber == b.lineNumber
        && Same::value(a.text, b.text) && a.wordCount == b.wordCount
        && a.automaticSyllableCount == b.automaticSyllableCount && a.syllables == b.syllables
        && Same::value(a.automaticRhymeEnding, b.automaticRhymeEnding)
        && Same::value(a.automaticRhymeLabel, b.automaticRhymeLabel) && Same::value(a.rhymeEnding, b.rhymeEnding)
        && Same::value(a.rhymeLabel, b.rhymeLabel) && a.supportsEnglishAids == b.supportsEnglishAids
        && a.usesManualSyllables == b.usesManualSyllables && a.usesManualRhyme == b.usesManualRhyme;
}

bool operator==(const SectionWritingAidAnalysis& a, const SectionWritingAidAnalysis& b)
{
    return a.sectionID == b.sectionID && Same::value(a.sectionLabel, b.sectionLabel) && Same::value(a.lines, b.lines);
}

namespace SongDocumentLogic {

namespace {

// Each letter of a word must be a whole user-perceived character, so an ASCII letter carrying a
// combining accent is not a letter here. Every multi-unit grapheme cluster is folded into one
// character that no word pattern accepts; below U+0300 nothing can join a cluster that matters.
QString graphemeFolded(const QString& text)
{
    bool plain = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x300) {
            plain = false;
            break;
        }
    }
    if (plain) return text;
    QString folded;
    folded.reserve(text.size());
    Text::Graphemes characters(text);
    qsizetype start = 0;
    for (qsizetype end = characters.next(); end != -1; end = characters.next()) {
        folded.append(end - start == 1 ? text.at(start) : QChar(QChar::ReplacementCharacter));
        start = end;
    }
    return folded;
}

// Calls `visit` with each piece of `text` between separators, empty pieces dropped.
template <typename IsSeparator, typename Visit>
void forEachPiece(QStringView text, IsSeparator isSeparator, Visit visit)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isSeparator(text[i])) {
            if (i > start) visit(text.sliced(start, i - start));
            start = i + 1;
        }
    }
}

bool isVowel(QChar c)
{
    switch (c.unicode()) {
    case u'a':
    case u'e':
    case u'i':
    case u'o':
    case u'u':
    case u'y': return true;
    default: return false;
    }
}

// Words are runs of a-z and the straight apostrophe: every other character parts them, as a space does. Read
// a character at a time, as each key reads its line again.
bool isNotRhymeCharacter(QChar c)
{
    return !((c >= u'a' && c <= u'z') || c == u'\'');
}

// The last word as rhymes see it: lower-cased, everything but a-z and the straight apostrophe
// turned into spaces. Empty when the text has no such word.
QString lastRhymeWord(const QString& text)
{
    const QString lowered = Text::wellFormed(text).toLower();
    QStringView last;
    forEachPiece(lowered, isNotRhymeCharacter, [&](QStringView piece) { last = piece; });
    return last.toString();
}

std::optional<QString> endingOfWord(const QString& lastWord)
{
    QString word = lastWord;
    word.remove(u'\'');
    if (word.isEmpty()) return std::nullopt;
    QList<qsizetype> vowels;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (isVowel(word[i])) vowels.append(i);
    }
    if (vowels.isEmpty()) return word.right(3);
    qsizetype start = vowels.last();
    const QChar last = word[start];
    if (start == word.size() - 1 && (last == u'y' || last == u'e') && vowels.size() >= 2)
        start = vowels[vowels.size() - 2];
    return word.mid(start);
}

// Lines rhyme when these keys are equal. A final y is sung two ways: after another vowel it keeps
// the ending, after a consonant it only matters whether it is the word's one vowel sound (sky, my)
// or a weak last syllable (happy, city).
std::optional<QString> rhymeGroupingKey(const QString& lastWord, const std::optional<QString>& ending)
{
    if (!ending) return std::nullopt;
    if (lastWord.endsWith(u'y')) {
        if (lastWord.size() >= 2 && QStringView(u"aeiou").contains(lastWord[lastWord.size() - 2]))
            return ending->toLower();
        static const QRegularExpression vowelGroup(QStringLiteral("[aeiouy]+"));
        int groups = 0;
        for (auto it = vowelGroup.globalMatch(lastWord); it.hasNext(); it.next()) ++groups;
        return QString::fromLatin1(groups < 2 ? "stressed-y" : "unstressed-y");
    }
    static const QRegularExpression nonLetter(QStringLiteral("[^a-z]"));
    QString key = ending->toLower();
    key.remove(nonLetter);
    if (key.isEmpty()) return std::nullopt;
    return key;
}

// Bijective base 26: A..Z, AA..ZZ, AAA...
QString alphabeticLabel(qsizetype index)
{
    QString label;
    for (;;) {
        label.prepend(QChar(char16_t(u'A' + index % 26)));
        if (index <= 25) break;
        index = index / 26 - 1;
    }
    return label;
}

int countSyllablesOfWord(QStringView piece)
{
    if (piece.size() < 4) return 1;
    static const QRegularExpression silentEnding(QStringLiteral("(?:[^laeiouy]es|ed|[^laeiouy]e)$"));
    static const QRegularExpression leadingY(QStringLiteral("^y"));
    static const QRegularExpression vowelPair(QStringLiteral("[aeiouy]{1,2}"));
    QString word = piece.toString();
    word.remove(silentEnding);
    word.remove(leadingY);
    int groups = 0;
    for (auto it = vowelPair.globalMatch(word); it.hasNext(); it.next()) ++groups;
    return std::max(groups, 1);
}

class LabelTable {
public:
    QString labelFor(const QString& key)
    {
        // A manual ending may spell an accented letter precomposed or decomposed; both are one key.
        const QString canonical = key.normalized(QString::NormalizationForm_D);
        auto found = m_labels.constFind(canonical);
        if (found != m_labels.cend()) return *found;
        QString label = alphabeticLabel(m_labels.size());
        m_labels.insert(canonical, label);
        return label;
    }

private:
    QHash<QString, QString> m_labels;  // keyed by the decomposed form
};

LineWordsReading readingOf(const QString& text, const std::optional<QString>& manualEnding)
{
    LineWordsReading reading;
    reading.text = text;
    reading.manualEnding = manualEnding;
    const QString lastWord = lastRhymeWord(text);
    reading.automaticEnding = endingOfWord(lastWord);
    reading.effectiveEnding = reading.automaticEnding;
    if (manualEnding) {
        QString manual = Text::trimmedWhiteSpace(*manualEnding);
        if (!manual.isEmpty()) reading.effectiveEnding = std::move(manual);
    }
    reading.wordCount = countWords(text);
    reading.automaticSyllables = countSyllables(text);
    reading.automaticKey = rhymeGroupingKey(lastWord, reading.automaticEnding);
    reading.effectiveKey = rhymeGroupingKey(lastWord, reading.effectiveEnding);
    reading.supportsEnglish = supportsEnglishWritingAids(text);
    return reading;
}

}  // namespace

int countWords(const QString& text)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]+(?:['\u2019\\-][A-Za-z]+)*"));
    int count = 0;
    for (auto it = word.globalMatch(graphemeFolded(Text::wellFormed(text))); it.hasNext(); it.next()) ++count;
    return count;
}

int countSyllables(const QString& text)
{
    // Spaces and hyphens part words as any other character outside a-z and the apostrophe does.
    const QString lowered = Text::wellFormed(text).toLower();
    int total = 0;
    forEachPiece(lowered, isNotRhymeCharacter, [&](QStringView piece) { total += countSyllablesOfWord(piece); });
    return total;
}

std::optional<QString> rhymeEnding(const QString& text)
{
    return endingOfWord(lastRhymeWord(text));
}

bool supportsEnglishWritingAids(const QString& text)
{
    const QList<uint> characters = text.toUcs4();
    return std::none_of(characters.begin(), characters.end(),
                        [](uint c) { return c > 0x7F && Text::isLetterOrMark(c); });
}

SectionWritingAidAnalysis analyze(const SongSection& section)
{
    WritingAidReadings readings;
    return analyze(section, readings);
}

SectionWritingAidAnalysis analyze(const SongSection& section, WritingAidReadings& readings)
{
    // Each line's words are read unless the last analysis read the very same words and correction.
    WritingAidReadings current;
    QList<LineWordsReading> lineReadings;
    lineReadings.reserve(section.lines.size());
    for (const SongLine& line : section.lines) {
        const QString text = line.plainText();
        const std::optional<QString> manualEnding = line.writingAidOverrides ? line.writingAidOverrides->rhymeEnding
                                                                             : std::nullopt;
        const auto earlier = readings.byLine.constFind(line.id);
        if (earlier != readings.byLine.cend() && earlier->text == text && earlier->manualEnding == manualEnding) {
            lineReadings.append(*earlier);
        } else {
            lineReadings.append(readingOf(text, manualEnding));
            ++current.linesRead;
        }
        // Outside files may repeat a line id; the first line bearing it is the one kept.
        if (!current.byLine.contains(line.id)) current.byLine.insert(line.id, lineReadings.last());
    }

    // Labels go by first appearance; a blank line and a manual label take no letter of their own.
    LabelTable automaticLabels;
    LabelTable effectiveLabels;
    SectionWritingAidAnalysis analysis{section.id, section.label, {}};
    analysis.lines.reserve(section.lines.size());
    for (qsizetype i = 0; i < section.lines.size(); ++i) {
        const SongLine& songLine = section.lines[i];
        const auto& overrides = songLine.writingAidOverrides;
        const LineWordsReading* reading = &lineReadings.at(i);
        std::optional<QString> manualLabel;
        if (overrides && overrides->rhymeLabel) manualLabel = Text::trimmedWhiteSpace(*overrides->rhymeLabel).toUpper();

        const bool blank = Text::isBlank(reading->text);
        std::optional<QString> automaticLabel;
        if (reading->automaticKey && !blank) automaticLabel = automaticLabels.labelFor(*reading->automaticKey);
        std::optional<QString> effectiveLabel;
        if (reading->effectiveKey && !blank) effectiveLabel = effectiveLabels.labelFor(*reading->effectiveKey);

        SongLineAnalysis line;
        line.sectionID = section.id;
        line.lineID = songLine.id;
        line.lineNumber = int(i + 1);
        line.text = reading->text;
        line.wordCount = reading->wordCount;
        line.automaticSyllableCount = reading->automaticSyllables;
        line.usesManualSyllables = overrides && overrides->syllableCount.has_value();
        line.syllables = line.usesManualSyllables ? *overrides->syllableCount : reading->automaticSyllables;
        line.automaticRhymeEnding = reading->automaticEnding;
        line.automaticRhymeLabel = automaticLabel;
        line.rhymeEnding = reading->effectiveEnding;
        if (manualLabel && !manualLabel->isEmpty()) {
            line.rhymeLabel = manualLabel;
            line.usesManualRhyme = true;
        } else {
            line.rhymeLabel = effectiveLabel;
            line.usesManualRhyme = overrides && overrides->rhymeEnding && !Text::isBlank(*overrides->rhymeEnding);
        }
        line.supportsEnglishAids = reading->supportsEnglish;
        analysis.lines.append(std::move(line));
    }
    readings = std::move(current);
    return analysis;
}

QList<SongLineAnalysis> analyze(const ZoduzeSongDocumentV1& document)
{
    qsizetype total = 0;
    for (const SongBlock& block : document.blocks) {
        if (const SongSection* section = block.section()) total += section->lines.size();
    }
    QList<SongLineAnalysis> lines;
    lines.reserve(total);
    for (const SongBlock& block : document.blocks) {
        if (const SongSection* section = block.section()) {
            SectionWritingAidAnalysis analysis = analyze(*section);
            for (SongLineAnalysis& line : analysis.lines) lines.append(std::move(line));
        }
    }
    return lines;
}

}  // namespace SongDocumentLogic

}  // namespace zoduze

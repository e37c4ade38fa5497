#include "Domain/Song/ChordPro.h"

#include "Domain/Coding/Text.h"
#include "Domain/Song/internal/ChordProSyntax.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace zoduze {

namespace ChordPro {

using namespace Syntax;

QString formatNumber(double value)
{
    std::array<char, 512> buffer{};
    // Whole numbers are written out in full in fixed notation, so even ones beyond any machine integer
    // get a plain decimal text and nothing is ever cast out of range.
    const bool whole = std::isfinite(value) && std::trunc(value) == value;
    const auto result = whole
        ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed)
        : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

bool holdsOnlyAnEmptyLine(const SongSection& section)
{
    if (section.lines.size() != 1) return false;
    for (const SongSegment& segment : section.lines.front().segments) {
        if (segment.chord || !segment.lyric.isEmpty()) return false;
    }
    return true;
}

bool continues(const SongSection& before, const SongSection& after)
{
    return after.id == continuationIdentifier(before.id) && after.sectionType == before.sectionType
        && after.label == before.label;
}

namespace {

// `line` with its closing brace kept a character of its own: a value that ends in a mark that joins what
// follows (a prepended mark) would take the brace into its last character, and the line would read back as
// no directive. A space, which reading trims from a value, stands between them instead.
QString closedDirective(QString line)
{
    if (line.size() < 2 || line.at(line.size() - 2).unicode() < 0x300) return line;
    if (!Characters(line).isSingle(line.size() - 1)) line.insert(line.size() - 1, u' ');
    return line;
}

// A section's start line. The label is written as the value unless reading it back that way would change
// it (outer white space, or a text that reads as a label attribute): then it is written as a quoted label
// attribute.
QString startLine(const QString& name, QString label)
{
    // A line break in a label would end the directive's line and lose the section's type: each one is
    // written as a space.
    if (label.contains(u'\n') || label.contains(u'\r'))
        label.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
    const QString trimmed = Text::trimmedWhiteSpace(label);
    const bool keepsAsValue = trimmed == label && !attributeLabel(trimmed);
    if (!keepsAsValue && !Text::isBlank(label)) {
        for (QChar quote : {QChar(u'"'), QChar(u'\'')}) {
            if (!label.contains(quote))
                return u'{' + name + QStringLiteral(" label=") + quote + escaped(label) + quote + u'}';
        }
    }
    return closedDirective(u'{' + name + QStringLiteral(": ") + escaped(label) + u'}');
}

// A chord in brackets. A chord whose first character would join the "[" (a combining mark, a joiner) or
// whose last would join the "]" (a prepended mark) would leave no bracket standing alone, and read back as
// lyric text: a space, which reading trims from a chord, keeps each bracket a character of its own.
QString bracketedChord(const QString& chord)
{
    QString text = u'[' + chord + u']';
    if (chord.isEmpty() || (chord.front().unicode() < 0x300 && chord.back().unicode() < 0x300)) return text;
    if (!Characters(text).isSingle(0)) text.insert(1, u' ');
    if (!Characters(text).isSingle(text.size() - 1)) text.insert(text.size() - 1, u' ');
    return text;
}

// A lyric line in inline-chord form, guarded where it would read back as something else.
QString typedLine(const SongLine& line)
{
    QString text;
    for (const SongSegment& segment : line.segments) {
        if (segment.chord) text += bracketedChord(*segment.chord);
        QString lyric = escaped(segment.lyric);
        if (lyric.contains(u'[')) lyric.replace(QStringLiteral("["), QStringLiteral("[\u034F"));
        text += lyric;
    }
    const QString trimmed = Text::trimmedHorizontalSpace(text);
    if (text.startsWith(lineGuard) || trimmed.startsWith(u'#') || directiveParts(trimmed)) text.prepend(lineGuard);
    return text;
}

// How each block is written where it meets its neighbours: a section that continues another after kept
// lines, or that a kept start line opens, is written without a start line of its own; a section that a
// continuation or its block's kept end line follows, without an end line; and no empty line separates the
// pieces of one block. A tab, a grid or another literal block kept inside a section is written outside it:
// the section's end line comes before it and its start line again after it. A kept start line whose section
// was renamed is written with the new label. A kept start line that no longer opens a section of its type
// (its section was given another type, or removed) is left out with its end line: the section it held is
// written under a start line of its own.
struct BlockJoins {
    std::vector<char> bareStart, bareEnd, joinedToNext, continuation, omitted, closesBefore, reopensAfter, unclosed;
    std::vector<std::optional<QString>> rewritten;
    std::vector<qsizetype> keptStartOf;  // per section: the kept start line that opens its block, or -1
    std::vector<qsizetype> enclosing;    // per literal block written outside a section: that section, or -1
    // Per raw block: what it opens or closes when it is a kept start or end line, read once.
    std::vector<std::optional<KeptStart>> keptStarts;
    std::vector<std::optional<BlockKey>> keptEnds;
};

// Whether `content` is a literal block kept whole: its first line starts a literal kind and its last ends it.
bool isLiteralContent(const QString& content)
{
    const qsizetype firstBreak = content.indexOf(u'\n');
    if (firstBreak < 0) return false;
    const auto start = directiveParts(Text::trimmedHorizontalSpace(content.left(firstBreak)));
    if (!start || !isLiteralKind(startKind(start->name))) return false;
    const auto end = directiveParts(Text::trimmedHorizontalSpace(content.mid(content.lastIndexOf(u'\n') + 1)));
    return end && endKind(end->name) == startKind(start->name);
}

bool isLiteralBlock(const SongBlock& block)
{
    const RawChordProBlock* raw = block.raw();
    return raw && isLiteralContent(raw->content);
}

// A kept block as it is written: its directive lines with their values' escapes as the writer writes them,
// which read back the same here and alike elsewhere; comments and tabs, grids and other blocks kept whole
// exactly as they came.
QString writtenRaw(const QString& content)
{
    if (!content.contains(u'\n')) return withWrittenEscapes(content);
    if (isLiteralContent(content)) return content;
    QStringList lines = content.split(u'\n');
    for (QString& line : lines) line = withWrittenEscapes(line);
    return lines.join(u'\n');
}

// Marks the kept start lines that open no section of their type, and the end line of each one's block.
void omitEmptiedKeptBlocks(const QList<SongBlock>& blocks, BlockJoins& joins)
{
    // Per block key: whether the last kept start line of that block was left out. A file may open thousands
    // of kinds of block and close none, so each is found by its key, not by going through the others.
    QHash<BlockKey, bool> open;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (!blocks.at(i).raw()) continue;
        if (const auto& start = joins.keptStarts[std::size_t(i)]) {
            const SongSection* next = i + 1 < blocks.size() ? blocks.at(i + 1).section() : nullptr;
            const bool omitted = !next || next->sectionType != start->key.type;
            joins.omitted[std::size_t(i)] = omitted;
            open.insert(start->key, omitted);
        } else if (const auto& end = joins.keptEnds[std::size_t(i)]) {
            if (const auto entry = open.constFind(*end); entry != open.cend()) {
                joins.omitted[std::size_t(i)] = *entry;
                open.erase(entry);
            }
        }
    }
}

BlockJoins blockJoins(const QList<SongBlock>& blocks)
{
    const std::size_t count = std::size_t(blocks.size());
    BlockJoins joins{std::vector<char>(count),
                     std::vector<char>(count),
                     std::vector<char>(count),
                     std::vector<char>(count),
                     std::vector<char>(count),
                     std::vector<char>(count),
                     std::vector<char>(count),
                     std::vector<char>(count),
                     std::vector<std::optional<QString>>(count),
                     std::vector<qsizetype>(count, -1),
                     std::vector<qsizetype>(count, -1),
                     std::vector<std::optional<KeptStart>>(count),
                     std::vector<std::optional<BlockKey>>(count)};
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const RawChordProBlock* raw = blocks.at(i).raw();
        if (!raw) continue;
        joins.keptStarts[std::size_t(i)] = keptStart(raw->content);
        if (!joins.keptStarts[std::size_t(i)]) joins.keptEnds[std::size_t(i)] = keptEnd(raw->content);
    }
    omitEmptiedKeptBlocks(blocks, joins);
    std::vector<std::optional<BlockKey>> keptKey(count);  // of a section written inside a kept start line
    qsizetype previous = -1;                              // the last section, with only kept blocks after it
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const SongSection* section = blocks.at(i).section();
        if (!section) continue;
        if (previous >= 0 && continues(*blocks.at(previous).section(), *section)) {
            joins.bareStart[std::size_t(i)] = 1;
            joins.continuation[std::size_t(i)] = 1;
            joins.bareEnd[std::size_t(previous)] = 1;
            for (qsizetype j = previous; j < i; ++j) joins.joinedToNext[std::size_t(j)] = 1;
            keptKey[std::size_t(i)] = keptKey[std::size_t(previous)];
            joins.keptStartOf[std::size_t(i)] = joins.keptStartOf[std::size_t(previous)];
            // Other readers end a section at a literal block: a run of them is written between the section's
            // end line and its start line again.
            for (qsizetype j = previous + 1; j < i; ++j) {
                if (!isLiteralBlock(blocks.at(j))) continue;
                joins.enclosing[std::size_t(j)] = previous;
                joins.closesBefore[std::size_t(j)] = j == previous + 1 || !isLiteralBlock(blocks.at(j - 1));
                joins.reopensAfter[std::size_t(j)] = j + 1 == i || !isLiteralBlock(blocks.at(j + 1));
            }
        } else if (i > 0 && blocks.at(i - 1).raw() && !joins.omitted[std::size_t(i - 1)]) {
            const auto& start = joins.keptStarts[std::size_t(i - 1)];
            if (start && start->key.type == section->sectionType) {
                joins.bareStart[std::size_t(i)] = 1;
                joins.joinedToNext[std::size_t(i - 1)] = 1;
                keptKey[std::size_t(i)] = start->key;
                joins.keptStartOf[std::size_t(i)] = i - 1;
                if (start->label != section->label)
                    joins.rewritten[std::size_t(i - 1)] = startLine(start->name, section->label);
            }
        }
        previous = i;
    }
    for (qsizetype i = 0; i + 1 < blocks.size(); ++i) {
        const std::size_t at = std::size_t(i);
        if (!keptKey[at] || joins.bareEnd[at] || !blocks.at(i + 1).raw() || joins.omitted[at + 1]) continue;
        if (joins.keptEnds[at + 1] == keptKey[at]) {
            joins.bareEnd[at] = 1;
            joins.joinedToNext[at] = 1;
        }
    }
    // A custom block whose end was not kept was never closed, or was closed by a line the reader did not
    // keep: any end added here would read back as a kept end of its own. It is written open, as it came, and
    // what follows it goes on right after its last line, where an empty line would join it.
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const std::size_t at = std::size_t(i);
        if (!keptKey[at] || keptKey[at]->customKind.isEmpty() || joins.bareEnd[at]) continue;
        joins.unclosed[at] = 1;
        joins.joinedToNext[at] = 1;
    }
    return joins;
}

// The lines of a section as written, each as typed, guarded where reading them back would lose an empty one:
// the section goes on from one before it (`continuation`), or is written open (`unclosed`).
QStringList sectionLineTexts(const SongSection& section, bool continuation, bool unclosed)
{
    QStringList texts;
    texts.reserve(section.lines.size());
    for (const SongLine& songLine : section.lines) texts.append(typedLine(songLine));
    // Empty lines right after a start line are read as the room before the first sung line, and after kept
    // lines they wait for a sung line to join: an empty line where either would lose it is written as the guard
    // alone, which reads back as that empty line.
    if (!continuation && !texts.isEmpty() && texts.front().isEmpty()) {
        texts.front() = lineGuard;
    } else if (continuation && !texts.isEmpty()) {
        // Blank lines after kept lines come back as empty lines once a line with text follows.
        const auto firstWithText = std::find_if(texts.begin(), texts.end() - 1,
                                                [](const QString& t) { return !t.isEmpty(); });
        if (Text::trimmedHorizontalSpace(*firstWithText).isEmpty()) firstWithText->prepend(lineGuard);
    }
    // The last line of a block written open is not followed by its end: were it empty, it would be cut with the
    // empty lines at the end of the text.
    if (unclosed && !texts.isEmpty() && texts.back().isEmpty()) texts.back() = lineGuard;
    return texts;
}

}  // namespace

QString serialize(const ZoduzeSongDocumentV1& document, const std::optional<QString>& title)
{
    // Every line is written followed by its LF; empty lines at the very end are cut off afterwards by
    // going back to just after the last line that had any text.
    QString out;
    qsizetype endOfLastText = 0;
    auto endLine = [&](bool empty) {
        out += u'\n';
        if (!empty) endOfLastText = out.size();
    };
    auto line = [&](const QString& text) {
        out += text;
        endLine(text.isEmpty());
    };
    auto directive = [&](QStringView name, QStringView value) {
        QString line;
        line.reserve(name.size() + value.size() + 4);
        line.append(u'{').append(name).append(u": ").append(escaped(value)).append(u'}');
        out += closedDirective(std::move(line));
        endLine(false);
    };

    const SongProperties& properties = document.properties;
    if (title && !title->isEmpty()) directive(u"title", *title);
    if (properties.key) directive(u"key", *properties.key);
    if (properties.capo) directive(u"capo", QString::number(*properties.capo));
    if (properties.tempoBPM) directive(u"tempo", formatNumber(*properties.tempoBPM));
    if (properties.timeSignature) directive(u"time", *properties.timeSignature);
    if (properties.copyright) directive(u"copyright", *properties.copyright);
    if (endOfLastText > 0) endLine(true);

    const BlockJoins joins = blockJoins(document.blocks);
    // The start line that opens the section at `index` again after a literal block written outside it.
    const auto reopening = [&](qsizetype index) {
        const qsizetype kept = joins.keptStartOf[std::size_t(index)];
        if (kept >= 0) {
            const std::optional<QString>& rewritten = joins.rewritten[std::size_t(kept)];
            return rewritten ? *rewritten : writtenRaw(document.blocks.at(kept).raw()->content);
        }
        const SongSection& section = *document.blocks.at(index).section();
        return startLine(directiveName(section.sectionType), section.label);
    };
    // The end line of the section at `index`. A section under a kept start line is closed by the plain end of
    // its kind, which closes a block of that kind for any selector and is not kept when read back.
    const auto closing = [&](qsizetype index) {
        const qsizetype kept = joins.keptStartOf[std::size_t(index)];
        if (kept >= 0) return u'{' + joins.keptStarts[std::size_t(kept)]->endName + u'}';
        const QString start = directiveName(document.blocks.at(index).section()->sectionType);
        return u'{' + endPrefix + start.mid(startPrefix.size()) + u'}';
    };
    for (qsizetype i = 0; i < document.blocks.size(); ++i) {
        const SongBlock& block = document.blocks.at(i);
        const std::size_t at = std::size_t(i);
        if (joins.omitted[at]) continue;
        if (const RawChordProBlock* raw = block.raw()) {
            if (joins.closesBefore[at]) line(closing(joins.enclosing[at]));
            line(joins.rewritten[at] ? *joins.rewritten[at] : writtenRaw(raw->content));
            if (joins.reopensAfter[at]) line(reopening(joins.enclosing[at]));
        } else if (const SongSection* section = block.section()) {
            if (!joins.bareStart[at]) line(startLine(directiveName(section->sectionType), section->label));
            // A section of one empty line, as reading a start line with nothing sung after it makes, is
            // written as its start line alone, which reads back the same.
            if (joins.continuation[at] || !holdsOnlyAnEmptyLine(*section)) {
                for (const QString& text : sectionLineTexts(*section, joins.continuation[at], joins.unclosed[at]))
                    line(text);
            }
            if (!joins.bareEnd[at] && !joins.unclosed[at]) line(closing(i));
        }
        if (!joins.joinedToNext[at]) endLine(true);
    }

    out.truncate(endOfLastText);
    if (out.isEmpty()) out = QStringLiteral("\n");
    return out;
}

}  // namespace ChordPro

}  // namespace zoduze

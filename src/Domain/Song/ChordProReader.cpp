#include "Domain/Song/ChordPro.h"

#include "Domain/Coding/Text.h"
#include "Domain/Song/internal/ChordProSyntax.h"

#include <algorithm>
#include <vector>

namespace zoduze {

bool operator==(const ChordProParseResult& a, const ChordProParseResult& b)
{
    return Same::value(a.title, b.title) && a.document == b.document && Same::value(a.warnings, b.warnings);
}

namespace ChordPro {

using namespace Syntax;

namespace {

class Reader {
public:
    ChordProParseResult read(const QString& text)
    {
        qsizetype start = 0;
        const qsizetype size = text.size();
        qsizetype braced = 0;  // lines that start with a brace: about as many as the directives
        while (true) {
            qsizetype end = start;
            while (end < size && text.at(end) != u'\n' && text.at(end) != u'\r') ++end;
            if (end > start && text.at(start) == u'{') ++braced;
            m_lines.append(text.mid(start, end - start));
            if (end == size) break;
            start = end + ((text.at(end) == u'\r' && end + 1 < size && text.at(end + 1) == u'\n') ? 2 : 1);
        }
        m_directives.reserve(std::size_t(braced));
        indexDirectives();
        for (qsizetype index = 0; index < m_lines.size(); ++index) index = readLine(index);
        flushRaw();
        for (SongBlock& block : m_result.document.blocks) {
            if (SongSection* section = block.section()) section->lines.squeeze();
        }
        if (m_result.document.blocks.capacity() > 2 * m_result.document.blocks.size())
            m_result.document.blocks.squeeze();
        if (m_result.document.blocks.isEmpty()) m_result.document = ZoduzeSongDocumentV1::blank();
        return std::move(m_result);
    }

private:
    // Every line's directive is read once, here; where each kind of block ends is noted on the way, so
    // that finding the end of a kept block costs a lookup whatever the text holds.
    void indexDirectives()
    {
        m_directiveOfLine.assign(std::size_t(m_lines.size()), -1);
        for (qsizetype index = 0; index < m_lines.size(); ++index) {
            const QString& line = m_lines.at(index);
            if (line.startsWith(u'#')) continue;
            auto directive = directiveParts(Text::trimmedHorizontalSpace(line));
            if (!directive) continue;
            if (const qsizetype kind = literalKindIndex(endKind(directive->name)); kind >= 0)
                m_ends[std::size_t(kind)].push_back(index);
            m_directiveOfLine[std::size_t(index)] = qsizetype(m_directives.size());
            m_directives.push_back(std::move(*directive));
        }
        // A directive adds at most two blocks (a kept line and a section); growing the list step by step
        // would move every block read so far again and again.
        m_result.document.blocks.reserve(qsizetype(2 * m_directives.size() + 1));
    }

    const Directive* directiveAt(qsizetype index) const
    {
        const qsizetype at = m_directiveOfLine[std::size_t(index)];
        return at < 0 ? nullptr : &m_directives[std::size_t(at)];
    }

    // The first line after `index` that ends a block of the literal kind `kind` (its place in `literalKinds`).
    std::optional<qsizetype> nextEnd(qsizetype kind, qsizetype index) const
    {
        const std::vector<qsizetype>& ends = m_ends[std::size_t(kind)];
        const auto next = std::upper_bound(ends.begin(), ends.end(), index);
        if (next == ends.end()) return std::nullopt;
        return *next;
    }

    // Reads the line at `index` and answers the index of the last line it took.
    qsizetype readLine(qsizetype index)
    {
        const QString& line = m_lines.at(index);
        if (line.startsWith(u'#')) {
            // A comment: kept, never sung or printed.
            keepRaw(line);
            m_paragraphBreak = true;
            return index;
        }
        if (const Directive* directive = directiveAt(index)) {
            const QStringView kind = startKind(directive->name);
            // A tab, a grid or another block whose lines are not song lines is kept whole, from its start to
            // its end, so that its lines are never read as lyrics or directives and it is written back
            // closed. A block that is never closed is read line by line instead.
            if (const qsizetype literal = literalKindIndex(kind); literal >= 0) {
                if (const auto end = nextEnd(literal, index)) {
                    keepBlock(m_lines.mid(index, *end - index + 1).join(u'\n'));
                    m_paragraphBreak = true;
                    return *end;
                }
            }
            if (const auto reopened = reopenedAfterLiteralBlocks(*directive, index)) {
                m_paragraphBreak = true;
                return *reopened;
            }
            applyDirective(*directive, line, kind);
            m_paragraphBreak = true;
            return index;
        }
        // Inside a section its directives enclose, a line ending in ":" is a lyric like any other. Inside one
        // a heading opened, it is a heading when it names a section type or follows a blank line, so that
        // «He said:» under a heading stays a sung line.
        if (!m_openedByDirective) {
            if (auto heading = parseSectionHeading(line);
                heading && (!m_openSection || m_paragraphBreak || heading->known)) {
                startSection(heading->type, heading->label, false);
                m_paragraphBreak = false;
                return index;
            }
        }
        const bool blank = Text::trimmedHorizontalSpace(line).isEmpty();
        m_paragraphBreak = blank;
        if (!m_openSection) {
            if (!blank) appendLine(lyricLine(line));
        } else if (m_interrupted && blank) {
            // Blank lines after a kept line join the section that goes on after it, if one does.
            ++m_heldBlankLines;
        } else {
            appendLine(lyricLine(line));
        }
        return index;
    }

    // One lyric line, with the guards that writing adds taken away.
    static SongLine lyricLine(const QString& line)
    {
        SongLine read = parseInlineLine(line.startsWith(lineGuard) ? line.mid(1) : line, newIdentifier());
        for (SongSegment& segment : read.segments) {
            if (segment.lyric.contains(bracketGuard))
                segment.lyric.replace(QStringLiteral("[\u034F"), QStringLiteral("["));
        }
        return read;
    }

    // `kind` is the kind of block the directive starts, as `startKind` gives it.
    void applyDirective(const Directive& directive, const QString& line, QStringView kind)
    {
        const QString& name = directive.name;
        const std::optional<QString>& value = directive.value;
        SongProperties& properties = m_result.document.properties;
        // Starts and ends first: a file may hold thousands of them, and no property is named like one.
        if (auto type = startType(name)) {
            // A start with a selector is kept as written before its section, like a custom block's.
            if (!directive.selector.isEmpty() && !isLiteralKind(kind)) keepRaw(line);
            startSection(*type, startedLabel(directive, *type, kind), true);
            m_openStart = &directive;
        } else if (!kind.isEmpty() && !isLiteralKind(kind)) {
            // A start of a kind that names no section type (the name is «start_of_» and the kind, and starts
            // none) is a custom block: the start line is kept as written; the lines after it are sung in a
            // section of their own.
            keepRaw(line);
            const QString label = labelOf(directive);
            startSection(SongSectionType::custom, Text::isBlank(label) ? customKindLabel(kind) : label, true);
            m_openStart = &directive;
        } else if (startsWithCharacters(name, endPrefix) || isShortEndDirective(name)) {
            // The end of a custom block, or one with a selector, is kept as written, like its start.
            if (isKeptEnd(directive)) keepRaw(line);
            closeSection();
        } else if (name == QLatin1StringView("title") || name == QLatin1StringView("t")) {
            m_result.title = value;
        } else if (name == QLatin1StringView("key") || name == QLatin1StringView("k")) {
            properties.key = value;
        } else if (name == QLatin1StringView("capo")) {
            if (auto capo = value ? capoValue(*value) : std::nullopt) {
                properties.capo = capo;
            } else {
                warn(name, value);
            }
        } else if (name == QLatin1StringView("time") || name == QLatin1StringView("time_signature")) {
            properties.timeSignature = value;
        } else if (name == QLatin1StringView("tempo") || name == QLatin1StringView("tempo_bpm")) {
            if (auto tempo = value ? tempoValue(*value) : std::nullopt) {
                properties.tempoBPM = tempo;
            } else {
                warn(name, value);
            }
        } else if (name == QLatin1StringView("copyright")) {
            properties.copyright = value;
        } else {
            keepRaw(line);
        }
    }

    // A tab, a grid or another literal block inside a section is written outside it, as other readers end a
    // section there: the section's end line comes right before the blocks and its start line again right
    // after them. Read back, the section goes on past the blocks as when they stood inside it. Answers the
    // index of that start line when `end`, at `index`, is such an end line.
    std::optional<qsizetype> reopenedAfterLiteralBlocks(const Directive& end, qsizetype index)
    {
        if (!m_openSection || !m_openStart || endKind(end.name).isEmpty()) return std::nullopt;
        std::vector<std::pair<qsizetype, qsizetype>> literals;  // the first and last line of each block
        qsizetype next = index + 1;
        while (next < m_lines.size()) {
            const Directive* start = directiveAt(next);
            const qsizetype literal = start ? literalKindIndex(startKind(start->name)) : -1;
            const auto last = literal >= 0 ? nextEnd(literal, next) : std::nullopt;
            if (!last) break;
            literals.emplace_back(next, *last);
            next = *last + 1;
        }
        if (literals.empty() || next == m_lines.size()) return std::nullopt;
        const Directive* reopen = directiveAt(next);
        if (!reopen) return std::nullopt;
        const auto openKey = blockKey(startKind(m_openStart->name), m_openStart->selector);
        if (!openKey || blockKey(endKind(end.name), end.selector) != openKey) return std::nullopt;
        const QStringView kind = startKind(reopen->name);
        if (blockKey(kind, reopen->selector) != openKey) return std::nullopt;
        const SongSection& open = *m_result.document.blocks.at(*m_openSection).section();
        if (startedLabel(*reopen, open.sectionType, kind) != open.label) return std::nullopt;
        for (const auto& [first, last] : literals) keepBlock(m_lines.mid(first, last - first + 1).join(u'\n'));
        return next;
    }

    void closeSection()
    {
        m_openStart = nullptr;
        m_openSection.reset();
        m_openedByDirective = false;
        m_interrupted = false;
        m_heldBlankLines = 0;
    }

    // A line kept verbatim as a block of its own. Inside a section it keeps its place: the lines after it go
    // on in a section that continues the open one.
    void keepRaw(const QString& line)
    {
        flushRaw();
        m_pendingRaw = line;
        if (m_openSection) m_interrupted = true;
    }

    // A whole block kept verbatim, at its place like a kept line.
    void keepBlock(QString content)
    {
        flushRaw();
        m_result.document.blocks.append(RawChordProBlock{newIdentifier(), std::move(content)});
        if (m_openSection) m_interrupted = true;
    }

    void warn(const QString& name, const std::optional<QString>& value)
    {
        m_result.warnings.append(QStringLiteral("Ignored invalid {") + name + QStringLiteral("} value: ")
                                 + value.value_or(QString()));
    }

    void startSection(SongSectionType type, const QString& label, bool byDirective)
    {
        flushRaw();
        closeSection();
        m_openedByDirective = byDirective;
        // An attribute label keeps its outer spaces; one of nothing but spaces names nothing.
        m_result.document.blocks.append(
            SongSection{newIdentifier(), type, Text::isBlank(label) ? displayName(type) : label, {placeholderLine()}});
        m_openSection = m_result.document.blocks.size() - 1;
    }

    // The section that goes on after kept lines inside the open one: same type and label, an identifier
    // drawn from the open one's, and the blank lines held since.
    void continueSection()
    {
        flushRaw();
        const SongSection& open = *m_result.document.blocks.at(*m_openSection).section();
        SongSection continued{continuationIdentifier(open.id), open.sectionType, open.label, {}};
        for (qsizetype i = 0; i < m_heldBlankLines; ++i) continued.lines.append(placeholderLine());
        m_result.document.blocks.append(std::move(continued));
        m_openSection = m_result.document.blocks.size() - 1;
        m_interrupted = false;
        m_heldBlankLines = 0;
    }

    void appendLine(SongLine line)
    {
        // A song names the same few chords over and over: each line shares the text of a chord read before
        // instead of keeping a copy of its own.
        for (SongSegment& segment : line.segments) {
            if (!segment.chord) continue;
            if (const auto known = m_chords.constFind(*segment.chord); known != m_chords.cend()) {
                segment.chord = *known;
            } else {
                m_chords.insert(*segment.chord);
            }
        }
        if (!m_openSection) {
            startSection(SongSectionType::verse, displayName(SongSectionType::verse), false);
        } else if (m_interrupted) {
            continueSection();
            m_result.document.blocks[*m_openSection].section()->lines.append(std::move(line));
            return;
        }
        QList<SongLine>& lines = m_result.document.blocks[*m_openSection].section()->lines;
        if (lines.size() == 1 && isPlaceholder(lines.front())) {
            lines.front() = std::move(line);
        } else {
            lines.append(std::move(line));
        }
    }

    static bool isPlaceholder(const SongLine& line)
    {
        for (const SongSegment& segment : line.segments) {
            if (segment.chord || !segment.lyric.isEmpty()) return false;
        }
        return true;
    }

    void flushRaw()
    {
        if (!m_pendingRaw) return;
        m_result.document.blocks.append(RawChordProBlock{newIdentifier(), std::move(*m_pendingRaw)});
        m_pendingRaw.reset();
    }

    QStringList m_lines;
    std::vector<Directive> m_directives;                             // the directive lines, in order
    std::vector<qsizetype> m_directiveOfLine;                        // per line: its index in m_directives, or -1
    std::array<std::vector<qsizetype>, literalKinds.size()> m_ends;  // per literal kind: the lines that end one
    ChordProParseResult m_result;
    std::optional<QString> m_pendingRaw;
    std::optional<qsizetype> m_openSection;
    const Directive* m_openStart = nullptr;  // the start line that opened the open section, if one did
    bool m_openedByDirective = false;        // the open section was started by a directive, not by a heading
    bool m_interrupted = false;              // a line or block was kept inside the open section since its last line
    qsizetype m_heldBlankLines = 0;          // blank lines read since then
    bool m_paragraphBreak = true;            // the line before was blank, a directive or a comment, or there was none
    QSet<QString> m_chords;                  // every chord read so far, once
};

void appendSegment(QList<SongSegment>& segments, std::optional<QString>& pendingChord, QString lyric)
{
    segments.append(SongSegment{newIdentifier(), std::move(pendingChord), std::move(lyric)});
    pendingChord.reset();
}

}  // namespace

ChordProParseResult parse(const QString& text)
{
    return Reader().read(text);
}

std::optional<ChordProLiteralBlock> literalBlock(const RawChordProBlock& raw)
{
    const QStringList lines = raw.content.split(u'\n');
    if (lines.size() < 2) return std::nullopt;
    const auto start = directiveParts(Text::trimmedHorizontalSpace(lines.front()));
    const auto end = directiveParts(Text::trimmedHorizontalSpace(lines.back()));
    if (!start || !end) return std::nullopt;
    const QStringView kind = startKind(start->name);
    if ((kind != tabKind && kind != gridKind) || endKind(end->name) != kind) return std::nullopt;
    QString label = labelOf(*start);
    if (Text::isBlank(label)) label = kind == tabKind ? QStringLiteral("Tab") : QStringLiteral("Grid");
    return ChordProLiteralBlock{label, lines.mid(1, lines.size() - 2)};
}

SongLine parseInlineLine(const QString& text, QUuid lineID)
{
    const Characters characters(text);
    const qsizetype size = text.size();
    QList<SongSegment> segments;
    // Each "[" adds at most one segment and the rest of the line one more: a long song holds thousands of
    // lines, and a list grown step by step would carry up to twice the room it needs.
    segments.reserve(text.count(u'[') + 1);
    std::optional<QString> pendingChord;
    qsizetype cursor = 0;
    while (cursor < size) {
        const qsizetype open = indexOfCharacter(text, characters, u'[', cursor);
        if (open < 0) break;
        if (open > cursor) appendSegment(segments, pendingChord, text.mid(cursor, open - cursor));
        const qsizetype close = indexOfCharacter(text, characters, u']', open + 1);
        if (close < 0) {
            appendSegment(segments, pendingChord, text.mid(open));
            cursor = size;
            break;
        }
        // Two chords in a row: the first one sounds over an empty lyric.
        if (pendingChord) appendSegment(segments, pendingChord, QString());
        pendingChord = Text::trimmedHorizontalSpace(text.mid(open + 1, close - open - 1));
        cursor = close + 1;
    }
    if (cursor < size || pendingChord || segments.isEmpty()) appendSegment(segments, pendingChord, text.mid(cursor));
    SongLine line;
    line.id = lineID;
    line.segments = std::move(segments);
    return line;
}

}  // namespace ChordPro

}  // namespace zoduze

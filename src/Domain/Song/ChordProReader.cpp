#include "Domain/Song/ChordPro.h"

#include "Domain/Coding/Text.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Domain/Song/internal/ChordProSyntax.h"

#include <array>
#include <vector>

namespace zoduze {

bool operator==(const ChordProParseResult& a, const ChordProParseResult& b)
{
    return Same::value(a.title, b.title) && a.document == b.document && Same::value(a.warnings, b.warnings);
}

namespace ChordPro {

using namespace Syntax;

namespace {

// One line of the text: where it starts and ends, and where the line after it starts.
struct Line {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype next = 0;
};

class Reader {
public:
    // `bounded`: the song's limits are checked as it is built, and reading stops at the first one passed.
    Reader(const QString& text, bool bounded)
        : m_text(text)
        , m_bounded(bounded)
    {
        m_noEndFrom.fill(-1);
    }

    ChordProParseResult read()
    {
        qsizetype position = 0;
        while (position < m_text.size()) position = readLine(lineAt(position));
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
    // The line that starts at `position`. A line break ends the line before it and starts none: a text that
    // ends with one has no empty last line.
    Line lineAt(qsizetype position) const
    {
        const qsizetype size = m_text.size();
        qsizetype end = position;
        while (end < size && m_text.at(end) != u'\n' && m_text.at(end) != u'\r') ++end;
        qsizetype next = end;
        if (end < size) next += (m_text.at(end) == u'\r' && end + 1 < size && m_text.at(end + 1) == u'\n') ? 2 : 1;
        return Line{position, end, next};
    }

    QString textOf(const Line& line) const { return m_text.mid(line.start, line.end - line.start); }

    // The text from the start of `first` to the end of `last`, line breaks written as LF.
    QString linesFrom(const Line& first, const Line& last) const
    {
        QString joined = m_text.mid(first.start, last.end - first.start);
        if (joined.contains(u'\r')) joined.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        return joined;
    }

    std::optional<Directive> directiveOf(const QString& line) const
    {
        if (line.startsWith(u'#')) return std::nullopt;
        return directiveParts(Text::trimmedHorizontalSpace(line));
    }

    // The line that ends the literal block of the kind `kind` (its place in `literalKinds`) whose start line
    // is `start`, or nothing when no later line ends one. The lines of a block found are taken whole, so
    // each is looked at once; and once no end of a kind is found to the end of the text, no later start of
    // that kind looks again.
    std::optional<Line> literalEnd(qsizetype kind, const Line& start)
    {
        qsizetype& noEndFrom = m_noEndFrom[std::size_t(kind)];
        if (noEndFrom >= 0 && start.next >= noEndFrom) return std::nullopt;
        for (qsizetype position = start.next; position < m_text.size();) {
            const Line line = lineAt(position);
            // Only a line that starts and ends with a brace can be a directive: the others cost no more
            // than finding their end.
            if (mayBeDirective(line)) {
                if (const auto directive = directiveOf(textOf(line));
                    directive && literalKindIndex(endKind(directive->name)) == kind)
                    return line;
            }
            position = line.next;
        }
        noEndFrom = start.next;
        return std::nullopt;
    }

    bool mayBeDirective(const Line& line) const
    {
        qsizetype first = line.start;
        qsizetype last = line.end - 1;
        while (first <= last && Text::isHorizontalSpace(m_text.at(first).unicode())) ++first;
        while (last >= first && Text::isHorizontalSpace(m_text.at(last).unicode())) --last;
        return last > first && m_text.at(first) == u'{' && m_text.at(last) == u'}';
    }

    // Reads `current` and answers where the line after the last line it took starts.
    qsizetype readLine(const Line& current)
    {
        const QString line = textOf(current);
        if (line.startsWith(u'#')) {
            // A comment: kept, never sung or printed.
            keepRaw(line);
            m_paragraphBreak = true;
            return current.next;
        }
        if (auto directive = mayBeDirective(current) ? directiveOf(line) : std::nullopt) {
            const QStringView kind = startKind(directive->name);
            // A tab, a grid or another block whose lines are not song lines is kept whole, from its start to
            // its end, so that its lines are never read as lyrics or directives and it is written back
            // closed. A block that is never closed is read line by line instead.
            if (const qsizetype literal = literalKindIndex(kind); literal >= 0) {
                if (const auto end = literalEnd(literal, current)) {
                    keepBlock(linesFrom(current, *end));
                    m_paragraphBreak = true;
                    return end->next;
                }
            }
            if (const auto reopened = reopenedAfterLiteralBlocks(*directive, current)) {
                m_paragraphBreak = true;
                return reopened->next;
            }
            applyDirective(std::move(*directive), line);
            m_paragraphBreak = true;
            return current.next;
        }
        // Inside a section its directives enclose, a line ending in ":" is a lyric like any other. Inside one
        // a heading opened, it is a heading when it names a section type or follows a blank line, so that
        // «He said:» under a heading stays a sung line.
        if (!m_openedByDirective) {
            if (auto heading = parseSectionHeading(line);
                heading && (!m_openSection || m_paragraphBreak || heading->known)) {
                startSection(heading->type, heading->label, false);
                m_paragraphBreak = false;
                return current.next;
            }
        }
        const bool blank = Text::trimmedHorizontalSpace(line).isEmpty();
        m_paragraphBreak = blank;
        if (!m_openSection) {
            if (!blank) appendLine(lyricLine(line), line.startsWith(lineGuard));
        } else if (m_interrupted && blank) {
            // Blank lines after a kept line join the section that goes on after it, if one does.
            ++m_heldBlankLines;
        } else {
            appendLine(lyricLine(line), line.startsWith(lineGuard));
        }
        return current.next;
    }

    // One lyric line, with the guards that writing adds taken away. A "[" that opens no chord starts no
    // segment of its own: its text goes on with the segment before it, as it reads back once written.
    static SongLine lyricLine(const QString& line)
    {
        SongLine read = parseInlineLine(line.startsWith(lineGuard) ? line.mid(1) : line, newIdentifier());
        for (qsizetype i = read.segments.size() - 1; i > 0; --i) {
            if (read.segments.at(i).chord) continue;
            read.segments[i - 1].lyric += read.segments.at(i).lyric;
            read.segments.removeAt(i);
        }
        for (SongSegment& segment : read.segments) {
            if (segment.lyric.contains(bracketGuard))
                segment.lyric.replace(QStringLiteral("[\u034F"), QStringLiteral("["));
        }
        return read;
    }

    void applyDirective(Directive directive, const QString& line)
    {
        const QString& name = directive.name;
        const std::optional<QString>& value = directive.value;
        const QStringView kind = startKind(name);
        SongProperties& properties = m_result.document.properties;
        // Starts and ends first: a file may hold thousands of them, and no property is named like one.
        if (auto type = startType(name)) {
            // A start with a selector is kept as written before its section, like a custom block's.
            if (!directive.selector.isEmpty() && !isLiteralKind(kind)) keepRaw(line);
            startSection(*type, startedLabel(directive, *type, kind), true);
            m_openStart = std::move(directive);
        } else if (!kind.isEmpty() && !isLiteralKind(kind)) {
            // A start of a kind that names no section type (the name is «start_of_» and the kind, and starts
            // none) is a custom block: the start line is kept as written; the lines after it are sung in a
            // section of their own.
            keepRaw(line);
            const QString label = labelOf(directive);
            startSection(SongSectionType::custom, Text::isBlank(label) ? customKindLabel(kind) : label, true);
            m_openStart = std::move(directive);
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
    // after them. Read back, the section goes on past the blocks as when they stood inside it. Answers that
    // start line when `end`, the line `current`, is such an end line.
    std::optional<Line> reopenedAfterLiteralBlocks(const Directive& end, const Line& current)
    {
        if (!m_openSection || !m_openStart || endKind(end.name).isEmpty()) return std::nullopt;
        const auto openKey = blockKey(startKind(m_openStart->name), m_openStart->selector);
        if (!openKey || !closes(blockKey(endKind(end.name), end.selector), *openKey)) return std::nullopt;
        std::vector<std::pair<Line, Line>> literals;  // the first and last line of each block
        qsizetype next = current.next;
        std::optional<Directive> reopen;
        while (next < m_text.size()) {
            const Line line = lineAt(next);
            reopen = mayBeDirective(line) ? directiveOf(textOf(line)) : std::nullopt;
            const qsizetype literal = reopen ? literalKindIndex(startKind(reopen->name)) : -1;
            const auto last = literal >= 0 ? literalEnd(literal, line) : std::nullopt;
            if (!last) break;
            literals.emplace_back(line, *last);
            next = last->next;
        }
        if (literals.empty() || next == m_text.size() || !reopen) return std::nullopt;
        const QStringView kind = startKind(reopen->name);
        if (blockKey(kind, reopen->selector) != openKey) return std::nullopt;
        const SongSection& open = *m_result.document.blocks.at(*m_openSection).section();
        if (startedLabel(*reopen, open.sectionType, kind) != open.label) return std::nullopt;
        for (const auto& [first, last] : literals) keepBlock(linesFrom(first, last));
        return lineAt(next);
    }

    void closeSection()
    {
        m_openStart.reset();
        m_openSection.reset();
        m_openedByDirective = false;
        m_interrupted = false;
        m_heldBlankLines = 0;
    }

    // Every block goes into the document here, where a bounded read checks it.
    void appendBlock(SongBlock block)
    {
        QList<SongBlock>& blocks = m_result.document.blocks;
        if (m_bounded) {
            SongDocumentLogic::validateBlockCount(blocks.size() + 1);
            if (const RawChordProBlock* raw = block.raw()) SongDocumentLogic::validateRawBlock(*raw);
            if (const SongSection* section = block.section()) SongDocumentLogic::validateSectionLabel(section->label);
        }
        blocks.append(std::move(block));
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
        appendBlock(RawChordProBlock{newIdentifier(), std::move(content)});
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
        appendBlock(
            SongSection{newIdentifier(), type, Text::isBlank(label) ? displayName(type) : label, {placeholderLine()}});
        m_openSection = m_result.document.blocks.size() - 1;
        m_holdsPlaceholder = true;
    }

    // The section that goes on after kept lines inside the open one: same type and label, an identifier
    // drawn from the open one's, and the blank lines held since.
    void continueSection()
    {
        flushRaw();
        // The held lines and the line that ends the wait.
        if (m_bounded) SongDocumentLogic::validateSectionLineCount(m_heldBlankLines + 1);
        const SongSection& open = *m_result.document.blocks.at(*m_openSection).section();
        SongSection continued{continuationIdentifier(open.id), open.sectionType, open.label, {}};
        for (qsizetype i = 0; i < m_heldBlankLines; ++i) continued.lines.append(placeholderLine());
        appendBlock(std::move(continued));
        m_openSection = m_result.document.blocks.size() - 1;
        m_interrupted = false;
        m_heldBlankLines = 0;
        m_holdsPlaceholder = false;
    }

    // `typed` says that the line was written with a guard in front: an empty one is a line of the song, not
    // the room before its first sung line.
    void appendLine(SongLine line, bool typed = false)
    {
        if (m_bounded) SongDocumentLogic::validateLine(line);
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
        if (m_holdsPlaceholder) {
            m_holdsPlaceholder = !typed && isPlaceholder(line);
            lines.front() = std::move(line);
        } else {
            if (m_bounded) SongDocumentLogic::validateSectionLineCount(lines.size() + 1);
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
        QString content = std::move(*m_pendingRaw);
        m_pendingRaw.reset();
        appendBlock(RawChordProBlock{newIdentifier(), std::move(content)});
    }

    const QString& m_text;
    const bool m_bounded;
    // Per literal kind: a place in the text from which on no line ends a block of that kind, or -1.
    std::array<qsizetype, literalKinds.size()> m_noEndFrom;
    ChordProParseResult m_result;
    std::optional<QString> m_pendingRaw;
    std::optional<qsizetype> m_openSection;
    std::optional<Directive> m_openStart;  // the start line that opened the open section, if one did
    bool m_openedByDirective = false;      // the open section was started by a directive, not by a heading
    bool m_interrupted = false;            // a line or block was kept inside the open section since its last line
    qsizetype m_heldBlankLines = 0;        // blank lines read since then
    bool m_holdsPlaceholder = false;       // the open section holds nothing but the line its start made
    bool m_paragraphBreak = true;          // the line before was blank, a directive or a comment, or there was none
    QSet<QString> m_chords;                // every chord read so far, once
};

void appendSegment(QList<SongSegment>& segments, std::optional<QString>& pendingChord, QString lyric)
{
    segments.append(SongSegment{newIdentifier(), std::move(pendingChord), std::move(lyric)});
    pendingChord.reset();
}

}  // namespace

ChordProParseResult parse(const QString& text)
{
    return Reader(text, false).read();
}

ChordProParseResult parseWithinLimits(const QString& text)
{
    return Reader(text, true).read();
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

#include "Domain/Song/ChordPro.h"

#include "Domain/Coding/Text.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Domain/Song/internal/ChordProSyntax.h"

#include <algorithm>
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

// One line of inline-chord text. `bounded`: a line past the song's limits is refused at its first segment too
// many, and a lyric far past its limit before it is copied, so that a line of millions of chords or letters
// costs no more to refuse than its first ones.
SongLine inlineLine(QStringView text, QUuid lineID, bool bounded)
{
    const Characters characters(text);
    const qsizetype size = text.size();
    QList<SongSegment> segments;
    // Each "[" adds at most one segment and the rest of the line one more: a long song holds thousands of
    // lines, and a list grown step by step would carry up to twice the room it needs.
    const qsizetype brackets = text.count(u'[');
    segments.reserve(1 + (bounded ? std::min(brackets, SongDocumentLogic::maximumSegments) : brackets));
    std::optional<QString> pendingChord;
    const auto append = [&](QStringView lyric) {
        // A lyric read with its escapes holds at least half the characters written: one twice past the limit
        // is past it whatever it holds.
        if (bounded && lyric.size() > 2 * SongDocumentLogic::maximumLyricLength
            && Text::hasMoreGraphemesThan(lyric, 2 * SongDocumentLogic::maximumLyricLength))
            SongDocumentLogic::refuseToken();
        segments.append(SongSegment{newIdentifier(), std::move(pendingChord), lyric.toString()});
        pendingChord.reset();
    };
    qsizetype cursor = 0;  // where the lyric of the next segment starts
    qsizetype from = 0;    // where the next "[" is looked for
    while (from < size) {
        const qsizetype open = indexOfCharacter(text, characters, u'[', from);
        if (open < 0) break;
        const qsizetype close = indexOfCharacter(text, characters, u']', open + 1);
        if (close < 0) {
            if (open > cursor) append(text.sliced(cursor, open - cursor));
            append(text.sliced(open));
            cursor = size;
            break;
        }
        // A bracket that cannot hold a chord (a remark longer than any chord) is lyric text, as other readers
        // show it, and the lyric goes on through it.
        const QStringView chord = Text::horizontallyTrimmed(text.sliced(open + 1, close - open - 1));
        from = close + 1;
        if (chord.size() > SongDocumentLogic::maximumChordLength
            && Text::hasMoreGraphemesThan(chord, SongDocumentLogic::maximumChordLength))
            continue;
        if (open > cursor) {
            append(text.sliced(cursor, open - cursor));
        } else if (pendingChord) {
            // Two chords in a row: the first one sounds over an empty lyric.
            append(QStringView());
        }
        if (bounded) SongDocumentLogic::validateSegmentCount(segments.size() + 1);
        pendingChord = chord.toString();
        cursor = from;
    }
    if (cursor < size || pendingChord || segments.isEmpty()) append(text.sliced(cursor));
    SongLine line;
    line.id = lineID;
    line.segments = std::move(segments);
    return line;
}

// Lines looked at on this thread: a read should look at each line about once.
thread_local qsizetype linesLooked = 0;

class Reader {
public:
    enum class Mode {
        plain,
        // The song's limits are checked as it is built, and reading stops at the first one passed.
        bounded,
        // The read notes the first line that other readers would refuse or read otherwise.
        checkingEscapes,
    };

    // Every character of the text is bounded first, so that no line of it holds one without end.
    Reader(const QString& text, Mode mode)
        : m_text(Text::withBoundedCharacters(text))
        , m_bounded(mode == Mode::bounded)
        , m_checkingEscapes(mode == Mode::checkingEscapes)
    {
        m_noEndFrom.fill(-1);
    }

    const std::optional<QString>& lineWithBareMarkup() const { return m_bareLine; }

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
        ++linesLooked;
        const qsizetype size = m_text.size();
        qsizetype end = position;
        while (end < size && m_text.at(end) != u'\n' && m_text.at(end) != u'\r') ++end;
        qsizetype next = end;
        if (end < size) next += (m_text.at(end) == u'\r' && end + 1 < size && m_text.at(end + 1) == u'\n') ? 2 : 1;
        return Line{position, end, next};
    }

    QStringView viewOf(const Line& line) const { return QStringView(m_text).sliced(line.start, line.end - line.start); }

    // The text from the start of `first` to the end of `last`, line breaks written as LF.
    QString linesFrom(const Line& first, const Line& last) const
    {
        QString joined = m_text.mid(first.start, last.end - first.start);
        if (joined.contains(u'\r')) joined.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        return joined;
    }

    static std::optional<Directive> directiveOf(QStringView line)
    {
        if (line.startsWith(u'#')) return std::nullopt;
        return directiveParts(Text::horizontallyTrimmed(line));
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
                if (const auto directive = directiveOf(viewOf(line));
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
        const QStringView line = viewOf(current);
        if (line.startsWith(u'#')) {
            // A comment: kept, never sung or printed.
            keepRaw(line);
            m_paragraphBreak = true;
            return current.next;
        }
        if (m_bounded && mayBeDirective(current)) refuseOverlongDirective(line);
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
            if (m_checkingEscapes) {
                const QStringView trimmed = Text::horizontallyTrimmed(line);
                const qsizetype nameEnd = directiveNameEnd(trimmed);
                noteBareMarkup(line, trimmed.sliced(nameEnd, trimmed.size() - 1 - nameEnd));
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
        if (!m_openedByDirective && mayBeHeading(line)) {
            if (m_bounded) refuseOverlongHeading(line);
            if (auto heading = parseSectionHeading(line.toString());
                heading && (!m_openSection || m_paragraphBreak || heading->known)) {
                if (m_checkingEscapes) noteBareMarkup(line, line);
                startSection(heading->type, heading->label, false);
                m_paragraphBreak = false;
                return current.next;
            }
        }
        const bool blank = Text::horizontallyTrimmed(line).isEmpty();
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

    // Only a line that ends in ":" once trimmed can be a heading.
    static bool mayBeHeading(QStringView line)
    {
        qsizetype end = line.size();
        while (end > 0 && Text::isWhiteSpace(line.at(end - 1).unicode())) --end;
        return end > 0 && line.at(end - 1) == u':';
    }

    void noteBareMarkup(QStringView line, QStringView written)
    {
        if (!m_bareLine && hasBareMarkup(written)) m_bareLine = line.toString();
    }

    // One lyric line, with the guards that writing adds taken away and its escapes read. A "[" that opens no
    // chord starts no segment of its own: its text goes on with the segment before it, as it reads back once
    // written.
    SongLine lyricLine(QStringView line)
    {
        SongLine read = inlineLine(line.startsWith(lineGuard) ? line.sliced(1) : line, newIdentifier(), m_bounded);
        for (qsizetype i = read.segments.size() - 1; i > 0; --i) {
            if (read.segments.at(i).chord) continue;
            read.segments[i - 1].lyric += read.segments.at(i).lyric;
            read.segments.removeAt(i);
        }
        for (SongSegment& segment : read.segments) {
            if (m_checkingEscapes) noteBareMarkup(line, segment.lyric);
            if (segment.lyric.contains(bracketGuard))
                segment.lyric.replace(QStringLiteral("[\u034F"), QStringLiteral("["));
            if (segment.lyric.contains(u'\\')) segment.lyric = unescaped(segment.lyric);
        }
        return read;
    }

    static bool isPropertyName(QStringView name)
    {
        static constexpr std::array<QStringView, 10> names{
            u"title", u"t", u"key", u"k", u"capo", u"time", u"time_signature", u"tempo", u"tempo_bpm", u"copyright"};
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    // Whether the song keeps a directive's line whole, as a block of its own: a start with a selector, the start
    // and end of a custom block, and any directive the song has no place for.
    static bool keptWhole(const Directive& directive)
    {
        const QString& name = directive.name;
        const QStringView kind = startKind(name);
        if (startType(name)) return !directive.selector.isEmpty() && !isLiteralKind(kind);
        if (!kind.isEmpty() && !isLiteralKind(kind)) return true;
        if (startsWithCharacters(name, endPrefix) || isShortEndDirective(name)) return isKeptEnd(directive);
        return !isPropertyName(name);
    }

    // A bounded read judges a directive line far longer than anything the song keeps of one by its first part,
    // before its value is read: its name says whether the song would keep the line whole, which is then refused
    // past the preserved block's limit, or a label from it, refused once the label's first part passes the
    // label's limit. A property's value has no limit and is read as any; where an attribute or an escape could
    // change what the label is, the line is read whole as well.
    void refuseOverlongDirective(QStringView line) const
    {
        const QStringView trimmed = Text::horizontallyTrimmed(line);
        if (trimmed.size() <= SongDocumentLogic::maximumRawContentLength) return;
        constexpr qsizetype probeLength = 4096;
        const auto probe = directiveParts(trimmed.left(probeLength).toString() + u'}');
        if (!probe || isLiteralKind(startKind(probe->name))) return;
        if (keptWhole(*probe)) {
            SongDocumentLogic::validateRawContent(line);
            return;
        }
        const auto type = startType(probe->name);
        if (!type || trimmed.contains(u'=') || trimmed.contains(u'\\')) return;
        const QString label = startedLabel(*probe, *type, startKind(probe->name));
        if (Text::hasMoreGraphemesThan(label, SongDocumentLogic::maximumLabelLength))
            SongDocumentLogic::validateSectionLabel(label);
    }

    // The same for a line that will start a section as a heading: its label is refused from its first part.
    void refuseOverlongHeading(QStringView line) const
    {
        if (line.size() <= SongDocumentLogic::maximumRawContentLength || (m_openSection && !m_paragraphBreak)) return;
        if (line.contains(u'[') || line.contains(u']')) return;  // no heading, or one whose label is read whole
        // The colon must stand alone as the line's last character for the line to be a heading.
        const QStringView tail = line.right(64);
        const qsizetype colon = tail.lastIndexOf(u':');
        if (colon < 0 || !Text::Graphemes(tail).isAtBoundary(colon)) return;
        const QStringView label = Text::horizontallyTrimmed(line).left(2 * SongDocumentLogic::maximumLabelLength + 2);
        if (Text::hasMoreGraphemesThan(label, SongDocumentLogic::maximumLabelLength))
            SongDocumentLogic::validateSectionLabel(label);
    }

    void applyDirective(Directive directive, QStringView line)
    {
        const QString& name = directive.name;
        const std::optional<QString>& value = directive.value;
        const QStringView kind = startKind(name);
        SongProperties& properties = m_result.document.properties;
        // Starts and ends first: a file may hold thousands of them, and no property is named like one.
        if (auto type = startType(name)) {
            // A start with a selector is kept as written before its section, like a custom block's.
            if (keptWhole(directive)) keepRaw(line);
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
            if (keptWhole(directive)) keepRaw(line);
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
            reopen = mayBeDirective(line) ? directiveOf(viewOf(line)) : std::nullopt;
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

    // A line kept verbatim as a block of its own, a directive with its value's escapes as the writer writes
    // them. Inside a section it keeps its place: the lines after it go on in a section that continues the open
    // one. A bounded read measures the line before it copies it.
    void keepRaw(QStringView line)
    {
        if (m_bounded) SongDocumentLogic::validateRawContent(line);
        flushRaw();
        m_pendingRaw = line.startsWith(u'#') ? line.toString() : withWrittenEscapes(line.toString());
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

    const QString m_text;
    const bool m_bounded;
    const bool m_checkingEscapes;
    std::optional<QString> m_bareLine;  // the first line that reads otherwise elsewhere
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

}  // namespace

ChordProParseResult parse(const QString& text)
{
    return Reader(text, Reader::Mode::plain).read();
}

ChordProParseResult parseWithinLimits(const QString& text)
{
    return Reader(text, Reader::Mode::bounded).read();
}

std::optional<QString> lineWithBareMarkup(const QString& text)
{
    Reader reader(text, Reader::Mode::checkingEscapes);
    reader.read();
    return reader.lineWithBareMarkup();
}

qsizetype Syntax::linesLookedAt()
{
    return linesLooked;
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
    return inlineLine(text, lineID, false);
}

}  // namespace ChordPro

}  // namespace zoduze

#include "Domain/Song/ChordPro.h"

#include "Domain/Coding/Text.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace zoduze {

bool operator==(const ChordProParseResult& a, const ChordProParseResult& b)
{
    return Same::value(a.title, b.title) && a.document == b.document && Same::value(a.warnings, b.warnings);
}

namespace ChordPro {

namespace {

// A random version-4 identifier. Reading a long file makes thousands of them, and drawing each one
// from the operating system's generator took a third of the reading time, so every thread draws from
// its own generator, seeded once from the operating system.
QUuid newIdentifier()
{
    thread_local QRandomGenerator generator = QRandomGenerator::securelySeeded();
    const quint64 high = generator.generate64();
    const quint64 low = generator.generate64();
    return QUuid(uint(high >> 32), ushort(high >> 16), ushort((high & 0x0FFF) | 0x4000),
                 uchar(((low >> 56) & 0x3F) | 0x80), uchar(low >> 48), uchar(low >> 40), uchar(low >> 32),
                 uchar(low >> 24), uchar(low >> 16), uchar(low >> 8), uchar(low));
}

// Answers whether a single UTF-16 unit of a text stands alone as one user-perceived character, so that a
// "[" carrying a combining mark, say, is not taken for a bracket. Below U+0300 the only pair that makes
// one cluster is CR LF, and neither is a character we look for, so Latin text needs no boundary analysis.
// Otherwise the text is segmented once, into one flag per position, so that every question after that
// costs the same whatever the line holds: a line of many combining marks stays linear to read.
class Characters {
public:
    explicit Characters(const QString& text)
        : m_size(text.size())
    {
        for (QChar c : text) {
            if (c.unicode() >= 0x300) {
                m_boundaries.assign(std::size_t(m_size) + 1, false);
                QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
                m_boundaries[0] = true;
                for (qsizetype position = finder.toNextBoundary(); position != -1; position = finder.toNextBoundary())
                    m_boundaries[std::size_t(position)] = true;
                break;
            }
        }
    }

    bool isBoundary(qsizetype position) const
    {
        if (m_boundaries.empty() || position <= 0 || position >= m_size) return true;
        return m_boundaries[std::size_t(position)];
    }

    // The unit at `position` is a character of its own.
    bool isSingle(qsizetype position) const { return isBoundary(position) && isBoundary(position + 1); }

private:
    qsizetype m_size;
    std::vector<bool> m_boundaries;  // empty: every position is a boundary
};

qsizetype indexOfCharacter(const QString& text, const Characters& characters, QChar c, qsizetype from)
{
    qsizetype index = text.indexOf(c, from);
    while (index >= 0 && !characters.isSingle(index)) index = text.indexOf(c, index + 1);
    return index;
}

bool startsWithCharacters(const QString& text, QLatin1StringView prefix)
{
    return text.startsWith(prefix) && Characters(text).isBoundary(prefix.size());
}

const std::array<QLatin1StringView, 5> shortEndDirectives{QLatin1StringView("eov"), QLatin1StringView("eoc"),
                                                          QLatin1StringView("eob"), QLatin1StringView("eot"),
                                                          QLatin1StringView("eog")};

bool isShortEndDirective(const QString& name)
{
    return std::find(shortEndDirectives.begin(), shortEndDirectives.end(), name) != shortEndDirectives.end();
}

const QLatin1StringView startPrefix("start_of_");
const QLatin1StringView endPrefix("end_of_");

QString directiveName(SongSectionType type)
{
    switch (type) {
    case SongSectionType::preChorus: return QStringLiteral("start_of_pre_chorus");
    case SongSectionType::postChorus: return QStringLiteral("start_of_post_chorus");
    case SongSectionType::custom: return QStringLiteral("start_of_section");
    default: return startPrefix + rawValue(type);
    }
}

// The writer names three section types in a way the alias tables do not know; reading its own output
// back must still keep each section's type and label.
std::optional<SongSectionType> typeOfWrittenStartName(const QString& name)
{
    for (SongSectionType type : {SongSectionType::preChorus, SongSectionType::postChorus, SongSectionType::custom}) {
        if (name == directiveName(type)) return type;
    }
    return std::nullopt;
}

// A new line with one empty segment without a chord.
SongLine placeholderLine()
{
    return SongLine{
        newIdentifier(), {SongSegment{newIdentifier(), std::nullopt, QString()}}, std::nullopt, std::nullopt};
}

struct Directive {
    QString name;
    std::optional<QString> value;
    std::optional<QString> label;  // from a label="..." attribute, with its letter case as written
};

// The value of a label attribute, when `text` holds nothing but attributes (name="value", name='value' or
// name=value, separated by horizontal space) and one of them is "label": «label="Chorus 2" id=c2».
// Anything else is no attribute list, and `found` stays false.
std::optional<QString> labelAttribute(const QString& text, bool& found)
{
    static const QRegularExpression attribute(
        QStringLiteral(R"re(\G\h*([A-Za-z_][A-Za-z0-9_-]*)\h*=\h*(?:"([^"]*)"|'([^']*)'|([^\h"']+))\h*)re"));
    std::optional<QString> label;
    qsizetype at = 0;
    found = false;
    while (at < text.size()) {
        const QRegularExpressionMatch match = attribute.match(text, at);
        if (!match.hasMatch() || match.capturedLength() == 0) {
            found = false;
            return std::nullopt;
        }
        found = true;
        if (match.capturedView(1).compare(u"label", Qt::CaseInsensitive) == 0) {
            for (int group = 2; group <= 4; ++group) {
                if (match.capturedStart(group) >= 0) label = match.captured(group);
            }
        }
        at = match.capturedEnd(0);
    }
    return label;
}

// `trimmed` is a line already trimmed of horizontal space.
std::optional<Directive> directiveParts(const QString& trimmed)
{
    if (trimmed.size() < 2 || trimmed.front() != u'{' || trimmed.back() != u'}') return std::nullopt;
    const Characters characters(trimmed);
    if (!characters.isSingle(0) || !characters.isSingle(trimmed.size() - 1)) return std::nullopt;
    const qsizetype end = trimmed.size() - 1;
    const qsizetype colon = indexOfCharacter(trimmed, characters, u':', 1);
    Directive directive;
    QString name = Text::trimmedWhiteSpace(colon < 0 ? trimmed.mid(1, end - 1) : trimmed.mid(1, colon - 1));
    if (colon >= 0) directive.value = Text::trimmedWhiteSpace(trimmed.mid(colon + 1, end - colon - 1));
    // Attributes after the name: «{start_of_chorus label="Chorus 2"}».
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!Text::isHorizontalSpace(name.at(i).unicode())) continue;
        bool isAttributeList = false;
        std::optional<QString> label = labelAttribute(name.mid(i), isAttributeList);
        if (isAttributeList) {
            directive.label = std::move(label);
            name.truncate(i);
        }
        break;
    }
    // The same attribute as the value: «{start_of_chorus: label="Chorus 2"}».
    if (directive.value && !directive.value->isEmpty()) {
        bool isAttributeList = false;
        std::optional<QString> label = labelAttribute(*directive.value, isAttributeList);
        if (isAttributeList && label) directive.label = std::move(label);
    }
    directive.name = name.toLower();
    return directive;
}

struct Heading {
    SongSectionType type;
    QString label;
};

bool isDecimalDigit(char32_t c)
{
    return QChar::category(c) == QChar::Number_DecimalDigit;
}

QString withoutTrailingDigits(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0) {
        char32_t c = text.at(end - 1).unicode();
        qsizetype width = 1;
        if (QChar::isLowSurrogate(c) && end >= 2 && text.at(end - 2).isHighSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(end - 2), text.at(end - 1));
            width = 2;
        }
        if (!isDecimalDigit(c)) break;
        end -= width;
    }
    return text.left(end);
}

std::optional<Heading> parseSectionHeading(const QString& line)
{
    const QString trimmed = Text::trimmedWhiteSpace(line);
    if (trimmed.isEmpty() || trimmed.back() != u':') return std::nullopt;
    const Characters characters(trimmed);
    qsizetype end = trimmed.size() - 1;
    if (!characters.isBoundary(end)) return std::nullopt;
    auto isTrimmable = [&](qsizetype i) {
        const QChar c = trimmed.at(i);
        return (c == u'[' || c == u']' || c == u' ') && characters.isSingle(i);
    };
    qsizetype begin = 0;
    while (begin < end && isTrimmable(begin)) ++begin;
    while (end > begin && isTrimmable(end - 1)) --end;
    if (begin == end) return std::nullopt;
    // A line that carries a chord («[C]And then she said:») is a lyric.
    for (qsizetype i = begin; i < end; ++i) {
        if ((trimmed.at(i) == u'[' || trimmed.at(i) == u']') && characters.isSingle(i)) return std::nullopt;
    }
    Heading heading{SongSectionType::custom, trimmed.mid(begin, end - begin)};
    const QString key = withoutTrailingDigits(heading.label.toLower().remove(u' '));
    heading.type = sectionAliases().value(key, SongSectionType::custom);
    return heading;
}

// An optional sign and ASCII digits, within 0...24; an absurdly long number is refused like any other
// out-of-range one.
std::optional<long long> capoValue(const QString& value)
{
    const std::optional<long long> number = Text::strictInteger(value);
    if (!number || *number < 0 || *number > 24) return std::nullopt;
    return number;
}

// The C library's strtod syntax in the C locale, the whole value consumed, within 1...400.
std::optional<double> tempoValue(const QString& value)
{
    const std::optional<double> number = Text::cLocaleDouble(value);
    if (!number || !(*number >= 1.0 && *number <= 400.0)) return std::nullopt;  // also refuses NaN
    return number;
}

// The end directives that close a block started by `name`: «end_of_X» for «start_of_X», and the short form
// of tabs and grids («eot», «eog») for either of their start forms.
bool isEndOf(const QString& name, const QString& endName)
{
    if (name == u"sot" || name == u"start_of_tab") return endName == u"eot" || endName == u"end_of_tab";
    if (name == u"sog" || name == u"start_of_grid") return endName == u"eog" || endName == u"end_of_grid";
    return name.startsWith(startPrefix) && endName.startsWith(endPrefix)
        && QStringView(name).mid(startPrefix.size()) == QStringView(endName).mid(endPrefix.size());
}

bool isLiteralBlockStart(const QString& name)
{
    return name == u"sot" || name == u"start_of_tab" || name == u"sog" || name == u"start_of_grid";
}

class Reader {
public:
    ChordProParseResult read(const QString& text)
    {
        QStringList lines;
        qsizetype start = 0;
        const qsizetype size = text.size();
        while (true) {
            qsizetype end = start;
            while (end < size && text.at(end) != u'\n' && text.at(end) != u'\r') ++end;
            lines.append(text.mid(start, end - start));
            if (end == size) break;
            start = end + ((text.at(end) == u'\r' && end + 1 < size && text.at(end + 1) == u'\n') ? 2 : 1);
        }
        for (qsizetype index = 0; index < lines.size(); ++index) index = readLine(lines, index);
        flushRaw();
        for (SongBlock& block : m_result.document.blocks) {
            if (SongSection* section = block.section()) section->lines.squeeze();
        }
        if (m_result.document.blocks.isEmpty()) m_result.document = ZoduzeSongDocumentV1::blank();
        return std::move(m_result);
    }

private:
    // Reads the line at `index` and answers the index of the last line it took.
    qsizetype readLine(const QStringList& lines, qsizetype index)
    {
        const QString& line = lines.at(index);
        const QString trimmed = Text::trimmedHorizontalSpace(line);
        if (line.startsWith(u'#')) {
            // A comment: kept, never sung or printed.
            keepRaw(line);
        } else if (auto directive = directiveParts(trimmed)) {
            if (auto end = endOfKeptBlock(*directive, lines, index)) {
                keepBlock(lines.mid(index, *end - index + 1).join(u'\n'));
                return *end;
            }
            applyDirective(*directive, line);
        } else if (auto heading = m_openedByDirective ? std::nullopt : parseSectionHeading(line)) {
            // Inside a section its directives enclose, a line ending in ":" is a lyric like any other.
            startSection(heading->type, heading->label, false);
        } else if (m_openSection || !trimmed.isEmpty()) {
            appendLine(parseInlineLine(line, newIdentifier()));
        }
        return index;
    }

    // A tab, a grid or any block the document does not model is kept whole, from its start to its end, so
    // that its lines are never read as lyrics or directives and the block is written back closed. A block
    // that is never closed is read line by line instead.
    std::optional<qsizetype> endOfKeptBlock(const Directive& directive, const QStringList& lines, qsizetype index)
    {
        const bool literal = isLiteralBlockStart(directive.name);
        if (!literal && (!directive.name.startsWith(startPrefix) || startType(directive.name))) return std::nullopt;
        // No end after one start means none after a later one either: the text is searched once per name.
        if (m_unclosed.contains(directive.name)) return std::nullopt;
        for (qsizetype next = index + 1; next < lines.size(); ++next) {
            const auto end = directiveParts(Text::trimmedHorizontalSpace(lines.at(next)));
            if (end && isEndOf(directive.name, end->name)) return next;
        }
        m_unclosed.insert(directive.name);
        return std::nullopt;
    }

    void applyDirective(const Directive& directive, const QString& line)
    {
        const QString& name = directive.name;
        const std::optional<QString>& value = directive.value;
        SongProperties& properties = m_result.document.properties;
        if (name == u"title" || name == u"t") {
            m_result.title = value;
        } else if (name == u"key" || name == u"k") {
            properties.key = value;
        } else if (name == u"capo") {
            if (auto capo = value ? capoValue(*value) : std::nullopt) {
                properties.capo = capo;
            } else {
                warn(name, value);
            }
        } else if (name == u"tempo" || name == u"tempo_bpm") {
            if (auto tempo = value ? tempoValue(*value) : std::nullopt) {
                properties.tempoBPM = tempo;
            } else {
                warn(name, value);
            }
        } else if (name == u"time" || name == u"time_signature") {
            properties.timeSignature = value;
        } else if (name == u"copyright") {
            properties.copyright = value;
        } else if (auto type = startType(name)) {
            startSection(*type, directive.label ? *directive.label : value.value_or(QString()), true);
        } else if (startsWithCharacters(name, endPrefix) || isShortEndDirective(name)) {
            m_openSection.reset();
            m_openedByDirective = false;
        } else {
            keepRaw(line);
        }
    }

    // A line kept verbatim as a block of its own.
    void keepRaw(const QString& line)
    {
        flushRaw();
        m_pendingRaw = line;
    }

    // A whole block kept verbatim; it ends the open section, so that writing keeps the order of the text.
    void keepBlock(QString content)
    {
        flushRaw();
        m_result.document.blocks.append(RawChordProBlock{newIdentifier(), std::move(content)});
        m_openSection.reset();
        m_openedByDirective = false;
    }

    static std::optional<SongSectionType> startType(const QString& name)
    {
        const auto& starts = startAliases();
        if (auto found = starts.constFind(name); found != starts.cend()) return *found;
        if (name.startsWith(startPrefix)) {
            const auto& sections = sectionAliases();
            if (auto found = sections.constFind(name.mid(startPrefix.size())); found != sections.cend()) return *found;
        }
        return typeOfWrittenStartName(name);
    }

    void warn(const QString& name, const std::optional<QString>& value)
    {
        m_result.warnings.append(QStringLiteral("Ignored invalid {") + name + QStringLiteral("} value: ")
                                 + value.value_or(QString()));
    }

    void startSection(SongSectionType type, const QString& label, bool byDirective)
    {
        flushRaw();
        m_openedByDirective = byDirective;
        m_result.document.blocks.append(
            SongSection{newIdentifier(), type, label.isEmpty() ? displayName(type) : label, {placeholderLine()}});
        m_openSection = m_result.document.blocks.size() - 1;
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
        if (!m_openSection) startSection(SongSectionType::verse, displayName(SongSectionType::verse), false);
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

    ChordProParseResult m_result;
    std::optional<QString> m_pendingRaw;
    std::optional<qsizetype> m_openSection;
    bool m_openedByDirective = false;  // the open section was started by a directive, not by a heading
    QSet<QString> m_unclosed;          // block starts with no end after them
    QSet<QString> m_chords;            // every chord read so far, once
};

void appendSegment(QList<SongSegment>& segments, std::optional<QString>& pendingChord, QString lyric)
{
    segments.append(SongSegment{newIdentifier(), std::move(pendingChord), std::move(lyric)});
    pendingChord.reset();
}

}  // namespace

const QHash<QString, SongSectionType>& startAliases()
{
    static const QHash<QString, SongSectionType> table{
        {QStringLiteral("start_of_verse"), SongSectionType::verse},
        {QStringLiteral("start_of_chorus"), SongSectionType::chorus},
        {QStringLiteral("start_of_bridge"), SongSectionType::bridge},
        {QStringLiteral("start_of_tab"), SongSectionType::instrumental},
        {QStringLiteral("start_of_grid"), SongSectionType::instrumental},
        {QStringLiteral("sov"), SongSectionType::verse},
        {QStringLiteral("soc"), SongSectionType::chorus},
        {QStringLiteral("sob"), SongSectionType::bridge},
    };
    return table;
}

const QHash<QString, SongSectionType>& sectionAliases()
{
    static const QHash<QString, SongSectionType> table{
        {QStringLiteral("intro"), SongSectionType::intro},
        {QStringLiteral("verse"), SongSectionType::verse},
        {QStringLiteral("prechorus"), SongSectionType::preChorus},
        {QStringLiteral("pre-chorus"), SongSectionType::preChorus},
        {QStringLiteral("chorus"), SongSectionType::chorus},
        {QStringLiteral("postchorus"), SongSectionType::postChorus},
        {QStringLiteral("post-chorus"), SongSectionType::postChorus},
        {QStringLiteral("bridge"), SongSectionType::bridge},
        {QStringLiteral("instrumental"), SongSectionType::instrumental},
        {QStringLiteral("outro"), SongSectionType::outro},
        {QStringLiteral("sov"), SongSectionType::verse},
        {QStringLiteral("soc"), SongSectionType::chorus},
        {QStringLiteral("sob"), SongSectionType::bridge},
    };
    return table;
}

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
    if (!start || !end || !isLiteralBlockStart(start->name) || !isEndOf(start->name, end->name)) return std::nullopt;
    QString label = start->label.value_or(start->value.value_or(QString()));
    if (label.isEmpty())
        label = start->name == u"sot" || start->name == u"start_of_tab" ? QStringLiteral("Tab")
                                                                        : QStringLiteral("Grid");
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
        out += u'{';
        out += name;
        out += u": ";
        out += value;
        out += u'}';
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

    for (const SongBlock& block : document.blocks) {
        if (const RawChordProBlock* raw = block.raw()) {
            line(raw->content);
        } else if (const SongSection* section = block.section()) {
            const QString start = directiveName(section->sectionType);
            directive(start, section->label);
            for (const SongLine& songLine : section->lines) line(songLine.inlineChordText());
            out += u'{';
            out += endPrefix;
            out += QStringView(start).mid(startPrefix.size());
            out += u'}';
            endLine(false);
        }
        endLine(true);
    }

    out.truncate(endOfLastText);
    if (out.isEmpty()) out = QStringLiteral("\n");
    return out;
}

}  // namespace ChordPro

}  // namespace zoduze

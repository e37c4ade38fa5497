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
#include <random>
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
    thread_local std::mt19937_64 generator = [] {
        std::array<quint32, std::mt19937_64::state_size> seed{};
        QRandomGenerator::system()->fillRange(seed.data(), qsizetype(seed.size()));
        std::seed_seq sequence(seed.begin(), seed.end());
        return std::mt19937_64(sequence);
    }();
    const quint64 high = generator();
    const quint64 low = generator();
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
    explicit Characters(QStringView text)
        : m_size(text.size())
    {
        for (QChar c : text) {
            if (c.unicode() >= 0x300) {
                m_boundaries.assign(std::size_t(m_size) + 1, false);
                QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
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

qsizetype indexOfCharacter(QStringView text, const Characters& characters, QChar c, qsizetype from)
{
    qsizetype index = text.indexOf(c, from);
    while (index >= 0 && !characters.isSingle(index)) index = text.indexOf(c, index + 1);
    return index;
}

bool startsWithCharacters(QStringView text, QLatin1StringView prefix)
{
    return text.startsWith(prefix) && Characters(text).isBoundary(prefix.size());
}

const std::array<QLatin1StringView, 5> shortEndDirectives{QLatin1StringView("eov"), QLatin1StringView("eoc"),
                                                          QLatin1StringView("eob"), QLatin1StringView("eot"),
                                                          QLatin1StringView("eog")};

bool isShortEndDirective(QStringView name)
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
std::optional<SongSectionType> typeOfWrittenStartKind(QStringView kind)
{
    if (kind == QLatin1StringView("pre_chorus")) return SongSectionType::preChorus;
    if (kind == QLatin1StringView("post_chorus")) return SongSectionType::postChorus;
    if (kind == QLatin1StringView("section")) return SongSectionType::custom;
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
    std::optional<QString> label;  // from a label="..." attribute, with its letter case and outer spaces as written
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

// The label of an attribute list, or nothing when `text` is no attribute list or names no label. A label
// that is itself written as a label attribute («label="label=x"») gives the label inside it.
std::optional<QString> attributeLabel(const QString& text)
{
    if (!text.contains(u'=')) return std::nullopt;
    bool isAttributeList = false;
    std::optional<QString> label = labelAttribute(text, isAttributeList);
    if (!isAttributeList || !label) return std::nullopt;
    bool nested = false;
    if (std::optional<QString> inner = labelAttribute(*label, nested); nested && inner) return inner;
    return label;
}

// White space as `Text::isWhiteSpace` has it, answered without a table lookup for ASCII.
inline bool isDirectiveSpace(QChar c)
{
    const char16_t unit = c.unicode();
    if (unit < 0x80) return unit == u' ' || unit == u'\t' || (unit >= 0x0A && unit <= 0x0D);
    return Text::isWhiteSpace(unit);
}

// `text` without white space at either end. A directive's parts hold no surrogate white space, so the units
// are looked at one by one.
QStringView withoutOuterWhiteSpace(QStringView text)
{
    while (!text.isEmpty() && isDirectiveSpace(text.front())) text = text.mid(1);
    while (!text.isEmpty() && isDirectiveSpace(text.back())) text.chop(1);
    return text;
}

QString lowerCaseName(QStringView name)
{
    for (QChar c : name) {
        if (c.unicode() >= 0x80 || (c >= u'A' && c <= u'Z')) return name.toString().toLower();
    }
    return name.toString();
}

// `trimmed` is a line already trimmed of horizontal space. Attributes are read before the value, so that a
// label holding a colon («{start_of_tab label="Riff: A"}») keeps the directive's name whole.
std::optional<Directive> directiveParts(QStringView trimmed)
{
    if (trimmed.size() < 2 || trimmed.front() != u'{' || trimmed.back() != u'}') return std::nullopt;
    const Characters characters(trimmed);
    if (!characters.isSingle(0) || !characters.isSingle(trimmed.size() - 1)) return std::nullopt;
    const qsizetype end = trimmed.size() - 1;
    Directive directive;
    // Attributes after the name: «{start_of_chorus label="Chorus 2"}».
    qsizetype nameStart = 1;
    while (nameStart < end && isDirectiveSpace(trimmed.at(nameStart))) ++nameStart;
    qsizetype nameEnd = nameStart;
    while (nameEnd < end && trimmed.at(nameEnd) != u':' && !isDirectiveSpace(trimmed.at(nameEnd))) ++nameEnd;
    if (nameEnd < end && trimmed.at(nameEnd) != u':') {
        bool isAttributeList = false;
        const QString attributes = trimmed.mid(nameEnd, end - nameEnd).toString();
        labelAttribute(attributes, isAttributeList);
        if (isAttributeList) {
            directive.name = lowerCaseName(trimmed.mid(nameStart, nameEnd - nameStart));
            directive.label = attributeLabel(attributes);
            return directive;
        }
    }
    const qsizetype colon = indexOfCharacter(trimmed, characters, u':', 1);
    const qsizetype nameLength = (colon < 0 || colon > end ? end : colon) - 1;
    directive.name = lowerCaseName(withoutOuterWhiteSpace(trimmed.mid(1, nameLength)));
    if (colon >= 0 && colon < end) {
        directive.value = withoutOuterWhiteSpace(trimmed.mid(colon + 1, end - colon - 1)).toString();
        // The same attributes as the value: «{start_of_chorus: label="Chorus 2"}».
        if (!directive.value->isEmpty()) directive.label = attributeLabel(*directive.value);
    }
    return directive;
}

struct Heading {
    SongSectionType type;
    QString label;
    bool known = false;  // the label names a section type («Chorus», «Verse 2»), not just any words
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
    const auto& aliases = sectionAliases();
    if (const auto found = aliases.constFind(key); found != aliases.cend()) {
        heading.type = *found;
        heading.known = true;
    }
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

// Kinds of block whose lines are not song lines: they are kept whole, from their start to their end.
const std::array<QLatin1StringView, 6> literalKinds{QLatin1StringView("tab"), QLatin1StringView("grid"),
                                                    QLatin1StringView("abc"), QLatin1StringView("ly"),
                                                    QLatin1StringView("svg"), QLatin1StringView("textblock")};

// The place of a literal kind in `literalKinds`, or -1.
qsizetype literalKindIndex(QStringView kind)
{
    const auto found = std::find(literalKinds.begin(), literalKinds.end(), kind);
    return found == literalKinds.end() ? -1 : qsizetype(found - literalKinds.begin());
}

bool isLiteralKind(QStringView kind)
{
    return literalKindIndex(kind) >= 0;
}

constexpr QStringView tabKind = u"tab";
constexpr QStringView gridKind = u"grid";

// The kind of block a start directive opens: «tab» for «sot» and «start_of_tab», X for «start_of_X»; empty for
// any other name. The kind is a part of `name` or a constant.
QStringView startKind(QStringView name)
{
    if (name == QLatin1StringView("sot")) return tabKind;
    if (name == QLatin1StringView("sog")) return gridKind;
    if (startsWithCharacters(name, startPrefix)) return name.mid(startPrefix.size());
    return {};
}

// The kind of block an end directive closes, as `startKind` names it; empty for a name that ends nothing.
QStringView endKind(QStringView name)
{
    static constexpr std::array<std::pair<QStringView, QStringView>, 5> shortEnds{
        {{u"eov", u"verse"}, {u"eoc", u"chorus"}, {u"eob", u"bridge"}, {u"eot", tabKind}, {u"eog", gridKind}}};
    for (const auto& [shortName, kind] : shortEnds) {
        if (name == shortName) return kind;
    }
    if (startsWithCharacters(name, endPrefix)) return name.mid(endPrefix.size());
    return {};
}

// A table of names and section types as a list, so that a name is looked up without making a string of it.
using SectionNameList = std::vector<std::pair<QString, SongSectionType>>;

SectionNameList sectionNameList(const QHash<QString, SongSectionType>& table)
{
    return SectionNameList(table.keyValueBegin(), table.keyValueEnd());
}

std::optional<SongSectionType> typeNamed(const SectionNameList& list, QStringView name)
{
    for (const auto& [listed, type] : list) {
        if (listed == name) return type;
    }
    return std::nullopt;
}

// The section type that «start_of_» followed by `kind` starts.
std::optional<SongSectionType> startTypeOfKind(QStringView kind)
{
    static const SectionNameList kinds = [] {
        SectionNameList list;
        for (auto [name, type] : sectionNameList(startAliases())) {
            if (name.startsWith(startPrefix)) list.emplace_back(name.mid(startPrefix.size()), type);
        }
        return list;
    }();
    static const SectionNameList sections = sectionNameList(sectionAliases());
    if (auto type = typeNamed(kinds, kind)) return type;
    if (auto type = typeNamed(sections, kind)) return type;
    return typeOfWrittenStartKind(kind);
}

std::optional<SongSectionType> startType(QStringView name)
{
    static const SectionNameList starts = sectionNameList(startAliases());
    if (auto type = typeNamed(starts, name)) return type;
    if (!name.startsWith(startPrefix)) return std::nullopt;
    return startTypeOfKind(name.mid(startPrefix.size()));
}

// A kind of block the document has no section type for whose lines are song lines: a hook, a refrain, a
// coda, «start_of_part»... Its lines are read into a `custom` section, and its start and end lines are kept
// verbatim around that section so that the block is written back as it came.
bool isCustomKind(QStringView kind)
{
    return !kind.isEmpty() && !isLiteralKind(kind) && !startTypeOfKind(kind);
}

// The label a custom kind gives its section when the directive names none: «hook» reads «Hook»,
// «guitar_solo» «Guitar solo».
QString customKindLabel(QStringView kind)
{
    QString label = kind.toString();
    label.replace(u'_', u' ');
    if (!label.isEmpty()) label[0] = label[0].toUpper();
    return label;
}

QString labelOf(const Directive& directive)
{
    return directive.label ? *directive.label : directive.value.value_or(QString());
}

// The custom kind and label a kept line starts, when it is the start line of a custom block.
struct CustomStart {
    QString kind;
    QString label;
};

std::optional<CustomStart> customStart(const QString& line)
{
    if (line.contains(u'\n') || line.startsWith(u'#')) return std::nullopt;
    const auto directive = directiveParts(Text::trimmedHorizontalSpace(line));
    if (!directive) return std::nullopt;
    const QStringView kind = startKind(directive->name);
    if (!isCustomKind(kind)) return std::nullopt;
    const QString label = labelOf(*directive);
    return CustomStart{kind.toString(), Text::isBlank(label) ? customKindLabel(kind) : label};
}

// The custom kind a kept line ends, when it is the end line of a custom block.
QString customEnd(const QString& line)
{
    if (line.contains(u'\n') || line.startsWith(u'#')) return QString();
    const auto directive = directiveParts(Text::trimmedHorizontalSpace(line));
    if (!directive) return QString();
    const QStringView kind = endKind(directive->name);
    return isCustomKind(kind) ? kind.toString() : QString();
}

// A typed line is guarded on the way out so that it reads back as typed: a line that would read as a
// comment or a directive starts with a zero-width space, and a "[" in a lyric carries a combining grapheme
// joiner, which makes it a character other than the chord bracket. Reading takes both away again.
const QChar lineGuard(0x200B);
const QChar bracketGuard(0x034F);

// The section that a comment, a directive or a kept block inside a section splits off keeps the place of
// those lines: it bears an identifier drawn from the one of the section it continues, so that writing can
// join the two again.
QUuid continuationIdentifier(const QUuid& id)
{
    return QUuid::createUuidV5(id, QByteArrayLiteral("continued"));
}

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
            startSection(*type, labelOf(directive), true);
        } else if (!kind.isEmpty() && !isLiteralKind(kind)) {
            // A start of a kind that names no section type (the name is «start_of_» and the kind, and starts
            // none) is a custom block: the start line is kept as written; the lines after it are sung in a
            // section of their own.
            keepRaw(line);
            const QString label = labelOf(directive);
            startSection(SongSectionType::custom, Text::isBlank(label) ? customKindLabel(kind) : label, true);
        } else if (startsWithCharacters(name, endPrefix) || isShortEndDirective(name)) {
            // The end of a custom block is kept as written, like its start.
            if (isCustomKind(endKind(name))) keepRaw(line);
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

    void closeSection()
    {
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
    bool m_openedByDirective = false;  // the open section was started by a directive, not by a heading
    bool m_interrupted = false;        // a line or block was kept inside the open section since its last line
    qsizetype m_heldBlankLines = 0;    // blank lines read since then
    bool m_paragraphBreak = true;      // the line before was blank, a directive or a comment, or there was none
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

// A section's start line. The label is written as the value unless reading it back that way would change
// it (outer white space, or a text that reads as a label attribute): then it is written as a quoted label
// attribute.
QString startLine(const QString& name, const QString& label)
{
    const QString trimmed = Text::trimmedWhiteSpace(label);
    const bool keepsAsValue = trimmed == label && !attributeLabel(trimmed);
    if (!keepsAsValue && !Text::isBlank(label)) {
        for (QChar quote : {QChar(u'"'), QChar(u'\'')}) {
            if (!label.contains(quote)) return u'{' + name + QStringLiteral(" label=") + quote + label + quote + u'}';
        }
    }
    return u'{' + name + QStringLiteral(": ") + label + u'}';
}

// A lyric line in inline-chord form, guarded where it would read back as something else.
QString typedLine(const SongLine& line)
{
    QString text;
    for (const SongSegment& segment : line.segments) {
        if (segment.chord) text += u'[' + *segment.chord + u']';
        if (segment.lyric.contains(u'[')) {
            text += QString(segment.lyric).replace(QStringLiteral("["), QStringLiteral("[\u034F"));
        } else {
            text += segment.lyric;
        }
    }
    const QString trimmed = Text::trimmedHorizontalSpace(text);
    if (text.startsWith(lineGuard) || trimmed.startsWith(u'#') || directiveParts(trimmed)) text.prepend(lineGuard);
    return text;
}

// How each block is written where it meets its neighbours: a section that continues another after kept
// lines, or that a kept custom start line opens, is written without a start line of its own; a section that
// a continuation or a kept custom end line follows, without an end line; and no empty line separates the
// pieces of one block. A kept custom start line whose section was renamed is written with the new label.
// A kept custom start line that no longer opens a custom section (its section was given another type, or
// removed) is left out with its end line: the section it held is written under a start line of its own.
struct BlockJoins {
    std::vector<char> bareStart, bareEnd, joinedToNext, continuation, omitted;
    std::vector<std::optional<QString>> rewritten;
};

// Marks the kept custom start lines that open no custom section, and the end line of each one's block.
void omitEmptiedCustomBlocks(const QList<SongBlock>& blocks, BlockJoins& joins)
{
    QHash<QString, bool> openOmitted;  // per custom kind: whether its open block's start line was left out
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const RawChordProBlock* raw = blocks.at(i).raw();
        if (!raw) continue;
        if (const auto start = customStart(raw->content)) {
            const SongSection* next = i + 1 < blocks.size() ? blocks.at(i + 1).section() : nullptr;
            const bool omitted = !next || next->sectionType != SongSectionType::custom;
            joins.omitted[std::size_t(i)] = omitted;
            openOmitted.insert(start->kind, omitted);
        } else if (const QString kind = customEnd(raw->content); !kind.isEmpty()) {
            joins.omitted[std::size_t(i)] = openOmitted.take(kind);
        }
    }
}

BlockJoins blockJoins(const QList<SongBlock>& blocks)
{
    const std::size_t count = std::size_t(blocks.size());
    BlockJoins joins{std::vector<char>(count), std::vector<char>(count), std::vector<char>(count),
                     std::vector<char>(count), std::vector<char>(count), std::vector<std::optional<QString>>(count)};
    omitEmptiedCustomBlocks(blocks, joins);
    std::vector<QString> customKind(count);  // of a section written inside a kept custom start line
    qsizetype previous = -1;                 // the last section, with only kept blocks after it
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const SongSection* section = blocks.at(i).section();
        if (!section) continue;
        if (previous >= 0 && continues(*blocks.at(previous).section(), *section)) {
            joins.bareStart[std::size_t(i)] = 1;
            joins.continuation[std::size_t(i)] = 1;
            joins.bareEnd[std::size_t(previous)] = 1;
            for (qsizetype j = previous; j < i; ++j) joins.joinedToNext[std::size_t(j)] = 1;
            customKind[std::size_t(i)] = customKind[std::size_t(previous)];
        } else if (i > 0 && blocks.at(i - 1).raw() && !joins.omitted[std::size_t(i - 1)]
                   && section->sectionType == SongSectionType::custom) {
            const auto start = customStart(blocks.at(i - 1).raw()->content);
            if (start) {
                joins.bareStart[std::size_t(i)] = 1;
                joins.joinedToNext[std::size_t(i - 1)] = 1;
                customKind[std::size_t(i)] = start->kind;
                if (start->label != section->label)
                    joins.rewritten[std::size_t(i - 1)] = startLine(startPrefix + start->kind, section->label);
            }
        }
        previous = i;
    }
    for (qsizetype i = 0; i + 1 < blocks.size(); ++i) {
        const std::size_t at = std::size_t(i);
        if (customKind[at].isEmpty() || joins.bareEnd[at] || !blocks.at(i + 1).raw() || joins.omitted[at + 1]) continue;
        if (customEnd(blocks.at(i + 1).raw()->content) == customKind[at]) {
            joins.bareEnd[at] = 1;
            joins.joinedToNext[at] = 1;
        }
    }
    return joins;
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

    const BlockJoins joins = blockJoins(document.blocks);
    for (qsizetype i = 0; i < document.blocks.size(); ++i) {
        const SongBlock& block = document.blocks.at(i);
        const std::size_t at = std::size_t(i);
        if (joins.omitted[at]) continue;
        if (const RawChordProBlock* raw = block.raw()) {
            line(joins.rewritten[at].value_or(raw->content));
        } else if (const SongSection* section = block.section()) {
            const QString start = directiveName(section->sectionType);
            if (!joins.bareStart[at]) line(startLine(start, section->label));
            // A section of one empty line, as reading a start line with nothing sung after it makes, is
            // written as its start line alone, which reads back the same.
            if (joins.continuation[at] || !holdsOnlyAnEmptyLine(*section)) {
                for (const SongLine& songLine : section->lines) line(typedLine(songLine));
            }
            if (!joins.bareEnd[at]) {
                out += u'{';
                out += endPrefix;
                out += QStringView(start).mid(startPrefix.size());
                out += u'}';
                endLine(false);
            }
        }
        if (!joins.joinedToNext[at]) endLine(true);
    }

    out.truncate(endOfLastText);
    if (out.isEmpty()) out = QStringLiteral("\n");
    return out;
}

}  // namespace ChordPro

}  // namespace zoduze

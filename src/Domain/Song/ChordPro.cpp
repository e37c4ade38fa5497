#include "Domain/Song/ChordPro.h"

#include "Domain/Coding/Text.h"

#include <QRandomGenerator>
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
    if (!text.startsWith(prefix)) return false;
    // Nothing below U+0300 joins the character before it.
    if (text.size() == prefix.size() || text[prefix.size()].unicode() < 0x300) return true;
    return Characters(text).isBoundary(prefix.size());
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
    QString name;  // lower-cased, without its selector
    std::optional<QString> value;
    std::optional<QString> label;  // from a label="..." attribute, with its letter case and outer spaces as written
    QString selector;              // «guitar» of «{start_of_chorus-guitar}»; empty when there is none
};

// Horizontal space between attributes: the tab and the Unicode horizontal spaces.
bool isAttributeSpace(QChar c)
{
    const char16_t unit = c.unicode();
    return unit == u'\t' || unit == u' ' || unit == 0x00A0 || unit == 0x1680 || unit == 0x180E
        || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x202F || unit == 0x205F || unit == 0x3000;
}

bool isAttributeNameStart(QChar c)
{
    const char16_t unit = c.unicode();
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') || unit == u'_';
}

bool isAttributeNamePart(QChar c)
{
    const char16_t unit = c.unicode();
    return isAttributeNameStart(c) || (unit >= u'0' && unit <= u'9') || unit == u'-';
}

// The value of a label attribute, when `text` holds nothing but attributes (name="value", name='value' or
// name=value, separated by horizontal space) and one of them is "label": «label="Chorus 2" id=c2».
// Anything else is no attribute list, and `found` stays false. The text is read once from start to end, so
// a line of any number of attributes reads in about the time of a sung line of its length.
std::optional<QString> labelAttribute(QStringView text, bool& found)
{
    const qsizetype size = text.size();
    qsizetype at = 0;
    const auto skipSpace = [&] {
        while (at < size && isAttributeSpace(text[at])) ++at;
    };
    std::optional<QString> label;
    found = false;
    bool any = false;
    while (at < size) {
        skipSpace();
        const qsizetype nameStart = at;
        if (at == size || !isAttributeNameStart(text[at])) return std::nullopt;
        while (at < size && isAttributeNamePart(text[at])) ++at;
        const QStringView name = text.sliced(nameStart, at - nameStart);
        skipSpace();
        if (at == size || text[at] != u'=') return std::nullopt;
        ++at;
        skipSpace();
        if (at == size) return std::nullopt;
        qsizetype valueStart = at;
        qsizetype valueEnd = at;
        if (const QChar quote = text[at]; quote == u'"' || quote == u'\'') {
            valueStart = at + 1;
            valueEnd = text.indexOf(quote, valueStart);
            if (valueEnd < 0) return std::nullopt;
            at = valueEnd + 1;
        } else {
            while (at < size && !isAttributeSpace(text[at]) && text[at] != u'"' && text[at] != u'\'') ++at;
            valueEnd = at;
        }
        skipSpace();
        any = true;
        if (name.compare(u"label", Qt::CaseInsensitive) == 0)
            label = text.sliced(valueStart, valueEnd - valueStart).toString();
    }
    found = any;
    return label;
}

// The label of an attribute list, or nothing when `text` is no attribute list or names no label. The label
// is taken as written, even when it reads as an attribute itself («label="label=x"» is the label «label=x»).
std::optional<QString> attributeLabel(QStringView text)
{
    if (!text.contains(u'=')) return std::nullopt;
    bool isAttributeList = false;
    std::optional<QString> label = labelAttribute(text, isAttributeList);
    return isAttributeList ? label : std::nullopt;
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

// Short names of starts or ends, each with the kind of block it opens or closes.
using ShortBlockNames = std::array<std::pair<QStringView, QStringView>, 5>;

// The kind that `name` opens or closes: the one a short name stands for, or the rest of a name with `prefix`.
QStringView blockKind(QStringView name, const ShortBlockNames& shortNames, QLatin1StringView prefix)
{
    for (const auto& [shortName, kind] : shortNames) {
        if (name == shortName) return kind;
    }
    if (startsWithCharacters(name, prefix)) return name.mid(prefix.size());
    return {};
}

// The kind of block a start directive opens: «tab» for «sot» and «start_of_tab», «chorus» for «soc», X for
// «start_of_X»; empty for any other name. The kind is a part of `name` or a constant.
QStringView startKind(QStringView name)
{
    static constexpr ShortBlockNames shortStarts{
        {{u"sov", u"verse"}, {u"soc", u"chorus"}, {u"sob", u"bridge"}, {u"sot", tabKind}, {u"sog", gridKind}}};
    return blockKind(name, shortStarts, startPrefix);
}

// The kind of block an end directive closes, as `startKind` names it; empty for a name that ends nothing.
QStringView endKind(QStringView name)
{
    static constexpr ShortBlockNames shortEnds{
        {{u"eov", u"verse"}, {u"eoc", u"chorus"}, {u"eob", u"bridge"}, {u"eot", tabKind}, {u"eog", gridKind}}};
    return blockKind(name, shortEnds, endPrefix);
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

// Whether `name` starts or ends a kind of block known by name: a section type or a literal kind.
bool namesKnownBlock(QStringView name)
{
    QStringView kind = startKind(name);
    if (kind.isEmpty()) kind = endKind(name);
    return !kind.isEmpty() && (isLiteralKind(kind) || startTypeOfKind(kind));
}

// A start or end for one instrument or one person only («{start_of_chorus-guitar}») is its kind of block
// with a selector, which is set apart from the name here and written back as it came. A name known as a
// whole («start_of_pre-chorus») has no selector, and neither has one whose part before the dash names no
// known kind: that stays the kind of a custom block.
void setSelectorApart(Directive& directive)
{
    const qsizetype dash = directive.name.lastIndexOf(u'-');
    if (dash <= 0 || dash + 1 == directive.name.size() || namesKnownBlock(directive.name)) return;
    if (!namesKnownBlock(QStringView(directive.name).left(dash))) return;
    directive.selector = directive.name.mid(dash + 1);
    directive.name.truncate(dash);
}

// The directive whose name, from `nameStart` to `nameEnd` in `trimmed`, is followed by white space: the name
// and attributes («{start_of_chorus label="Chorus 2"}»), or the name of a start or end and an argument after
// white space alone («{start_of_grid 4x6}», «{start_of_tab 2}»: the kind of block is the word before it).
// Nothing for any other directive.
std::optional<Directive> directiveWithSpaceAfterName(QStringView trimmed, qsizetype nameStart, qsizetype nameEnd)
{
    const qsizetype end = trimmed.size() - 1;
    Directive directive;
    directive.name = lowerCaseName(trimmed.sliced(nameStart, nameEnd - nameStart));
    setSelectorApart(directive);
    bool isAttributeList = false;
    std::optional<QString> label = labelAttribute(trimmed.sliced(nameEnd, end - nameEnd), isAttributeList);
    if (isAttributeList) {
        directive.label = std::move(label);
        return directive;
    }
    qsizetype argument = nameEnd;
    while (argument < end && isDirectiveSpace(trimmed[argument])) ++argument;
    if (argument == end || trimmed[argument] == u':') return std::nullopt;
    if (startKind(directive.name).isEmpty() && endKind(directive.name).isEmpty()) return std::nullopt;
    directive.value = withoutOuterWhiteSpace(trimmed.sliced(argument, end - argument)).toString();
    return directive;
}

// `trimmed` is a line already trimmed of horizontal space. Attributes are read before the value, so that a
// label holding a colon («{start_of_tab label="Riff: A"}») keeps the directive's name whole.
std::optional<Directive> directiveParts(QStringView trimmed)
{
    if (trimmed.size() < 2 || trimmed.front() != u'{' || trimmed.back() != u'}') return std::nullopt;
    const Characters characters(trimmed);
    if (!characters.isSingle(0) || !characters.isSingle(trimmed.size() - 1)) return std::nullopt;
    const qsizetype end = trimmed.size() - 1;
    qsizetype nameStart = 1;
    while (nameStart < end && isDirectiveSpace(trimmed.at(nameStart))) ++nameStart;
    qsizetype nameEnd = nameStart;
    while (nameEnd < end && trimmed.at(nameEnd) != u':' && !isDirectiveSpace(trimmed.at(nameEnd))) ++nameEnd;
    if (nameEnd < end && trimmed.at(nameEnd) != u':') {
        if (auto directive = directiveWithSpaceAfterName(trimmed, nameStart, nameEnd)) return directive;
    }
    Directive directive;
    const qsizetype colon = indexOfCharacter(trimmed, characters, u':', 1);
    const qsizetype nameLength = (colon < 0 || colon > end ? end : colon) - 1;
    directive.name = lowerCaseName(withoutOuterWhiteSpace(trimmed.mid(1, nameLength)));
    setSelectorApart(directive);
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

// The length of the shape a grid's plain argument starts with («4x6», «1+4x2+4», «16»), or 0 when it starts
// with none: numbers of cells, or of measures and beats, and margins, joined by "x" and "+".
qsizetype gridShapeLength(QStringView value)
{
    qsizetype at = 0;
    while (true) {
        const qsizetype from = at;
        while (at < value.size() && value[at] >= u'0' && value[at] <= u'9') ++at;
        if (at == from) return 0;
        if (at + 1 < value.size() && (value[at] == u'x' || value[at] == u'+')) {
            ++at;
            continue;
        }
        break;
    }
    return at == value.size() || isAttributeSpace(value[at]) ? at : 0;
}

QString labelOf(const Directive& directive)
{
    if (directive.label) return *directive.label;
    if (!directive.value) return QString();
    // A grid's plain argument is its shape, which a label may follow.
    if (directive.name == QLatin1StringView("sog") || directive.name == QLatin1StringView("start_of_grid")) {
        if (const qsizetype shape = gridShapeLength(*directive.value); shape > 0)
            return Text::trimmedHorizontalSpace(directive.value->mid(shape));
    }
    return *directive.value;
}

// The label a start directive gives the section of type `type` that it opens; `kind` is its kind of block.
QString startedLabel(const Directive& directive, SongSectionType type, QStringView kind)
{
    const QString label = labelOf(directive);
    if (!Text::isBlank(label)) return label;
    return isCustomKind(kind) ? customKindLabel(kind) : displayName(type);
}

// Which block a start or end directive opens or closes, for matching an end to its start: the section type,
// a custom block's kind, and the selector.
struct BlockKey {
    SongSectionType type = SongSectionType::custom;
    QString customKind;  // empty but for a custom block
    QString selector;

    friend bool operator==(const BlockKey&, const BlockKey&) = default;
};

// The block that a start or end of the kind `kind` opens or closes as a section; nothing for a literal kind,
// whose block is kept whole, or for no kind.
std::optional<BlockKey> blockKey(QStringView kind, const QString& selector)
{
    if (kind.isEmpty() || isLiteralKind(kind)) return std::nullopt;
    if (const auto type = startTypeOfKind(kind)) return BlockKey{*type, QString(), selector};
    return BlockKey{SongSectionType::custom, kind.toString(), selector};
}

// Start and end lines that the document cannot say in its own terms are kept verbatim around their section,
// so that the block is written back as it came: those of a custom block, and those with a selector.
bool isKeptStart(const Directive& directive, QStringView kind)
{
    return isCustomKind(kind) || (!directive.selector.isEmpty() && blockKey(kind, directive.selector));
}

bool isKeptEnd(const Directive& directive)
{
    const QStringView kind = endKind(directive.name);
    return isCustomKind(kind) || (!directive.selector.isEmpty() && blockKey(kind, directive.selector));
}

// A kept line's directive, when the line holds one.
std::optional<Directive> keptDirective(const QString& line)
{
    if (line.contains(u'\n') || line.startsWith(u'#')) return std::nullopt;
    return directiveParts(Text::trimmedHorizontalSpace(line));
}

// What a kept start line opens.
struct KeptStart {
    QString name;     // with its selector: «start_of_hook», «soc-guitar»
    QString endName;  // the end line's name: «end_of_hook», «end_of_chorus-guitar»
    BlockKey key;
    QString label;
};

std::optional<KeptStart> keptStart(const QString& line)
{
    const auto directive = keptDirective(line);
    if (!directive) return std::nullopt;
    const QStringView kind = startKind(directive->name);
    if (!isKeptStart(*directive, kind)) return std::nullopt;
    const BlockKey key = *blockKey(kind, directive->selector);
    const QString suffix = directive->selector.isEmpty() ? QString() : u'-' + directive->selector;
    return KeptStart{directive->name + suffix, endPrefix + kind.toString() + suffix, key,
                     startedLabel(*directive, key.type, kind)};
}

// The block a kept line ends, when it is a kept end line.
std::optional<BlockKey> keptEnd(const QString& line)
{
    const auto directive = keptDirective(line);
    if (!directive || !isKeptEnd(*directive)) return std::nullopt;
    return blockKey(endKind(directive->name), directive->selector);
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
// lines, or that a kept start line opens, is written without a start line of its own; a section that a
// continuation or its block's kept end line follows, without an end line; and no empty line separates the
// pieces of one block. A tab, a grid or another literal block kept inside a section is written outside it:
// the section's end line comes before it and its start line again after it. A kept start line whose section
// was renamed is written with the new label. A kept start line that no longer opens a section of its type
// (its section was given another type, or removed) is left out with its end line: the section it held is
// written under a start line of its own.
struct BlockJoins {
    std::vector<char> bareStart, bareEnd, joinedToNext, continuation, omitted, closesBefore, reopensAfter;
    std::vector<std::optional<QString>> rewritten;
    std::vector<qsizetype> keptStartOf;  // per section: the kept start line that opens its block, or -1
    std::vector<qsizetype> enclosing;    // per literal block written outside a section: that section, or -1
};

// Whether `block` is a literal block kept whole: its first line starts a literal kind and its last ends it.
bool isLiteralBlock(const SongBlock& block)
{
    const RawChordProBlock* raw = block.raw();
    if (!raw) return false;
    const qsizetype firstBreak = raw->content.indexOf(u'\n');
    if (firstBreak < 0) return false;
    const auto start = directiveParts(Text::trimmedHorizontalSpace(raw->content.left(firstBreak)));
    if (!start || !isLiteralKind(startKind(start->name))) return false;
    const auto end = directiveParts(
        Text::trimmedHorizontalSpace(raw->content.mid(raw->content.lastIndexOf(u'\n') + 1)));
    return end && endKind(end->name) == startKind(start->name);
}

// Per block key: whether the last kept start line of that block was left out.
using OmittedStarts = std::vector<std::pair<BlockKey, bool>>;

// Marks the kept start lines that open no section of their type, and the end line of each one's block.
void omitEmptiedKeptBlocks(const QList<SongBlock>& blocks, BlockJoins& joins)
{
    OmittedStarts open;
    const auto found = [&](const BlockKey& key) {
        return std::find_if(open.begin(), open.end(), [&](const auto& entry) { return entry.first == key; });
    };
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const RawChordProBlock* raw = blocks.at(i).raw();
        if (!raw) continue;
        if (const auto start = keptStart(raw->content)) {
            const SongSection* next = i + 1 < blocks.size() ? blocks.at(i + 1).section() : nullptr;
            const bool omitted = !next || next->sectionType != start->key.type;
            joins.omitted[std::size_t(i)] = omitted;
            if (const auto entry = found(start->key); entry != open.end()) {
                entry->second = omitted;
            } else {
                open.emplace_back(start->key, omitted);
            }
        } else if (const auto end = keptEnd(raw->content)) {
            if (const auto entry = found(*end); entry != open.end()) {
                joins.omitted[std::size_t(i)] = entry->second;
                open.erase(entry);
            }
        }
    }
}

BlockJoins blockJoins(const QList<SongBlock>& blocks)
{
    const std::size_t count = std::size_t(blocks.size());
    BlockJoins joins{std::vector<char>(count),          std::vector<char>(count),
                     std::vector<char>(count),          std::vector<char>(count),
                     std::vector<char>(count),          std::vector<char>(count),
                     std::vector<char>(count),          std::vector<std::optional<QString>>(count),
                     std::vector<qsizetype>(count, -1), std::vector<qsizetype>(count, -1)};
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
            const auto start = keptStart(blocks.at(i - 1).raw()->content);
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
        if (keptEnd(blocks.at(i + 1).raw()->content) == keptKey[at]) {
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
    // The start line that opens the section at `index` again after a literal block written outside it.
    const auto reopening = [&](qsizetype index) {
        const qsizetype kept = joins.keptStartOf[std::size_t(index)];
        if (kept >= 0) return joins.rewritten[std::size_t(kept)].value_or(document.blocks.at(kept).raw()->content);
        const SongSection& section = *document.blocks.at(index).section();
        return startLine(directiveName(section.sectionType), section.label);
    };
    // The end line of the section at `index`. A section under a kept start line whose block has no kept end
    // is closed by the end of the same kind and selector: other readers match an end to its start by name.
    const auto closing = [&](qsizetype index) {
        const qsizetype kept = joins.keptStartOf[std::size_t(index)];
        if (kept >= 0) return u'{' + keptStart(document.blocks.at(kept).raw()->content)->endName + u'}';
        const QString start = directiveName(document.blocks.at(index).section()->sectionType);
        return u'{' + endPrefix + start.mid(startPrefix.size()) + u'}';
    };
    for (qsizetype i = 0; i < document.blocks.size(); ++i) {
        const SongBlock& block = document.blocks.at(i);
        const std::size_t at = std::size_t(i);
        if (joins.omitted[at]) continue;
        if (const RawChordProBlock* raw = block.raw()) {
            if (joins.closesBefore[at]) line(closing(joins.enclosing[at]));
            line(joins.rewritten[at].value_or(raw->content));
            if (joins.reopensAfter[at]) line(reopening(joins.enclosing[at]));
        } else if (const SongSection* section = block.section()) {
            if (!joins.bareStart[at]) line(startLine(directiveName(section->sectionType), section->label));
            // A section of one empty line, as reading a start line with nothing sung after it makes, is
            // written as its start line alone, which reads back the same.
            if (joins.continuation[at] || !holdsOnlyAnEmptyLine(*section)) {
                for (const SongLine& songLine : section->lines) line(typedLine(songLine));
            }
            if (!joins.bareEnd[at]) line(closing(i));
        }
        if (!joins.joinedToNext[at]) endLine(true);
    }

    out.truncate(endOfLastText);
    if (out.isEmpty()) out = QStringLiteral("\n");
    return out;
}

}  // namespace ChordPro

}  // namespace zoduze

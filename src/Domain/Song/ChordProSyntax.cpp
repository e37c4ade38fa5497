#include "Domain/Song/internal/ChordProSyntax.h"

#include "Domain/Coding/Text.h"

#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace zoduze {

namespace ChordPro {

namespace Syntax {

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

SongLine placeholderLine()
{
    return SongLine{
        newIdentifier(), {SongSegment{newIdentifier(), std::nullopt, QString()}}, std::nullopt, std::nullopt};
}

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

qsizetype literalKindIndex(QStringView kind)
{
    const auto found = std::find(literalKinds.begin(), literalKinds.end(), kind);
    return found == literalKinds.end() ? -1 : qsizetype(found - literalKinds.begin());
}

bool isLiteralKind(QStringView kind)
{
    return literalKindIndex(kind) >= 0;
}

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

QStringView startKind(QStringView name)
{
    static constexpr ShortBlockNames shortStarts{
        {{u"sov", u"verse"}, {u"soc", u"chorus"}, {u"sob", u"bridge"}, {u"sot", tabKind}, {u"sog", gridKind}}};
    return blockKind(name, shortStarts, startPrefix);
}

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

namespace {

bool isEscapable(QChar c)
{
    return c == u'\\' || c == u'{' || c == u'}';
}

// The directive in `trimmed`, whose braces are known to stand alone and whose value holds no escape.
std::optional<Directive> unescapedDirectiveParts(QStringView trimmed)
{
    const Characters characters(trimmed);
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

}  // namespace

QString escaped(QStringView text)
{
    const qsizetype count = std::count_if(text.begin(), text.end(), isEscapable);
    if (count == 0) return text.toString();
    QString out;
    out.reserve(text.size() + count);
    for (QChar c : text) {
        if (isEscapable(c)) out += u'\\';
        out += c;
    }
    return out;
}

QString unescaped(QStringView text)
{
    if (!text.contains(u'\\')) return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size() && isEscapable(text[i + 1])) ++i;
        out += text[i];
    }
    return out;
}

bool hasBareMarkup(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\') {
            if (i + 1 == text.size() || !isEscapable(text[i + 1])) return true;
            ++i;
        } else if (c == u'{' || c == u'}') {
            return true;
        }
    }
    return false;
}

qsizetype directiveNameEnd(QStringView trimmed)
{
    const qsizetype end = trimmed.size() - 1;
    qsizetype nameEnd = 1;
    while (nameEnd < end && isDirectiveSpace(trimmed.at(nameEnd))) ++nameEnd;
    while (nameEnd < end && trimmed.at(nameEnd) != u':' && !isDirectiveSpace(trimmed.at(nameEnd))) ++nameEnd;
    return nameEnd;
}

QString withWrittenEscapes(const QString& line)
{
    if (line.startsWith(u'#') || line.contains(u'\n')) return line;
    qsizetype first = 0;
    qsizetype last = line.size() - 1;
    while (first <= last && Text::isHorizontalSpace(line.at(first).unicode())) ++first;
    while (last > first && Text::isHorizontalSpace(line.at(last).unicode())) --last;
    if (last <= first || line.at(first) != u'{' || line.at(last) != u'}') return line;
    const QStringView directive = QStringView(line).sliced(first, last - first + 1);
    const qsizetype nameEnd = directiveNameEnd(directive);
    const QStringView value = directive.sliced(nameEnd, directive.size() - 1 - nameEnd);
    if (!hasBareMarkup(value)) return line;
    return line.left(first + nameEnd) + escaped(unescaped(value)) + line.mid(last);
}

std::optional<Directive> directiveParts(QStringView trimmed)
{
    if (trimmed.size() < 2 || trimmed.front() != u'{' || trimmed.back() != u'}') return std::nullopt;
    const Characters characters(trimmed);
    if (!characters.isSingle(0) || !characters.isSingle(trimmed.size() - 1)) return std::nullopt;
    const qsizetype nameEnd = directiveNameEnd(trimmed);
    const QStringView value = trimmed.sliced(nameEnd, trimmed.size() - 1 - nameEnd);
    if (!value.contains(u'\\')) return unescapedDirectiveParts(trimmed);
    const QString plain = trimmed.left(nameEnd).toString() + unescaped(value) + u'}';
    return unescapedDirectiveParts(plain);
}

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

std::optional<long long> capoValue(const QString& value)
{
    const std::optional<long long> number = Text::strictInteger(value);
    if (!number || *number < 0 || *number > 24) return std::nullopt;
    return number;
}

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

QString startedLabel(const Directive& directive, SongSectionType type, QStringView kind)
{
    const QString label = labelOf(directive);
    if (!Text::isBlank(label)) return label;
    return isCustomKind(kind) ? customKindLabel(kind) : displayName(type);
}

std::optional<BlockKey> blockKey(QStringView kind, const QString& selector)
{
    if (kind.isEmpty() || isLiteralKind(kind)) return std::nullopt;
    if (const auto type = startTypeOfKind(kind)) return BlockKey{*type, QString(), selector};
    return BlockKey{SongSectionType::custom, kind.toString(), selector};
}

bool isKeptStart(const Directive& directive, QStringView kind)
{
    return isCustomKind(kind) || (!directive.selector.isEmpty() && blockKey(kind, directive.selector));
}

bool isKeptEnd(const Directive& directive)
{
    const QStringView kind = endKind(directive.name);
    return isCustomKind(kind) || (!directive.selector.isEmpty() && blockKey(kind, directive.selector));
}

bool closes(const std::optional<BlockKey>& end, const BlockKey& open)
{
    return end && end->type == open.type && end->customKind == open.customKind
        && (end->selector.isEmpty() || end->selector == open.selector);
}

// A kept line's directive, when the line holds one.
std::optional<Directive> keptDirective(const QString& line)
{
    if (line.contains(u'\n') || line.startsWith(u'#')) return std::nullopt;
    return directiveParts(Text::trimmedHorizontalSpace(line));
}

std::optional<KeptStart> keptStart(const QString& line)
{
    const auto directive = keptDirective(line);
    if (!directive) return std::nullopt;
    const QStringView kind = startKind(directive->name);
    if (!isKeptStart(*directive, kind)) return std::nullopt;
    const BlockKey key = *blockKey(kind, directive->selector);
    const QString suffix = directive->selector.isEmpty() ? QString() : u'-' + directive->selector;
    return KeptStart{directive->name + suffix, endPrefix + kind.toString(), key,
                     startedLabel(*directive, key.type, kind)};
}

std::optional<BlockKey> keptEnd(const QString& line)
{
    const auto directive = keptDirective(line);
    if (!directive || !isKeptEnd(*directive)) return std::nullopt;
    return blockKey(endKind(directive->name), directive->selector);
}

QUuid continuationIdentifier(const QUuid& id)
{
    return QUuid::createUuidV5(id, QByteArrayLiteral("continued"));
}

}  // namespace Syntax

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

}  // namespace ChordPro

}  // namespace zoduze

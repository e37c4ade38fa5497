#pragma once

#include "Domain/Coding/Text.h"
#include "Domain/Song/ChordPro.h"

#include <QChar>
#include <QHashFunctions>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <array>
#include <optional>
#include <vector>

namespace zoduze::ChordPro::Syntax {

// How ChordPro lines are told apart: the directives, the kinds of block they open and close, and the marks
// that keep a typed line from reading back as something else. The reader and the writer both speak it.

inline const QLatin1StringView startPrefix("start_of_");
inline const QLatin1StringView endPrefix("end_of_");
// Kinds of block whose lines are not song lines: they are kept whole, from their start to their end.
inline const std::array<QLatin1StringView, 6> literalKinds{QLatin1StringView("tab"), QLatin1StringView("grid"),
                                                           QLatin1StringView("abc"), QLatin1StringView("ly"),
                                                           QLatin1StringView("svg"), QLatin1StringView("textblock")};
inline constexpr QStringView tabKind = u"tab";
inline constexpr QStringView gridKind = u"grid";

// A typed line is guarded on the way out so that it reads back as typed: a line that would read as a
// comment or a directive starts with a zero-width space, and a "[" in a lyric carries a combining grapheme
// joiner, which makes it a character other than the chord bracket. Reading takes both away again.
inline const QChar lineGuard(0x200B);
inline const QChar bracketGuard(0x034F);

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
                Text::Graphemes characters(text);
                m_boundaries[0] = true;
                for (qsizetype position = characters.next(); position != -1; position = characters.next())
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

struct Directive {
    QString name;  // lower-cased, without its selector
    std::optional<QString> value;
    std::optional<QString> label;  // from a label="..." attribute, with its letter case and outer spaces as written
    QString selector;              // «guitar» of «{start_of_chorus-guitar}»; empty when there is none
};

struct Heading {
    SongSectionType type;
    QString label;
    bool known = false;  // the label names a section type («Chorus», «Verse 2»), not just any words
};

// Which block a start or end directive opens or closes, for matching an end to its start: the section type,
// a custom block's kind, and the selector.
struct BlockKey {
    SongSectionType type = SongSectionType::custom;
    QString customKind;  // empty but for a custom block
    QString selector;

    friend bool operator==(const BlockKey&, const BlockKey&) = default;
    friend size_t qHash(const BlockKey& key, size_t seed = 0)
    {
        return qHashMulti(seed, int(key.type), key.customKind, key.selector);
    }
};

// What a kept start line opens.
struct KeptStart {
    QString name;     // with its selector: «start_of_hook», «soc-guitar»
    QString endName;  // the plain end of its kind, which closes it: «end_of_hook», «end_of_chorus»
    BlockKey key;
    QString label;
};

// The lines reading has looked at on this thread so far: reading a text looks at each of its lines about once,
// however its blocks open and close, which tests check by this count.
qsizetype linesLookedAt();

// A random version-4 identifier. Reading a long file makes thousands of them, and drawing each one
// from the operating system's generator took a third of the reading time, so every thread draws from
// its own generator, seeded once from the operating system.
QUuid newIdentifier();

qsizetype indexOfCharacter(QStringView text, const Characters& characters, QChar c, qsizetype from);

bool startsWithCharacters(QStringView text, QLatin1StringView prefix);

bool isShortEndDirective(QStringView name);

QString directiveName(SongSectionType type);

// A new line with one empty segment without a chord.
SongLine placeholderLine();

// The label of an attribute list, or nothing when `text` is no attribute list or names no label. The label
// is taken as written, even when it reads as an attribute itself («label="label=x"» is the label «label=x»).
std::optional<QString> attributeLabel(QStringView text);

// The place of a literal kind in `literalKinds`, or -1.
qsizetype literalKindIndex(QStringView kind);

bool isLiteralKind(QStringView kind);

// The kind of block a start directive opens: «tab» for «sot» and «start_of_tab», «chorus» for «soc», X for
// «start_of_X»; empty for any other name. The kind is a part of `name` or a constant.
QStringView startKind(QStringView name);

// The kind of block an end directive closes, as `startKind` names it; empty for a name that ends nothing.
QStringView endKind(QStringView name);

std::optional<SongSectionType> startType(QStringView name);

// The label a custom kind gives its section when the directive names none: «hook» reads «Hook»,
// «guitar_solo» «Guitar solo».
QString customKindLabel(QStringView kind);

// A directive's value and attributes, and a lyric, carry "\\", "{" and "}" after a backslash, as other ChordPro
// readers take them: a brace in a title or a lyric would otherwise end or open a directive there, and a
// backslash before another letter is refused by some of them. Any other backslash stands for itself. A
// directive's name holds no escape: other readers take none there.
QString escaped(QStringView text);
QString unescaped(QStringView text);
// Whether `text`, a value or a lyric as written, holds a backslash that escapes nothing or a brace that is not
// escaped: what another reader refuses or reads otherwise.
bool hasBareMarkup(QStringView text);
// Where the name of the directive `trimmed` ends: at the first ":" or white space after its opening brace
// and the white space after that.
qsizetype directiveNameEnd(QStringView trimmed);
// `line`, a directive line kept as it came, with its value's escapes as the writer writes them: a backslash
// that escapes nothing doubled, a bare brace escaped. It reads the same here and reads alike elsewhere. Any
// other line comes back as it is.
QString withWrittenEscapes(const QString& line);

// `trimmed` is a line already trimmed of horizontal space. Attributes are read before the value, so that a
// label holding a colon («{start_of_tab label="Riff: A"}») keeps the directive's name whole. The value and the
// attributes are read with their escapes taken out.
std::optional<Directive> directiveParts(QStringView trimmed);

std::optional<Heading> parseSectionHeading(const QString& line);

// An optional sign and ASCII digits, within 0...24; an absurdly long number is refused like any other
// out-of-range one.
std::optional<long long> capoValue(const QString& value);

// The C library's strtod syntax in the C locale, the whole value consumed, within 1...400.
std::optional<double> tempoValue(const QString& value);

QString labelOf(const Directive& directive);

// The label a start directive gives the section of type `type` that it opens; `kind` is its kind of block.
QString startedLabel(const Directive& directive, SongSectionType type, QStringView kind);

// The block that a start or end of the kind `kind` opens or closes as a section; nothing for a literal kind,
// whose block is kept whole, or for no kind.
std::optional<BlockKey> blockKey(QStringView kind, const QString& selector);

// Start and end lines that the document cannot say in its own terms are kept verbatim around their section,
// so that the block is written back as it came: those of a custom block, and those with a selector.
bool isKeptStart(const Directive& directive, QStringView kind);

bool isKeptEnd(const Directive& directive);

// Whether an end of the block `end` closes the open block `open`: the same kind, and the same selector or
// none (a plain end closes a block of its kind for any selector).
bool closes(const std::optional<BlockKey>& end, const BlockKey& open);

std::optional<KeptStart> keptStart(const QString& line);

// The block a kept line ends, when it is a kept end line.
std::optional<BlockKey> keptEnd(const QString& line);

// The section that a comment, a directive or a kept block inside a section splits off keeps the place of
// those lines: it bears an identifier drawn from the one of the section it continues, so that writing can
// join the two again.
QUuid continuationIdentifier(const QUuid& id);

}  // namespace zoduze::ChordPro::Syntax

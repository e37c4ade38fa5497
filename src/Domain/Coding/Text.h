#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <optional>

// Text rules shared by the whole domain: grapheme-cluster lengths and cuts, canonical equivalence,
// the two white-space classes used for trimming, the strict UUID text form, and the strict readers of bytes
// and numbers that come from outside.
namespace zoduze::Text {

// Tab and every Unicode space separator (general category Zs).
bool isHorizontalSpace(char32_t c);
// Horizontal space plus U+000A..U+000D, U+0085, U+2028 and U+2029.
bool isWhiteSpace(char32_t c);
// A letter (general categories Lu, Ll, Lt, Lm, Lo) or a mark (Mn, Mc, Me).
bool isLetterOrMark(char32_t c);
// Whether a user-perceived character that begins with `c` shows something of its own: not a combining mark
// (a variation selector, an accent), which would attach to whatever stands before it, nor a filler letter
// that draws nothing. A name begins with such a character, or it looks empty or starts unseen.
bool beginsVisibly(char32_t c);

QString trimmedHorizontalSpace(const QString& text);
// The same on a view of a text, which it leaves uncopied.
QStringView horizontallyTrimmed(QStringView text);
QString trimmedWhiteSpace(const QString& text);
// Empty after trimming white space from both ends.
bool isBlank(QStringView text);

// The boundaries between the user-perceived characters (extended grapheme clusters) of a text, by Unicode's
// default rules. Qt's finder hands a run of Indic, Thai, Tibetan, Myanmar or Khmer text to a syllable breaker
// of its own, which cuts every other character of the run (a dash, a space, an emoji, a supplementary
// character) into single UTF-16 units, surrogate pairs and joined sequences included; so the finder is given
// the text with those scripts' characters stood in for, and a position inside a surrogate pair is never given.
// Every walk over the characters of a text goes through this. The text must outlive the walk.
class Graphemes {
public:
    explicit Graphemes(QStringView text);

    // The next boundary after the current position, which it becomes; -1 past the end.
    qsizetype next();
    void setPosition(qsizetype position);
    qsizetype position() const { return m_finder.position(); }
    bool isAtBoundary(qsizetype position);

private:
    bool insidePair(qsizetype position) const;

    QStringView m_text;
    QString m_standIn;  // the text the finder reads, when any character needed standing in for
    QTextBoundaryFinder m_finder;
};

// Number of extended grapheme clusters.
qsizetype graphemeCount(const QString& text);
// Whether the text has more than `limit` grapheme clusters; stops counting past the limit.
bool hasMoreGraphemesThan(QStringView text, qsizetype limit);
// The first `count` grapheme clusters (the whole text when it has fewer).
QString graphemePrefix(const QString& text, qsizetype count);
// UTF-16 offsets of each grapheme-cluster boundary, 0 and text.size() included.
QList<qsizetype> graphemeBoundaries(const QString& text);

// The longest prefix of whole grapheme clusters whose UTF-8 form fits `maxBytes`: file systems limit a
// name's bytes, and a cut inside a cluster would leave a broken character or a stray mark.
QString graphemePrefixWithinUtf8Bytes(const QString& text, qsizetype maxBytes);

// The most code points one user-perceived character keeps: a letter and 30 marks, where Unicode's stream-safe
// form sets its bound. A text may otherwise hold millions of marks on one letter, which no one can read and
// which ties up whatever lays the text out.
inline constexpr qsizetype maximumCharacterCodePoints = 31;

// `text` with every user-perceived character of more than `maximumCharacterCodePoints` code points cut to
// its first ones; a cut never leaves a character that joins the one after it. Every text that comes in (an
// imported file, a paste, a typed key) passes this one rule.
QString withBoundedCharacters(const QString& text);

// What of `inserted` may go between `before` and `after` under the same rule: `inserted` bounded on its own,
// and where a character of it joins one of `before` or `after` into one too long, cut from its own side.
QString boundedInsertion(QStringView before, const QString& inserted, QStringView after);

// Every unpaired surrogate replaced by U+FFFD, so UTF-16 offsets stay valid. The regular-expression
// engine finds nothing at all in text that is not well-formed.
QString wellFormed(const QString& text);

// The bytes as UTF-8, or nothing when any of them is not well-formed UTF-8 (overlong forms, encoded
// surrogates, a sequence cut short at the end): nothing is ever replaced by U+FFFD. A leading byte-order
// mark is dropped.
std::optional<QString> strictUtf8(QByteArrayView bytes);

// An optional "+" or "-" and then ASCII digits only, within the 64-bit range; no spaces, no other digits.
std::optional<long long> strictInteger(QStringView text);

// The C library's strtod syntax read in the C locale whatever the process locale ("1.5", "1e3", "0x1p4",
// "inf", "nan"; never a decimal comma), the whole text consumed. As with strtod, leading white space is
// skipped; anything left over refuses the text.
std::optional<double> cLocaleDouble(QStringView text);

// Unicode canonical equivalence: equal after canonical decomposition.
bool canonicallyEqual(const QString& a, const QString& b);

// 36 upper-case characters, 8-4-4-4-12.
QString uuidText(const QUuid& id);
// Only the 36-character 8-4-4-4-12 form, hexadecimal letters in either case; braces and other forms are refused.
std::optional<QUuid> parseUuid(QStringView text);
// A fresh random (version 4) identifier.
QUuid newUuid();

}  // namespace zoduze::Text

#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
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
QString trimmedWhiteSpace(const QString& text);
// Empty after trimming white space from both ends.
bool isBlank(const QString& text);

// Number of extended grapheme clusters.
qsizetype graphemeCount(const QString& text);
// Whether the text has more than `limit` grapheme clusters; stops counting past the limit.
bool hasMoreGraphemesThan(const QString& text, qsizetype limit);
// The first `count` grapheme clusters (the whole text when it has fewer).
QString graphemePrefix(const QString& text, qsizetype count);
// UTF-16 offsets of each grapheme-cluster boundary, 0 and text.size() included.
QList<qsizetype> graphemeBoundaries(const QString& text);

// The longest prefix of whole grapheme clusters whose UTF-8 form fits `maxBytes`: file systems limit a
// name's bytes, and a cut inside a cluster would leave a broken character or a stray mark.
QString graphemePrefixWithinUtf8Bytes(const QString& text, qsizetype maxBytes);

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

#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// Text rules shared by the whole domain: grapheme-cluster lengths and cuts, canonical equivalence,
// the two white-space classes used for trimming, and the strict UUID text form.
namespace zoduze::Text {

// Tab and every Unicode space separator (general category Zs).
bool isHorizontalSpace(char32_t c);
// Horizontal space plus U+000A..U+000D, U+0085, U+2028 and U+2029.
bool isWhiteSpace(char32_t c);
// A letter (general categories Lu, Ll, Lt, Lm, Lo) or a mark (Mn, Mc, Me).
bool isLetterOrMark(char32_t c);

QString trimmedHorizontalSpace(const QString& text);
QString trimmedWhiteSpace(const QString& text);
// Empty after trimming white space from both ends.
bool isBlank(const QString& text);

// Number of extended grapheme clusters.
qsizetype graphemeCount(const QString& text);
// The first `count` grapheme clusters (the whole text when it has fewer).
QString graphemePrefix(const QString& text, qsizetype count);
// UTF-16 offsets of each grapheme-cluster boundary, 0 and text.size() included.
QList<qsizetype> graphemeBoundaries(const QString& text);

// Every unpaired surrogate replaced by U+FFFD, so UTF-16 offsets stay valid. The regular-expression
// engine finds nothing at all in text that is not well-formed.
QString wellFormed(const QString& text);

// Unicode canonical equivalence: equal after canonical decomposition.
bool canonicallyEqual(const QString& a, const QString& b);

// 36 upper-case characters, 8-4-4-4-12.
QString uuidText(const QUuid& id);
// Only the 36-character 8-4-4-4-12 form, hexadecimal letters in either case; braces and other forms are refused.
std::optional<QUuid> parseUuid(QStringView text);
// A fresh random (version 4) identifier.
QUuid newUuid();

}  // namespace zoduze::Text

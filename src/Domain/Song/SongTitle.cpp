#include "Domain/Song/SongTitle.h"

#include "Domain/Coding/FileName.h"
#include "Domain/Coding/Text.h"

namespace zoduze::SongTitle {

namespace {

// Code points in text[from, to): a well-formed surrogate pair is one, an unpaired surrogate counts on its own
// as the replacement character it becomes in UTF-8.
qsizetype codePoints(const QString& text, qsizetype from, qsizetype to)
{
    qsizetype count = 0;
    for (qsizetype i = from; i < to; ++i, ++count) {
        if (text.at(i).isHighSurrogate() && i + 1 < to && text.at(i + 1).isLowSurrogate()) ++i;
    }
    return count;
}

}  // namespace

QString fitted(const QString& text)
{
    if (text.size() <= maximumLength) return text;  // never more code points than UTF-16 units
    Text::Graphemes characters(text);
    qsizetype end = 0;
    qsizetype points = 0;
    for (qsizetype clusters = 0; clusters < maximumLength; ++clusters) {
        const qsizetype next = characters.next();
        if (next < 0) break;
        points += codePoints(text, end, next);
        if (points > maximumLength) break;
        end = next;
    }
    return text.left(end);
}

QString orUntitled(const QString& title)
{
    return Text::isBlank(title) ? untitled : title;
}

namespace {

bool isLineBreakOrTab(char32_t c)
{
    return c == U'\t' || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isDirectionalFormatting(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The right-to-left and Arabic letter marks: invisible, yet read as right-to-left letters.
bool isRightToLeftMark(char32_t c)
{
    return c == 0x200F || c == 0x061C;
}

// Code points that are never characters, which no document format carries (XML refuses U+FFFE and U+FFFF).
bool isNoncharacter(char32_t c)
{
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// Whether the character draws something of its own: not white space, not an invisible format character,
// not a mark that needs a letter to stand on, not a filler.
bool isVisible(char32_t c)
{
    if (Text::isWhiteSpace(c) || !Text::beginsVisibly(c) || c == 0x2800) return false;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate: return false;
    default: return true;
    }
}

struct PlainTitle {
    QString text;
    bool visible = false;
    bool rightToLeft = false;
};

PlainTitle plainTitle(const QString& title)
{
    PlainTitle plain;
    plain.text.reserve(title.size());
    const QList<uint> points = Text::wellFormed(title).toUcs4();
    for (qsizetype i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        if (isLineBreakOrTab(c)) {
            // CR LF is one line break.
            if (!(c == U'\r' && i + 1 < points.size() && points[i + 1] == U'\n')) plain.text += u' ';
            continue;
        }
        if (isDirectionalFormatting(c) || isNoncharacter(c) || QChar::category(c) == QChar::Other_Control) continue;
        const QChar::Direction direction = QChar::direction(c);
        plain.rightToLeft = plain.rightToLeft
            || (!isRightToLeftMark(c) && (direction == QChar::DirR || direction == QChar::DirAL));
        plain.visible = plain.visible || isVisible(c);
        plain.text += QString::fromUcs4(&c, 1);
    }
    // Without right-to-left letters such a mark has nothing to set in place: all it can do is turn the
    // numbers and spaces after it round ("exe 2" showing as "exe2 ").
    if (!plain.rightToLeft) plain.text.removeIf([](QChar c) { return isRightToLeftMark(c.unicode()); });
    return plain;
}

}  // namespace

QString shown(const QString& title)
{
    const PlainTitle plain = plainTitle(title);
    if (!plain.visible) return untitled;
    if (!plain.rightToLeft) return plain.text;
    return u'\u2068' + plain.text + u'\u2069';
}

QString plain(const QString& title)
{
    PlainTitle plain = plainTitle(title);
    return plain.visible ? std::move(plain.text) : QString();
}

QString fileName(const QString& title, const QString& fallback)
{
    return FileName::safe(plain(title), fallback);
}

}  // namespace zoduze::SongTitle

#pragma once

#include <QString>

#include <optional>

namespace zoduze::LyricSheetText {

// XML 1.0 cannot carry C0 controls other than tab, line feed and carriage return, nor U+FFFE and U+FFFF.
// Such characters are dropped from the document text so a stray one cannot make the whole file unreadable.
inline bool isXmlCharacter(char16_t c)
{
    if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF;
}

// Text for element content or an attribute: "&" first, so nothing is escaped twice.
inline QString xmlEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        case u'\'': out += QStringLiteral("&apos;"); break;
        default:
            if (isXmlCharacter(c.unicode())) out += c;
        }
    }
    return out;
}

// A key or time signature of nothing but white space says nothing: the properties line leaves it out, so
// that no label stands empty and no separator is left beside an empty fact.
inline std::optional<QString> shownProperty(const std::optional<QString>& value)
{
    return value && !value->trimmed().isEmpty() ? value : std::nullopt;
}

enum class Direction { neutral, leftToRight, rightToLeft };

// The code point that starts at `index`, which moves past it. An unpaired surrogate reads as U+FFFD, as
// in QString::toUcs4, without making a copy of the whole text for a walk that mostly stops early.
inline char32_t nextCodePoint(QStringView text, qsizetype& index)
{
    const char16_t unit = text[index++].unicode();
    if (!QChar::isSurrogate(unit)) return unit;
    if (QChar::isHighSurrogate(unit) && index < text.size() && QChar::isLowSurrogate(text[index].unicode()))
        return QChar::surrogateToUcs4(unit, text[index++].unicode());
    return QChar::ReplacementCharacter;
}

// The direction of the text's first strong character, or neutral when it has none.
inline Direction firstStrongDirection(QStringView text)
{
    for (qsizetype index = 0; index < text.size();) {
        switch (QChar::direction(nextCodePoint(text, index))) {
        case QChar::DirL: return Direction::leftToRight;
        case QChar::DirR:
        case QChar::DirAL: return Direction::rightToLeft;
        default: break;
        }
    }
    return Direction::neutral;
}

}  // namespace zoduze::LyricSheetText

#include "Domain/Song/SongTitle.h"

#include "Domain/Coding/Text.h"

#include <QTextBoundaryFinder>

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
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    qsizetype points = 0;
    for (qsizetype clusters = 0; clusters < maximumLength; ++clusters) {
        const qsizetype next = finder.toNextBoundary();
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

QString isolated(const QString& title)
{
    QString shown;
    shown.reserve(title.size() + 2);
    bool rightToLeft = false;
    for (const char32_t c : Text::wellFormed(title).toUcs4()) {
        if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) continue;
        const QChar::Direction direction = QChar::direction(c);
        rightToLeft = rightToLeft || direction == QChar::DirR || direction == QChar::DirAL;
        shown += QString::fromUcs4(&c, 1);
    }
    if (!rightToLeft) return shown;
    return u'\u2068' + shown + u'\u2069';
}

}  // namespace zoduze::SongTitle

#include "Domain/Song/SongTitle.h"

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

}  // namespace zoduze::SongTitle

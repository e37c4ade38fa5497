/*
 * Edits inline chords such as "[Am]" in lyric text around a caret or selection. Both edits first
 * fit the selection to the text, then look for a chord token it touches: insertion overwrites that
 * token or adds a new one, and removal deletes it. Nothing is kept between calls, and positions
 * count UTF-16 code units, as QString does.
 */
#include "Domain/Song/LyricTextEditing.h"

#include "Domain/Coding/JsonCoding.h"
#include "Domain/Coding/Text.h"

#include <QRegularExpression>

#include <algorithm>

namespace zoduze {

bool operator==(const LyricChordTokenMatch& a, const LyricChordTokenMatch& b)
{
    return a.location == b.location && a.length == b.length && Same::value(a.symbol, b.symbol);
}

bool operator==(const LyricTextEdit& a, const LyricTextEdit& b)
{
    return Same::value(a.text, b.text) && a.selectionLocation == b.selectionLocation;
}

namespace LyricTextEditing {

namespace {

struct Selection {
    qsizetype location = 0;
    qsizetype length = 0;
};

// The location is fitted first, so the room left for the length is never negative: in a text of
// 10, location 8 with length 5 becomes 8 and 2.
Selection clamped(const QString& text, qsizetype location, qsizetype length)
{
    const qsizetype n = text.size();
    location = std::clamp<qsizetype>(location, 0, n);
    return {location, std::clamp<qsizetype>(length, 0, n - location)};
}

bool touches(const Selection& selection, qsizetype location, qsizetype length)
{
    // A bare caret touches a token from just before its "[" up to just before its "]". In "[Am]Hi"
    // positions 0 to 3 count, while 4 is already past it.
    if (selection.length == 0) return location <= selection.location && selection.location < location + length;
    return location < selection.location + selection.length && selection.location < location + length;
}

std::optional<LyricChordTokenMatch> tokenAt(const QString& text, const Selection& selection)
{
    if (text.isEmpty()) return std::nullopt;
    // "[]" is no token, and a token cannot span lines.
    static const QRegularExpression token(QStringLiteral("\\[([^\\]\\n]+)\\]"));
    std::optional<QList<qsizetype>> boundaries;  // only needed once a token qualifies
    // Matches found in the well-formed copy are applied to `text` itself, so both must have the
    // same positions.
    for (auto it = token.globalMatch(Text::wellFormed(text)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (!touches(selection, match.capturedStart(0), match.capturedLength(0))) continue;
        // A symbol that starts or ends inside a user-perceived character cannot be shown or edited
        // as a chord, so such a token is passed over.
        if (!boundaries) boundaries = Text::graphemeBoundaries(text);
        if (!std::binary_search(boundaries->cbegin(), boundaries->cend(), match.capturedStart(1))
            || !std::binary_search(boundaries->cbegin(), boundaries->cend(), match.capturedEnd(1)))
            continue;
        // The first qualifying token wins when a selection spans several.
        return LyricChordTokenMatch{match.capturedStart(0), match.capturedLength(0),
                                    text.mid(match.capturedStart(1), match.capturedLength(1))};
    }
    return std::nullopt;
}

}  // namespace

std::optional<LyricChordTokenMatch> chordToken(const QString& text, qsizetype selectionLocation,
                                               qsizetype selectionLength)
{
    return tokenAt(text, clamped(text, selectionLocation, selectionLength));
}

LyricTextEdit insertingOrReplacingChord(const QString& chord, const QString& text, qsizetype selectionLocation,
                                        qsizetype selectionLength)
{
    const Selection selection = clamped(text, selectionLocation, selectionLength);
    qsizetype location = selection.location;
    // Without a token the length stays 0, so selected lyrics are kept: "[Am]" put into "Hello"
    // with "el" selected gives "H[Am]ello", caret at 5.
    qsizetype length = 0;
    if (auto existing = tokenAt(text, selection)) {
        location = existing->location;
        length = existing->length;
    }
    const QString newToken = u'[' + chord + u']';
    QString result = text;
    result.replace(location, length, newToken);
    return {result, location + newToken.size()};
}

std::optional<LyricTextEdit> removingChord(const QString& text, qsizetype selectionLocation, qsizetype selectionLength)
{
    auto existing = chordToken(text, selectionLocation, selectionLength);
    // No token gives no edit, rather than an unchanged text.
    if (!existing) return std::nullopt;
    QString result = text;
    result.remove(existing->location, existing->length);
    return LyricTextEdit{result, existing->location};
}

}  // namespace LyricTextEditing

}  // namespace zoduze

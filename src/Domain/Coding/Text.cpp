#include "Domain/Coding/Text.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <string>

namespace zoduze::Text {

bool isHorizontalSpace(char32_t c)
{
    return c == U'\t' || QChar::category(c) == QChar::Separator_Space;
}

bool isWhiteSpace(char32_t c)
{
    return isHorizontalSpace(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isLetterOrMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return false;
    }
}

namespace {

// The bounds of `text` without the characters `isSpace` takes at either end.
template <typename Predicate>
std::pair<qsizetype, qsizetype> trimmedBounds(QStringView text, Predicate isSpace)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end) {
        char32_t c = text.at(begin).unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && begin + 1 < end && text.at(begin + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(begin), text.at(begin + 1));
            width = 2;
        }
        if (!isSpace(c)) break;
        begin += width;
    }
    while (end > begin) {
        char32_t c = text.at(end - 1).unicode();
        qsizetype width = 1;
        if (QChar::isLowSurrogate(c) && end - 2 >= begin && text.at(end - 2).isHighSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(end - 2), text.at(end - 1));
            width = 2;
        }
        if (!isSpace(c)) break;
        end -= width;
    }
    return {begin, end};
}

template <typename Predicate>
QString trimmedBy(const QString& text, Predicate isSpace)
{
    const auto [begin, end] = trimmedBounds(QStringView(text), isSpace);
    if (begin == 0 && end == text.size()) return text;
    return text.mid(begin, end - begin);
}

}  // namespace

bool beginsVisibly(char32_t c)
{
    if (QChar::isMark(c)) return false;
    // Hangul fillers are letters to Unicode but draw nothing.
    return c != 0x115F && c != 0x1160 && c != 0x3164 && c != 0xFFA0;
}

QString trimmedHorizontalSpace(const QString& text)
{
    return trimmedBy(text, isHorizontalSpace);
}

QStringView horizontallyTrimmed(QStringView text)
{
    const auto [begin, end] = trimmedBounds(text, isHorizontalSpace);
    return text.sliced(begin, end - begin);
}

QString trimmedWhiteSpace(const QString& text)
{
    return trimmedBy(text, isWhiteSpace);
}

bool isBlank(QStringView text)
{
    // White space is all in the Basic Multilingual Plane: any surrogate ends the question.
    for (QChar c : text) {
        if (c.isSurrogate() || !isWhiteSpace(c.unicode())) return false;
    }
    return true;
}

namespace {

// The scripts whose runs Qt's finder breaks by syllables of its own instead of the default rules.
bool hasTailoredBoundaries(QChar::Script script)
{
    switch (script) {
    case QChar::Script_Devanagari:
    case QChar::Script_Bengali:
    case QChar::Script_Gurmukhi:
    case QChar::Script_Gujarati:
    case QChar::Script_Oriya:
    case QChar::Script_Tamil:
    case QChar::Script_Telugu:
    case QChar::Script_Kannada:
    case QChar::Script_Malayalam:
    case QChar::Script_Sinhala:
    case QChar::Script_Thai:
    case QChar::Script_Tibetan:
    case QChar::Script_Myanmar:
    case QChar::Script_Khmer: return true;
    default: return false;
    }
}

// `text` with each character of those scripts stood in for by one of the same length and the same part in a
// user-perceived character: a mark by a combining grave, anything else by a letter (followed by a combining
// grave for a surrogate pair, so that it stays one character). Null when the text holds none of them: every
// such script lies at U+0900 or above.
QString standInForTailoredScripts(QStringView text)
{
    QString standIn;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() < 0x900) continue;
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        if (hasTailoredBoundaries(QChar::script(c))) {
            if (standIn.isNull()) standIn = text.toString();
            const bool mark = QChar::isMark(c);
            standIn[i] = mark ? QChar(0x0300) : QChar(u'x');
            if (pair) standIn[i + 1] = QChar(0x0300);
        }
        if (pair) ++i;
    }
    return standIn;
}

}  // namespace

Graphemes::Graphemes(QStringView text)
    : m_text(text)
    , m_standIn(standInForTailoredScripts(text))
    , m_finder(QTextBoundaryFinder::Grapheme, m_standIn.isNull() ? text.data() : m_standIn.constData(), text.size())
{
}

bool Graphemes::insidePair(qsizetype position) const
{
    return position > 0 && position < m_text.size() && m_text[position - 1].isHighSurrogate()
        && m_text[position].isLowSurrogate();
}

qsizetype Graphemes::next()
{
    qsizetype position = m_finder.toNextBoundary();
    while (insidePair(position)) position = m_finder.toNextBoundary();
    return position;
}

void Graphemes::setPosition(qsizetype position)
{
    m_finder.setPosition(position);
}

bool Graphemes::isAtBoundary(qsizetype position)
{
    if (insidePair(position)) return false;
    m_finder.setPosition(position);
    return m_finder.isAtBoundary();
}

QList<qsizetype> graphemeBoundaries(const QString& text)
{
    QList<qsizetype> boundaries{0};
    if (text.isEmpty()) return boundaries;
    Graphemes characters(text);
    for (qsizetype position = characters.next(); position != -1; position = characters.next())
        boundaries.append(position);
    return boundaries;
}

bool hasMoreGraphemesThan(QStringView text, qsizetype limit)
{
    // A text has no more clusters than UTF-16 units, so short texts skip the boundary walk.
    if (text.size() <= limit) return false;
    // The finder reads all of its text before giving the first boundary, so a text of millions of units is
    // looked at through a growing window: a boundary inside the window is one of the whole text as well, since
    // no boundary depends on what follows the character after it.
    for (qsizetype window = std::min(text.size(), 2 * limit + 2);; window = std::min(text.size(), 4 * window)) {
        const bool whole = window == text.size();
        // The window never ends inside a surrogate pair, whose first half alone would read as another character.
        const qsizetype end = !whole && text.at(window - 1).isHighSurrogate() ? window - 1 : window;
        Graphemes characters(text.left(end));
        qsizetype count = 0;
        for (qsizetype position = characters.next(); position != -1 && (whole || position < end);
             position = characters.next()) {
            if (++count > limit) return true;
        }
        if (whole) return false;
    }
}

qsizetype graphemeCount(const QString& text)
{
    bool ascii = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80 || c == u'\r') {
            ascii = false;
            break;
        }
    }
    if (ascii) return text.size();
    return graphemeBoundaries(text).size() - 1;
}

QString graphemePrefix(const QString& text, qsizetype count)
{
    if (count <= 0) return {};
    if (count >= text.size()) return text;
    Graphemes characters(text);
    qsizetype position = 0;
    for (qsizetype seen = 0; seen < count; ++seen) {
        position = characters.next();
        if (position == -1) return text;
    }
    return text.left(position);
}

namespace {

// Whether a UTF-16 unit may stand in a user-perceived character after its first code point: marks, joiners,
// prepended and Hangul letters, regional indicators and pictographs all lie at U+0300 or above, but for the
// pictographs © and ®, which joiners chain.
bool mayJoin(char16_t unit)
{
    return unit >= 0x300 || unit == 0xA9 || unit == 0xAE;
}

// Whether a character of the text may hold more than the most code points. All of a character but one code
// point (its base, when prepended marks stand before it) are units that may join, so such a character holds
// a run of them of at least half its length. Latin text has none and is never walked.
bool mayHoldLongCharacter(QStringView text)
{
    if (text.size() <= maximumCharacterCodePoints) return false;
    qsizetype run = 0;
    for (QChar c : text) {
        run = mayJoin(c.unicode()) ? run + 1 : 0;
        if (run >= maximumCharacterCodePoints / 2) return true;
    }
    return false;
}

qsizetype codePointsIn(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++count) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    }
    return count;
}

// The UTF-16 length of the first `count` code points of `text`.
qsizetype unitsOfCodePoints(QStringView text, qsizetype count)
{
    qsizetype at = 0;
    for (qsizetype seen = 0; seen < count && at < text.size(); ++seen) {
        at += text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate() ? 2 : 1;
    }
    return at;
}

// The UTF-16 offset of the code point before `at`.
qsizetype codePointBefore(QStringView text, qsizetype at)
{
    return at >= 2 && text[at - 1].isLowSurrogate() && text[at - 2].isHighSurrogate() ? at - 2 : at - 1;
}

// How much of the character `character` (followed by `following` in its text) is kept: all of it when it
// holds no more than the most code points, else its first ones, fewer where the last kept one would join
// the character after the cut (a joiner before a pictograph, a prepended mark before anything).
qsizetype keptLength(QStringView character, QStringView following)
{
    if (character.size() <= maximumCharacterCodePoints || codePointsIn(character) <= maximumCharacterCodePoints)
        return character.size();
    qsizetype cut = unitsOfCodePoints(character, maximumCharacterCodePoints);
    const qsizetype first = unitsOfCodePoints(character, 1);
    const QStringView next = following.left(2 * maximumCharacterCodePoints);
    while (cut > first) {
        QString joined = character.left(cut).toString();
        joined += next;
        if (Graphemes(joined).isAtBoundary(cut)) break;
        cut = codePointBefore(character, cut);
    }
    return cut;
}

}  // namespace

QString withBoundedCharacters(const QString& text)
{
    if (!mayHoldLongCharacter(text)) return text;
    const QStringView whole(text);
    QString bounded;  // stays null until the first cut
    Graphemes characters(text);
    qsizetype start = 0;
    for (qsizetype end = characters.next(); end != -1; start = end, end = characters.next()) {
        const qsizetype kept = keptLength(whole.sliced(start, end - start), whole.sliced(end));
        if (kept == end - start) {
            if (!bounded.isNull()) bounded += whole.sliced(start, end - start);
            continue;
        }
        if (bounded.isNull()) {
            bounded = text.left(start);
            bounded.reserve(text.size());
        }
        bounded += whole.sliced(start, kept);
    }
    return bounded.isNull() ? text : bounded;
}

QString boundedInsertion(QStringView before, const QString& inserted, QStringView after)
{
    QString kept = withBoundedCharacters(inserted);
    if (kept.isEmpty()) return kept;
    // Only a character across one of the two seams can grow past the bound, and the characters on either side
    // hold no more than the most code points each: a few of them around the insertion are enough to look at.
    const QStringView head = before.right(4 * maximumCharacterCodePoints);
    const QStringView tail = after.left(4 * maximumCharacterCodePoints);
    // Each turn takes code points of `kept` out of one character too long and stops once none is.
    for (bool cut = true; cut && !kept.isEmpty();) {
        cut = false;
        QString joined = head.toString();
        joined += kept;
        joined += tail;
        const qsizetype from = head.size();
        const qsizetype to = from + kept.size();
        Graphemes characters(joined);
        qsizetype start = 0;
        for (qsizetype end = characters.next(); end != -1 && start < to; start = end, end = characters.next()) {
            if (end <= from) continue;
            const qsizetype excess = codePointsIn(QStringView(joined).sliced(start, end - start))
                - maximumCharacterCodePoints;
            if (excess <= 0) continue;
            // The code points of `kept` in this character go first, from its end.
            const qsizetype ownStart = std::max(start, from) - from;
            const qsizetype ownEnd = std::min(end, to) - from;
            qsizetype keptEnd = ownEnd;
            for (qsizetype removed = 0; removed < excess && keptEnd > ownStart; ++removed)
                keptEnd = codePointBefore(kept, keptEnd);
            if (keptEnd == ownEnd) continue;
            kept.remove(keptEnd, ownEnd - keptEnd);
            cut = true;
            break;
        }
    }
    return kept;
}

QString graphemePrefixWithinUtf8Bytes(const QString& text, qsizetype maxBytes)
{
    if (text.toUtf8().size() <= maxBytes) return text;
    // Clusters never split a surrogate pair, so the bytes of the prefix are the sum of its clusters' bytes.
    qsizetype fitting = 0;
    qsizetype bytes = 0;
    const QList<qsizetype> boundaries = graphemeBoundaries(text);
    for (qsizetype i = 1; i < boundaries.size(); ++i) {
        bytes += QStringView(text).mid(fitting, boundaries[i] - fitting).toUtf8().size();
        if (bytes > maxBytes) break;
        fitting = boundaries[i];
    }
    return text.left(fitting);
}

QString wellFormed(const QString& text)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate()) continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (result.isNull()) result = text;
        result[i] = QChar::ReplacementCharacter;
    }
    return result.isNull() ? text : result;
}

std::optional<QString> strictUtf8(QByteArrayView bytes)
{
    // Stateless: a stateful decoder would keep a sequence cut short at the end for a next call that never
    // comes, and report no error.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

std::optional<long long> strictInteger(QStringView text)
{
    std::string ascii;
    ascii.reserve(size_t(text.size()));
    for (QChar c : text) {
        if (c.unicode() > 0x7F) return std::nullopt;
        ascii += char(c.unicode());
    }
    // from_chars takes a leading minus but not a plus, and would take a minus after a plus.
    const size_t digits = !ascii.empty() && (ascii.front() == '+' || ascii.front() == '-') ? 1 : 0;
    if (digits == ascii.size()) return std::nullopt;
    if (!std::all_of(ascii.begin() + qsizetype(digits), ascii.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const char* first = ascii.data() + (ascii.front() == '+' ? 1 : 0);
    const char* last = ascii.data() + ascii.size();
    long long number = 0;
    // A value beyond 64 bits is reported as out of range, never wrapped.
    const auto result = std::from_chars(first, last, number);
    if (result.ec != std::errc() || result.ptr != last) return std::nullopt;
    return number;
}

std::optional<double> cLocaleDouble(QStringView text)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty() || !cLocale) return std::nullopt;
    char* end = nullptr;
    const double number = strtod_l(bytes.constData(), &end, cLocale);
    if (end != bytes.constData() + bytes.size()) return std::nullopt;  // leftovers, or an embedded NUL
    return number;
}

bool canonicallyEqual(const QString& a, const QString& b)
{
    if (a == b) return true;
    return a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

QString uuidText(const QUuid& id)
{
    // Every save codes each identifier of its records, and the lineage of its package, this way: written straight
    // into one string, with no lower-case text made first and mapped to upper case after.
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    QString text(36, Qt::Uninitialized);
    char16_t* at = reinterpret_cast<char16_t*>(text.data());
    const auto put = [&](quint64 value, int hexDigits) {
        for (int shift = (hexDigits - 1) * 4; shift >= 0; shift -= 4) *at++ = digits[(value >> shift) & 0x0F];
    };
    put(id.data1, 8);
    *at++ = u'-';
    put(id.data2, 4);
    *at++ = u'-';
    put(id.data3, 4);
    *at++ = u'-';
    put((quint64(id.data4[0]) << 8) | id.data4[1], 4);
    *at++ = u'-';
    for (int i = 2; i < 8; ++i) put(id.data4[i], 2);
    return text;
}

std::optional<QUuid> parseUuid(QStringView text)
{
    if (text.size() != 36) return std::nullopt;
    for (qsizetype i = 0; i < 36; ++i) {
        const char16_t c = text[i].unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-') return std::nullopt;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return std::nullopt;
        }
    }
    return QUuid::fromString(text);
}

QUuid newUuid()
{
    return QUuid::createUuid();
}

}  // namespace zoduze::Text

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

template <typename Predicate>
QString trimmedBy(const QString& text, Predicate isSpace)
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

QString trimmedWhiteSpace(const QString& text)
{
    return trimmedBy(text, isWhiteSpace);
}

bool isBlank(const QString& text)
{
    // White space is all in the Basic Multilingual Plane: any surrogate ends the question.
    for (QChar c : text) {
        if (c.isSurrogate() || !isWhiteSpace(c.unicode())) return false;
    }
    return true;
}

QList<qsizetype> graphemeBoundaries(const QString& text)
{
    QList<qsizetype> boundaries{0};
    if (text.isEmpty()) return boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1) boundaries.append(finder.position());
    return boundaries;
}

bool hasMoreGraphemesThan(const QString& text, qsizetype limit)
{
    // A text has no more clusters than UTF-16 units, so short texts skip the boundary walk.
    if (text.size() <= limit) return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype count = 0; count < limit; ++count) {
        if (finder.toNextBoundary() < 0) return false;
    }
    return finder.position() < text.size();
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
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    qsizetype position = 0;
    while (seen < count) {
        position = finder.toNextBoundary();
        if (position == -1) return text;
        ++seen;
    }
    return text.left(position);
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
    return id.toString(QUuid::WithoutBraces).toUpper();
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

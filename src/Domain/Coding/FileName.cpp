#include "Domain/Coding/FileName.h"

#include "Domain/Coding/Text.h"

#include <QRegularExpression>

#include <algorithm>

namespace zoduze::FileName {

bool isPortable(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
    if (c < 0x80 && QStringView(u"/\\:*?\"<>|").contains(QChar(char16_t(c)))) return false;
    switch (QChar::category(c)) {
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Other_PrivateUse:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return false;
    default: return true;
    }
}

QString replacingCharacters(const QString& text, const std::function<bool(QStringView character)>& keeps)
{
    const QString whole = Text::wellFormed(text);
    const QList<qsizetype> boundaries = Text::graphemeBoundaries(whole);
    QString out;
    out.reserve(whole.size());
    bool replacing = false;
    for (qsizetype i = 1; i < boundaries.size(); ++i) {
        QStringView character = QStringView(whole).mid(boundaries[i - 1], boundaries[i] - boundaries[i - 1]);
        const char32_t first = character.toUcs4().constFirst();
        if (Text::isWhiteSpace(first)) character = character.first(QChar::requiresSurrogates(first) ? 2 : 1);
        if (!keeps(character)) {
            if (!replacing) out += u'-';
            replacing = true;
            continue;
        }
        replacing = false;
        out += character;
    }
    return out;
}

namespace {

// Invisible characters that belong to the character before them: the joiners of an emoji sequence or of a
// word in a script that needs them, and the tag letters of a regional flag.
bool joinsCharacter(char32_t c)
{
    return c == 0x200C || c == 0x200D || (c >= 0xE0020 && c <= 0xE007F);
}

bool isPortableCharacter(QStringView character)
{
    const QList<uint> points = character.toUcs4();
    if (!isPortable(points.constFirst()) || !Text::beginsVisibly(points.constFirst())) return false;
    return std::all_of(points.begin() + 1, points.end(), [](char32_t c) { return isPortable(c) || joinsCharacter(c); });
}

// Windows keeps these names for devices whatever follows them after a dot: "con.live.wav" opens the console.
bool isReservedDeviceName(QStringView piece)
{
    static const QRegularExpression reserved(QStringLiteral("^(con|prn|aux|nul|com[0-9]|lpt[0-9])$"),
                                             QRegularExpression::CaseInsensitiveOption);
    return reserved.match(piece).hasMatch();
}

bool isEdge(QStringView character)
{
    const QChar first = character.front();
    return first == u'-' || first == u'.' || Text::isWhiteSpace(first.unicode());
}

// `text` without "-", dots and white space at either end, taken away a whole user-perceived character at a
// time: a leading dot would hide the file, a trailing one is dropped by some systems, and a mark on a dot
// taken away must not be left standing alone in front of the name.
enum class Ends { both, last };

QString trimmedEnds(const QString& text, Ends ends = Ends::both)
{
    const QList<qsizetype> boundaries = Text::graphemeBoundaries(text);
    const QStringView whole(text);
    qsizetype first = 0;
    qsizetype last = boundaries.size() - 1;
    const auto character = [&](qsizetype i) { return whole.sliced(boundaries[i], boundaries[i + 1] - boundaries[i]); };
    while (ends == Ends::both && first < last && isEdge(character(first))) ++first;
    while (last > first && isEdge(character(last - 1))) --last;
    return text.mid(boundaries[first], boundaries[last] - boundaries[first]);
}

// The stem set apart from a device name: "con" becomes "con_", "con.live" "con_.live".
QString withoutDeviceName(QString stem)
{
    const qsizetype dot = stem.indexOf(u'.');
    const qsizetype end = dot < 0 ? stem.size() : dot;
    if (isReservedDeviceName(QStringView(stem).left(end))) stem.insert(end, u'_');
    return stem;
}

// One pass of the rule.
QString named(const QString& text, const QString& fallback)
{
    QString out = replacingCharacters(text, isPortableCharacter);
    static const QRegularExpression dashes(QStringLiteral("-(?:\\s*-)+"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    out.replace(dashes, QStringLiteral("-"));
    out.replace(spaces, QStringLiteral(" "));
    // Nothing that trimming takes away may stand after an extension and hide it.
    out = trimmedEnds(out, Ends::last);
    // A file's extension of a few letters (".m4a") stays whole: what the file is read as depends on it. The
    // name before it is trimmed and cut instead, and is the fallback when nothing of it is left.
    static const QRegularExpression extensionPattern(QStringLiteral("\\.[A-Za-z0-9]{1,8}$"));
    const QRegularExpressionMatch found = extensionPattern.match(out);
    const QString extension = found.hasMatch() ? found.captured() : QString();
    const qsizetype room = maximumBytes - extension.size();
    QString stem = trimmedEnds(out.left(out.size() - extension.size()));
    stem = trimmedEnds(Text::graphemePrefixWithinUtf8Bytes(stem, room));
    if (stem.isEmpty()) return fallback.isEmpty() ? fallback : fallback + extension;
    // Checked on the stem as it is finally named, after every cut; the mark it may add is one more byte.
    stem = withoutDeviceName(stem);
    if (stem.toUtf8().size() > room) stem = trimmedEnds(Text::graphemePrefixWithinUtf8Bytes(stem, room));
    return stem + extension;
}

}  // namespace

QString safe(const QString& text, const QString& fallback)
{
    // A cut can leave a name that the rule reads otherwise: its end may now look like an extension with a space
    // before it. A name given is its own name, so that a store finds the files it named before: the rule goes
    // over its own name again until nothing changes. Each pass only takes away (but for the mark after a
    // device name, which the next pass keeps), so this ends after a pass or two.
    QString name = named(text, fallback);
    for (int pass = 0; pass < 8; ++pass) {
        QString again = named(name, fallback);
        if (again == name) break;
        name = std::move(again);
    }
    return name;
}

}  // namespace zoduze::FileName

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

bool isReservedDeviceName(const QString& stem)
{
    static const QRegularExpression reserved(QStringLiteral("^(con|prn|aux|nul|com[0-9]|lpt[0-9])$"),
                                             QRegularExpression::CaseInsensitiveOption);
    return reserved.match(stem).hasMatch();
}

QString trimmedEnds(const QString& text)
{
    // A leading dot would hide the file; a trailing one is dropped by some systems.
    const auto isEdge = [](QChar c) { return c == u'-' || c == u'.' || c.isSpace(); };
    qsizetype start = 0;
    while (start < text.size() && isEdge(text.at(start))) ++start;
    qsizetype end = text.size();
    while (end > start && isEdge(text.at(end - 1))) --end;
    return text.mid(start, end - start);
}

}  // namespace

QString safe(const QString& text, const QString& fallback)
{
    QString out = replacingCharacters(text, isPortableCharacter);
    static const QRegularExpression dashes(QStringLiteral("-(?:\\s*-)+"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    out.replace(dashes, QStringLiteral("-"));
    out.replace(spaces, QStringLiteral(" "));
    // A file's extension of a few letters (".m4a") stays whole: what the file is read as depends on it. The
    // name before it is trimmed and cut instead, and is the fallback when nothing of it is left.
    static const QRegularExpression extensionPattern(QStringLiteral("\\.[A-Za-z0-9]{1,8}$"));
    const QRegularExpressionMatch found = extensionPattern.match(out);
    const QString extension = found.hasMatch() ? found.captured() : QString();
    QString stem = trimmedEnds(out.left(out.size() - extension.size()));
    if (stem.isEmpty()) return fallback.isEmpty() ? fallback : fallback + extension;
    const qsizetype dot = stem.indexOf(u'.');
    if (isReservedDeviceName(dot < 0 ? stem : stem.left(dot))) stem.insert(dot < 0 ? stem.size() : dot, u'_');
    stem = trimmedEnds(Text::graphemePrefixWithinUtf8Bytes(stem, maximumBytes - extension.size()));
    if (stem.isEmpty()) return fallback.isEmpty() ? fallback : fallback + extension;
    return stem + extension;
}

}  // namespace zoduze::FileName

#include "Exports/ExportNames.h"

#include "Domain/Coding/Text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace zoduze::ExportNames {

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

QString withoutLatinAccents(const QString& text)
{
    QString folded;
    char32_t base = 0;
    for (const char32_t c : text.normalized(QString::NormalizationForm_D).toUcs4()) {
        if (QChar::category(c) == QChar::Mark_NonSpacing) {
            if (base < 0x80) continue;
        } else {
            base = c;
        }
        folded += QString::fromUcs4(&c, 1);
    }
    return folded.normalized(QString::NormalizationForm_C);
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

QString trimmedEnds(QString text)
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

QString portable(const QString& name, const QString& fallback, qsizetype maxBytes)
{
    QString out = replacingCharacters(name, isPortableCharacter);
    static const QRegularExpression dashes(QStringLiteral("-(?:\\s*-)+"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    out.replace(dashes, QStringLiteral("-"));
    out.replace(spaces, QStringLiteral(" "));
    out = trimmedEnds(Text::graphemePrefixWithinUtf8Bytes(trimmedEnds(out), maxBytes));
    if (out.isEmpty()) return fallback;
    const qsizetype dot = out.indexOf(u'.');
    if (isReservedDeviceName(dot < 0 ? out : out.left(dot))) out.insert(dot < 0 ? out.size() : dot, u'_');
    return out;
}

QString withinBytes(const QString& name, qsizetype maxBytes)
{
    if (name.toUtf8().size() <= maxBytes) return name;
    static const QRegularExpression extension(QStringLiteral("\\.[A-Za-z0-9]{1,8}$"));
    const QRegularExpressionMatch found = extension.match(name);
    const QString kept = found.hasMatch() && found.capturedStart() > 0 ? found.captured() : QString();
    return Text::graphemePrefixWithinUtf8Bytes(name.left(name.size() - kept.size()), maxBytes - kept.size()) + kept;
}

QString distinguishingFallback(const QString& base, const QString& text)
{
    if (Text::isBlank(text)) return base;
    const QByteArray digest = QCryptographicHash::hash(text.normalized(QString::NormalizationForm_C).toUtf8(),
                                                       QCryptographicHash::Sha256);
    return base + u'-' + QString::fromLatin1(digest.toHex().left(8));
}

QString unusedPath(const QString& folderPath, const QString& fileName)
{
    const QDir folder(folderPath);
    QString path = folder.filePath(fileName);
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return path;
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    for (int number = 2;; ++number) {
        path = folder.filePath(stem + u'-' + QString::number(number) + extension);
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return path;
    }
}

}  // namespace zoduze::ExportNames

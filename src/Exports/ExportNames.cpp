/*
 * Shapes the names exports are given and finds paths that are still free. The functions share no
 * state, and only the path search looks at the disk.
 */
#include "Exports/ExportNames.h"

#include "Domain/Coding/Text.h"
#include "Foundation/Sha256.h"

#include <QDir>
#include <QFileInfo>

namespace zoduze::ExportNames {

QString withoutLatinAccents(const QString& text)
{
    QString folded;
    char32_t base = 0;
    for (const char32_t c : text.normalized(QString::NormalizationForm_D).toUcs4()) {
        if (QChar::category(c) == QChar::Mark_NonSpacing) {
            // Decomposed, “é” is “e” followed by its mark, which is dropped because the base is
            // ASCII. The mark of “й” follows a Cyrillic base, so it stays and the closing
            // composition joins it again.
            if (base < 0x80) continue;
        } else {
            base = c;
        }
        folded += QString::fromUcs4(&c, 1);
    }
    return folded.normalized(QString::NormalizationForm_C);
}

QString distinguishingFallback(const QString& base, const QString& text)
{
    if (Text::isBlank(text)) return base;
    // Composing first gives both Unicode spellings of “é” the same digest.
    return base + u'-' + sha256Hex(text.normalized(QString::NormalizationForm_C).toUtf8()).left(8);
}

QString unusedPath(const QString& folderPath, const QString& fileName)
{
    const QDir folder(folderPath);
    QString path = folder.filePath(fileName);
    // exists() follows links and is false for a dangling one, so isSymLink() is needed to count
    // that name as taken.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return path;
    // “Song.tar.gz” becomes “Song.tar-2.gz”, while “.notes”, whose only dot comes first, counts as
    // all stem and becomes “.notes-2”.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    for (int number = 2;; ++number) {
        path = folder.filePath(stem + u'-' + QString::number(number) + extension);
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return path;
    }
}

}  // namespace zoduze::ExportNames

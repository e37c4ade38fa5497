#include "Domain/Song/SongDocumentLogic.h"

#include <cmath>

namespace zoduze::SongDocumentLogic {

std::optional<QString> roundedTempo(double tempo)
{
    if (!std::isfinite(tempo)) return std::nullopt;
    const double rounded = std::round(tempo);
    if (rounded == 0) return QStringLiteral("0");  // never "-0"
    return QString::number(rounded, 'f', 0);
}

namespace {

struct SheetStyle {
    QString titlePrefix;
    QString propertyPrefix;
    bool markdown;
};

QString sheet(const ZoduzeSongDocumentV1& document, const std::optional<QString>& title, const SheetStyle& style)
{
    QStringList lines;
    const SongProperties& properties = document.properties;
    if (title) lines << style.titlePrefix + *title;
    if (properties.key) lines << style.propertyPrefix + QStringLiteral("Key: ") + *properties.key;
    if (properties.capo) lines << style.propertyPrefix + QStringLiteral("Capo: ") + QString::number(*properties.capo);
    if (properties.tempoBPM) {
        if (auto tempo = roundedTempo(*properties.tempoBPM))
            lines << style.propertyPrefix + QStringLiteral("Tempo: ") + *tempo + QStringLiteral(" BPM");
    }
    if (properties.timeSignature) lines << style.propertyPrefix + QStringLiteral("Time: ") + *properties.timeSignature;
    if (!lines.isEmpty()) lines << QString();

    for (const SongBlock& block : document.blocks) {
        const SongSection* section = block.section();
        if (!section) continue;
        lines << (style.markdown ? QStringLiteral("## ") + section->label : section->label.toUpper());
        for (const SongLine& line : section->lines)
            lines << (style.markdown ? line.inlineChordText() + QStringLiteral("  ") : line.plainText());
        lines << QString();
    }

    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines.join(u'\n') + u'\n';
}

}  // namespace

QString plainText(const ZoduzeSongDocumentV1& document, const std::optional<QString>& title)
{
    return sheet(document, title, SheetStyle{QString(), QString(), false});
}

QString markdown(const ZoduzeSongDocumentV1& document, const std::optional<QString>& title)
{
    return sheet(document, title, SheetStyle{QStringLiteral("# "), QStringLiteral("- "), true});
}

}  // namespace zoduze::SongDocumentLogic

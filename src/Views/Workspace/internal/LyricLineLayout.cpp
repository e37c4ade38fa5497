#include "Views/Workspace/internal/LyricLineLayout.h"

#include <QRegularExpression>
#include <QTextLayout>

#include <cmath>

namespace zoduze::LyricLineLayout {

QList<std::pair<int, int>> chordTokenRanges(const QString& text)
{
    static const QRegularExpression token(QStringLiteral("\\[[^\\]\\n]+\\]"));
    QList<std::pair<int, int>> ranges;
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        ranges.append({int(match.capturedStart()), int(match.capturedLength())});
    }
    return ranges;
}

qreal breakIntoRows(QTextLayout& layout, qreal width, const QList<std::pair<int, int>>& tokens)
{
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const int rowStart = line.textStart();
        const int rowEnd = rowStart + line.textLength();
        for (const auto& [start, length] : tokens) {
            if (start > rowStart && start < rowEnd && rowEnd < start + length) {
                line.setNumColumns(start - rowStart, width);
                break;
            }
        }
        line.setPosition(QPointF(0, y));
        // Whole pixels a row: a row with a chord token is a fraction taller than one without, and a line's height
        // then depends only on its count of rows, as the page's estimate of a section not yet made counts it.
        y += std::ceil(line.height());
    }
    return y;
}

}  // namespace zoduze::LyricLineLayout

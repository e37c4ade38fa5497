#pragma once

// Checks the text the library's cards draw themselves, which no label holds for the page checks to measure.

#include "Views/Library/LibraryCard.h"

#include <QAccessible>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace zoduze::testing {

// The shown library cards under `root` whose title is drawn cut short without the whole of it in the card's
// tooltip and accessible name, or cut some other way than by an ellipsis: one line each.
inline QStringList cardTitlesNotReadable(QWidget* root)
{
    QStringList problems;
    for (LibraryCard* card : root->findChildren<LibraryCard*>()) {
        if (!card->isVisibleTo(root) || card->width() <= 0) continue;
        // Drawn as it is now.
        card->grab();
        const QString full = card->title();
        const QString shown = card->shownTitle();
        if (shown == full) continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(card);
        const QString name = accessible ? accessible->text(QAccessible::Name) : QString();
        if (!shown.endsWith(QChar(0x2026)) || !card->toolTip().contains(full) || !name.contains(full))
            problems.append(QStringLiteral("%1 \u201C%2\u201D shown as \u201C%3\u201D, tooltip \u201C%4\u201D")
                                .arg(card->objectName(), full, shown, card->toolTip()));
    }
    return problems;
}

}  // namespace zoduze::testing

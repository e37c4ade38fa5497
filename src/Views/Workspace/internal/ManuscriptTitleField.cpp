/*
 * Paints a title too wide for its field as elided text, and leaves other painting to QLineEdit.
 * The text area and the cut are worked out again on each paint, so a resize or a font change needs
 * no stored state.
 */
#include "Views/Workspace/internal/ManuscriptTitleField.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace zoduze {

ManuscriptTitleField::ManuscriptTitleField(QWidget* parent)
    : QLineEdit(parent)
{
    // A title set from outside is shown from its start, not scrolled to its end.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!hasFocus()) setCursorPosition(0);
    });
}

QRect ManuscriptTitleField::textArea() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QMargins margins = textMargins();
    // QLineEdit insets its text 2 pixels at either side of the contents, so the elided title
    // starts where the edited one does.
    return style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, this)
        .marginsRemoved(margins)
        .adjusted(2, 0, -2, 0);
}

QString ManuscriptTitleField::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, textArea().width());
}

void ManuscriptTitleField::paintEvent(QPaintEvent* event)
{
    const QString shown = shownText();
    // Equal strings mean that nothing was cut, so the stock painting already shows everything.
    if (hasFocus() || text().isEmpty() || shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.setFont(font());
    painter.drawText(textArea(), int(alignment()) | Qt::TextSingleLine, shown);
}

void ManuscriptTitleField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    setCursorPosition(0);
}

}  // namespace zoduze

/*
 * Turns mouse, key and focus events into the three signals and the states that the cards draw. It
 * acts on nothing itself: a click only emits `clicked`, and the owner answers by calling
 * setSelected. Hover and focus changes just ask for a repaint, in which the subclass reads the
 * state.
 */
#include "Views/Library/LibraryCard.h"

#include "Views/Common/FocusRegions.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace zoduze {

void LibraryCard::setSelected(bool selected)
{
    // Owners call this on each card in view, so an unchanged one must cost no repaint.
    if (selected == m_isSelected) return;
    m_isSelected = selected;
    update();
    selectionChanged();
}

void LibraryCard::setShownTitle(const QString& shown)
{
    m_shownTitle = shown;
    const QString tip = shown == title() ? QString() : title();
    // Runs as a result of drawing, so the tooltip is set only when it differs.
    if (toolTip() != tip) setToolTip(tip);
}

void LibraryCard::enterEvent(QEnterEvent* event)
{
    m_isHovered = true;
    update();
    QWidget::enterEvent(event);
}

void LibraryCard::leaveEvent(QEvent* event)
{
    m_isHovered = false;
    update();
    QWidget::leaveEvent(event);
}

void LibraryCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // Sent on the press, not the release, so a double click gives `clicked` first and then
    // `opened`.
    emit clicked();
}

void LibraryCard::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        emit opened();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void LibraryCard::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit opened();
        return;
    }
    if (ContextMenuKeys::requestMenu(*this, *event)) return;
    QWidget::keyPressEvent(event);
}

void LibraryCard::contextMenuEvent(QContextMenuEvent* event)
{
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                  : mapToGlobal(cardRect().center());
    emit menuRequested(at);
}

void LibraryCard::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void LibraryCard::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

}  // namespace zoduze

/*
 * Lays a row's items side by side while a scroll area's viewport is at least a given width and
 * stacks them below that, checking once at the start and again on each resize of the viewport.
 */
#include "Views/Common/StackWhenNarrow.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPointer>
#include <QScrollArea>

namespace zoduze {

namespace {

class NarrowColumnWatcher final : public QObject {
public:
    NarrowColumnWatcher(QBoxLayout& row, QScrollArea& area, int sideBySideWidth)
        : QObject(&area)
        , m_row(&row)
        , m_viewport(area.viewport())
        , m_sideBySideWidth(sideBySideWidth)
    {
        m_viewport->installEventFilter(this);
        follow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_viewport && event->type() == QEvent::Resize) follow();
        return false;
    }

private:
    void follow()
    {
        // The row can be destroyed before the area; its guarded pointer is then null.
        if (!m_row || !m_viewport) return;
        const QBoxLayout::Direction wanted = m_viewport->width() >= m_sideBySideWidth ? QBoxLayout::LeftToRight
                                                                                      : QBoxLayout::TopToBottom;
        if (m_row->direction() != wanted) m_row->setDirection(wanted);
    }

    QPointer<QBoxLayout> m_row;
    QPointer<QWidget> m_viewport;
    int m_sideBySideWidth;
};

}  // namespace

void stackWhenNarrow(QBoxLayout& row, QScrollArea& area, int sideBySideWidth)
{
    // The watcher is the area's child and is deleted with it, so no pointer is kept.
    new NarrowColumnWatcher(row, area, sideBySideWidth);
}

}  // namespace zoduze

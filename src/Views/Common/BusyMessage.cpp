/*
 * Builds an indeterminate progress bar and a label as children of the owner, then appends them to
 * the layout in that order.
 */
#include "Views/Common/BusyMessage.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace zoduze {

void addBusyMessage(QBoxLayout& layout, QWidget* owner, const QString& text, const QString& labelObjectName,
                    int indicatorWidth)
{
    auto* progress = new QProgressBar(owner);
    // An equal minimum and maximum is what makes Qt show the bar as busy.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(indicatorWidth);
    auto* label = new QLabel(text, owner);
    label->setObjectName(labelObjectName);
    label->setAlignment(Qt::AlignCenter);
    layout.addWidget(progress, 0, Qt::AlignHCenter);
    layout.addWidget(label);
}

}  // namespace zoduze

/*
 * Turns a caller's scroll area into the frame of a mode page and makes the page's buttons.
 * makeModePage() styles the area, hooks its focus scrolling and returns two nested widgets, the
 * page and the column inside it. The page has no parent until the caller passes it to setWidget(),
 * so until then it is the caller's to own. keepFocusInView() can also be used by itself on another
 * scroll area.
 */
#include "Views/Common/internal/ModePage.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioEyebrow.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "Views/Common/FocusRegions.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

namespace zoduze::internal {

ModePage makeModePage(QScrollArea& area, const QString& pageName, int maximumWidth, bool centred)
{
    area.setFocusPolicy(Qt::NoFocus);
    keepFocusInView(area);
    KeyboardUse::follow();
    area.setFrameShape(QFrame::NoFrame);
    area.setWidgetResizable(true);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette backdrop = area.palette();
    backdrop.setColor(QPalette::Window, StudioPalette::scoreBlack());
    area.viewport()->setPalette(backdrop);
    area.viewport()->setAutoFillBackground(true);

    auto* page = new QWidget;
    page->setObjectName(pageName);
    page->setPalette(backdrop);
    page->setAutoFillBackground(true);
    // The column has stretch 1 and the spacers 0, so it takes the width first; only what exceeds
    // `maximumWidth` goes to the spacers. Without them the column is not centred.
    auto* pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    if (centred) pageRow->addStretch(0);
    auto* column = new QWidget(page);
    column->setMaximumWidth(maximumWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    pageRow->addWidget(column, 1, Qt::AlignTop);
    if (centred) pageRow->addStretch(0);
    return {page, column};
}

void keepFocusInView(QScrollArea& area)
{
    QObject* watched = &area;
    // The area is the context object, so the connection ends with it, and the lambda holds it as a
    // plain QObject to be cast at each call.
    QObject::connect(qApp, &QApplication::focusChanged, &area, [watched](QWidget*, QWidget* now) {
        // The focus also moves while the area's own widgets are being destroyed, when it is a scroll area no
        // more: the cast finds that out.
        auto* scrollArea = qobject_cast<QScrollArea*>(watched);
        QWidget* content = scrollArea ? scrollArea->widget() : nullptr;
        // `now` is null when the focus leaves the application. The margins leave 24 pixels around
        // the control.
        if (now && content && content->isAncestorOf(now)) scrollArea->ensureWidgetVisible(now, 24, 24);
    });
}

QPushButton* makePageButton(const QString& text, const QString& objectName, bool primary, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    if (primary) StudioPrimaryButtonStyle::apply(button);
    else StudioSecondaryButtonStyle::apply(button);
    StudioFocusRing::attach(button, StudioRadius::control);
    return button;
}

}  // namespace zoduze::internal

#include "Views/Common/internal/ModePage.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioEyebrow.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

namespace zoduze::internal {

namespace {

// A symbol drawn from the design system's drawings, fainter while disabled.
class SymbolView final : public QWidget {
public:
    SymbolView(const QString& symbol, int size, const QColor& colour, QWidget* parent)
        : QWidget(parent)
        , m_icon(StudioSymbols::icon(symbol, colour))
    {
        setObjectName(symbol);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_icon.paint(&painter, rect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }

private:
    QIcon m_icon;
};

}  // namespace

ModePage makeModePage(QScrollArea& area, const QString& pageName, int maximumWidth, bool centred)
{
    area.setFocusPolicy(Qt::NoFocus);
    keepFocusInView(area);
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
    auto* pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(0, 0, 0, 0);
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
    QObject::connect(qApp, &QApplication::focusChanged, &area, [watched](QWidget*, QWidget* now) {
        // The focus also moves while the area's own widgets are being destroyed, when it is a scroll area no
        // more: the cast finds that out.
        auto* scrollArea = qobject_cast<QScrollArea*>(watched);
        QWidget* content = scrollArea ? scrollArea->widget() : nullptr;
        if (now && content && content->isAncestorOf(now)) scrollArea->ensureWidgetVisible(now, 24, 24);
    });
}

QFont captionFont()
{
    QFont font;
    font.setPixelSize(11);
    return font;
}

QFont calloutFont()
{
    QFont font;
    font.setPixelSize(12);
    return font;
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::Text, colour);
        palette.setColor(group, QPalette::ButtonText, colour);
    }
    widget->setPalette(palette);
}

QFont bodyFont()
{
    QFont font;
    font.setPixelSize(13);
    return font;
}

QFont headlineFont()
{
    QFont font = bodyFont();
    font.setWeight(QFont::DemiBold);
    return font;
}

QLabel* makeText(const QString& text, const QFont& font, const QColor& colour, QWidget* parent,
                 const QString& objectName)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    if (!objectName.isEmpty()) label->setObjectName(objectName);
    setTextColour(label, colour);
    return label;
}

QLabel* makeEyebrow(const QString& text, QWidget* parent, const QString& objectName)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (!objectName.isEmpty()) label->setObjectName(objectName);
    studioEyebrow(label);
    return label;
}

QPushButton* makePageButton(const QString& text, const QString& objectName, bool primary, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    if (primary) StudioPrimaryButtonStyle::apply(button);
    else StudioSecondaryButtonStyle::apply(button);
    StudioFocusRing::attach(button, 8);
    return button;
}

QWidget* makeSymbol(const QString& symbol, int size, const QColor& colour, QWidget* parent)
{
    return new SymbolView(symbol, size, colour, parent);
}

}  // namespace zoduze::internal

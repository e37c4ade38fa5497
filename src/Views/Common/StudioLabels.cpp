#include "Views/Common/StudioLabels.h"

#include "DesignSystem/StudioEyebrow.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioWindowFit.h"
#include "Views/Common/DialogPlacement.h"
#include "Views/Common/FocusRegions.h"
#include "Views/Common/SymbolView.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace zoduze {

QString countOf(qsizetype count, const QString& singular, const QString& plural)
{
    return QString::number(count) + u' ' + countedWord(count, singular, plural);
}

QString countedWord(qsizetype count, const QString& singular, const QString& plural)
{
    return count == 1 ? singular : plural;
}

QString actionText(const QString& writersText)
{
    QString text = writersText;
    return text.replace(u'&', QStringLiteral("&&"));
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::Text, colour);
        palette.setColor(group, QPalette::ButtonText, colour);
    }
    // A label given the colour it already holds (each keystroke recolours the inspector's lyric) is left as it
    // is: setting a palette walks the widget and everything it holds.
    const QPalette& held = widget->palette();
    if (palette.resolveMask() == held.resolveMask() && palette == held) return;
    widget->setPalette(palette);
}

QLabel* makeLine(const QString& text, const QFont& font, const QColor& colour, QWidget* parent,
                 const QString& objectName)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    if (!objectName.isEmpty()) label->setObjectName(objectName);
    setTextColour(label, colour);
    return label;
}

QLabel* makeText(const QString& text, const QFont& font, const QColor& colour, QWidget* parent,
                 const QString& objectName)
{
    QLabel* label = makeLine(text, font, colour, parent, objectName);
    label->setWordWrap(true);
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

QWidget* makeSymbol(const QString& symbol, int size, const QColor& colour, QWidget* parent)
{
    auto* view = new SymbolView(symbol, size, colour, parent);
    view->setObjectName(symbol);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setFocusPolicy(Qt::NoFocus);
    return view;
}

QWidget* makeSymbolWithText(const QString& symbol, const QString& text, const QFont& font, const QColor& colour,
                            QWidget* parent, const QString& objectName)
{
    auto* row = new QWidget(parent);
    if (!objectName.isEmpty()) row->setObjectName(objectName);
    row->setAccessibleName(text);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::symbolText);
    layout->addWidget(makeSymbol(symbol, QFontMetrics(font).height(), colour, row), 0, Qt::AlignTop);
    layout->addWidget(makeText(text, font, colour, row, QStringLiteral("text")), 1);
    return row;
}

QVBoxLayout* makeHeading(const Heading& heading, QWidget* parent)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(heading.spacing);
    if (!heading.eyebrow.isEmpty()) column->addWidget(makeEyebrow(heading.eyebrow, parent));
    column->addWidget(
        heading.titleWraps
            ? makeText(heading.title, heading.titleFont, StudioPalette::manuscriptIvory(), parent, heading.titleName)
            : makeLine(heading.title, heading.titleFont, StudioPalette::manuscriptIvory(), parent, heading.titleName));
    column->addWidget(makeText(heading.subtitle, heading.subtitleFont, StudioPalette::manuscriptMuted(), parent,
                               heading.subtitleName));
    return column;
}

StudioSheet::StudioSheet(const QString& title, const QString& objectName, QWidget* parent, const QColor& backdrop)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, backdrop.isValid() ? backdrop : StudioPalette::scoreBlack());
    setPalette(palette);
    DialogPlacement::follow();
    KeyboardUse::follow();
}

StudioSheet::Frame StudioSheet::makeFrame(const Heading& heading, int inset, int spacing)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(spacing);
    auto* header = new QHBoxLayout;
    header->addLayout(makeHeading(heading, this), 1);
    column->addLayout(header);
    return {column, header};
}

bool StudioSheet::hasLessRoomThan(QSize size) const
{
    const QSize room = StudioWindowFit::fittedToScreen(size, *this);
    // Where the sheet is lower than it would be, its content scrolls and the scroll bar takes from its width.
    const int scrollBar = room.height() < size.height() ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    return room.width() < size.width() + scrollBar;
}

void StudioSheet::scrollContent()
{
    if (m_scroll || !layout()) return;
    // The control that is to have the keyboard once the sheet shows; moving it clears that.
    const QPointer<QWidget> focused = focusWidget();
    // Made in the sheet, so the layout goes over with every control it holds within the same window: their
    // keyboard order stays.
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("sheet-content"));
    content->setLayout(layout());
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("sheet-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    // The sheet's own backdrop shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    // As tall as its content would be at ease: a sheet lower than that scrolls rather than squeezing its rows.
    content->setMinimumHeight(content->sizeHint().height());
    m_scroll->setWidget(content);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_scroll);
    // The control the keyboard reaches comes into view.
    FocusInView::follow();
    if (focused) focused->setFocus(Qt::OtherFocusReason);
}

}  // namespace zoduze

/*
 * Shows a centred symbol, title, optional description and row of action buttons for a pane with
 * nothing else to show. The constructor builds the layout once; setDescription and addAction then
 * fill and reveal the optional parts. Colours and the description's width are derived from the
 * palette and font, so changeEvent recomputes them when those or the style change.
 */
#include "DesignSystem/ContentUnavailableView.h"

#include "DesignSystem/StudioSymbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zoduze {

namespace {

constexpr int symbolSize = 48;
constexpr int descriptionWidth = 420;
constexpr int narrowestDescriptionWidth = 160;

QColor secondary(const QPalette& palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.6f);
    return color;
}

// A centred label that wraps gets its height from the layout's whole width and loses its second line. This
// one asks for the width its text needs, at most one column, and gives way down to a narrow column when the
// pane is narrower, wrapping onto more lines; its height always follows the width it is given.
class FittedDescription final : public QLabel {
public:
    using QLabel::QLabel;

    // Must run after each change of text or font, since the size hints rest on the width stored
    // here. Text that measures 150 pixels on one line gets 152, while a long paragraph wraps and
    // gets at most 420.
    void fit()
    {
        const QRect wrapped = fontMetrics().boundingRect(QRect(0, 0, descriptionWidth, 100000), Qt::TextWordWrap,
                                                         text());
        m_fittedWidth = qMin(descriptionWidth, wrapped.width() + 2);
        // Tells the layout that the hints have changed; it would otherwise keep the sizes it has
        // cached.
        updateGeometry();
    }

    QSize sizeHint() const override { return {m_fittedWidth, heightForWidth(m_fittedWidth)}; }
    QSize minimumSizeHint() const override
    {
        // A short text asks for no more than its own width: one fitted to 100 pixels keeps a
        // minimum of 100, one fitted to 420 can shrink to 160.
        const int width = qMin(m_fittedWidth, narrowestDescriptionWidth);
        return {width, heightForWidth(width)};
    }

private:
    int m_fittedWidth = 0;
};

}  // namespace

ContentUnavailableView::ContentUnavailableView(const QString& symbol, const QString& title,
                                               std::optional<QString> description, QWidget* parent)
    : QWidget(parent)
    , m_symbolName(symbol)
    , m_symbol(new QLabel(this))
    , m_title(new QLabel(title, this))
    , m_description(new FittedDescription(this))
    , m_actions(new QWidget(this))
    , m_actionsLayout(new QHBoxLayout(m_actions))
{
    m_symbol->setObjectName(QStringLiteral("content-unavailable-symbol"));
    m_symbol->setAlignment(Qt::AlignCenter);
    m_symbol->setFixedHeight(symbolSize);

    m_title->setObjectName(QStringLiteral("content-unavailable-title"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    // Plain text keeps a title that contains markup characters, such as a file name, from being
    // read as rich text.
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    m_title->setFont(titleFont);

    m_description->setObjectName(QStringLiteral("content-unavailable-description"));
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setWordWrap(true);
    m_description->setTextFormat(Qt::PlainText);

    m_actions->setObjectName(QStringLiteral("content-unavailable-actions"));
    m_actionsLayout->setContentsMargins(0, 8, 0, 0);
    // Hidden until addAction puts in the first button, so an empty row takes no space.
    m_actions->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    // This stretch and the one at the end share the spare height, which keeps the content
    // vertically centred.
    layout->addStretch(1);
    layout->addWidget(m_symbol);
    layout->addWidget(m_title);
    auto* descriptionRow = new QHBoxLayout;
    descriptionRow->addStretch(1);
    descriptionRow->addWidget(m_description);
    descriptionRow->addStretch(1);
    layout->addLayout(descriptionRow);
    layout->addWidget(m_actions, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    setDescription(std::move(description));
    applyPalette();
}

QString ContentUnavailableView::title() const
{
    return m_title->text();
}

void ContentUnavailableView::setDescription(std::optional<QString> description)
{
    m_descriptionText = std::move(description);
    m_description->setText(m_descriptionText.value_or(QString()));
    // No description hides the label; an empty string counts as a description and leaves it
    // visible.
    m_description->setVisible(m_descriptionText.has_value());
    fitDescription();
}

void ContentUnavailableView::fitDescription()
{
    // The cast relies on the constructor having made m_description a FittedDescription, though the
    // member is held as a plain label.
    static_cast<FittedDescription*>(m_description)->fit();
    // A new description shows at its size at once, not only after the next pass of the event loop.
    if (layout()) layout()->activate();
}

// The button belongs to the actions row; the caller only connects to it and must not delete it as
// its owner.
QPushButton* ContentUnavailableView::addAction(const QString& text)
{
    auto* button = new QPushButton(text, m_actions);
    m_actionsLayout->addWidget(button);
    m_actions->show();
    return button;
}

void ContentUnavailableView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A style change can alter both palette and font, so it triggers both updates.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) applyPalette();
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fitDescription();
}

void ContentUnavailableView::applyPalette()
{
    const QColor faint = secondary(palette());
    // The colour is drawn into the pixmap, so a new palette needs a new pixmap.
    m_symbol->setPixmap(StudioSymbols::pixmap(m_symbolName, QSize(symbolSize, symbolSize), faint, devicePixelRatioF()));
    // Starts from the label's own palette and replaces just the text colour; the title keeps the
    // full-strength one.
    QPalette descriptionPalette = m_description->palette();
    descriptionPalette.setColor(QPalette::WindowText, faint);
    m_description->setPalette(descriptionPalette);
}

}  // namespace zoduze

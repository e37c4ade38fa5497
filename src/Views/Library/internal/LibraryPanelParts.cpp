#include "Views/Library/internal/LibraryPanelParts.h"

#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"

#include <QColor>
#include <QLabel>

#include <algorithm>

namespace zoduze::LibraryPanelParts {

QLabel* secondaryText(const QString& text, int pixelSize, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, StudioPalette::manuscriptMuted());
    label->setPalette(palette);
    return label;
}

QLabel* manuscriptHeading(const QString& text, int pixelSize, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(StudioTypography::manuscript(pixelSize, QFont::Medium));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, StudioPalette::manuscriptIvory());
    label->setPalette(palette);
    return label;
}

QLabel* symbolLabel(const QString& symbol, int pixelSize, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    const QSize size(pixelSize, pixelSize);
    label->setPixmap(StudioSymbols::pixmap(symbol, size, color, label->devicePixelRatioF()));
    label->setFixedSize(size);
    return label;
}

namespace {

// Keeps its one panel centred, as wide as it may be and as high as that width needs.
class CentringHost final : public QWidget {
public:
    CentringHost(QWidget* panel, int maximumWidth, QWidget* parent)
        : QWidget(parent)
        , m_panel(panel)
        , m_maximumWidth(maximumWidth)
    {
        setObjectName(panel->objectName() + QStringLiteral("-host"));
        panel->setParent(this);
    }

    QSize minimumSizeHint() const override { return QSize(2 * margin + 200, 2 * margin + 120); }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const int width = std::max(0, std::min(m_maximumWidth, this->width() - 2 * margin));
        const int height = m_panel->hasHeightForWidth() ? m_panel->heightForWidth(width) : m_panel->sizeHint().height();
        const int top = std::max(margin, (this->height() - height) / 2);
        m_panel->setGeometry((this->width() - width) / 2, top, width, height);
    }

private:
    static constexpr int margin = 32;
    QWidget* m_panel;
    int m_maximumWidth;
};

}  // namespace

QWidget* centredOnCanvas(QWidget* panel, int maximumWidth, QWidget* parent)
{
    return new CentringHost(panel, maximumWidth, parent);
}

}  // namespace zoduze::LibraryPanelParts

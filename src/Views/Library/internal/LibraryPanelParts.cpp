#include "Views/Library/internal/LibraryPanelParts.h"

#include <QWidget>

#include <algorithm>

namespace zoduze::LibraryPanelParts {

namespace {

// The smallest panel the host still centres with its margins around it.
constexpr QSize smallestCentredPanel(200, 120);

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

    QSize minimumSizeHint() const override { return smallestCentredPanel + QSize(2 * canvasMargin, 2 * canvasMargin); }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const int width = std::max(0, std::min(m_maximumWidth, this->width() - 2 * canvasMargin));
        const int height = m_panel->hasHeightForWidth() ? m_panel->heightForWidth(width) : m_panel->sizeHint().height();
        const int top = std::max(canvasMargin, (this->height() - height) / 2);
        m_panel->setGeometry((this->width() - width) / 2, top, width, height);
    }

private:
    QWidget* m_panel;
    int m_maximumWidth;
};

}  // namespace

QWidget* centredOnCanvas(QWidget* panel, int maximumWidth, QWidget* parent)
{
    return new CentringHost(panel, maximumWidth, parent);
}

}  // namespace zoduze::LibraryPanelParts

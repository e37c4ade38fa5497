#include "DesignSystem/StudioWindowFit.h"

#include "DesignSystem/StudioMeasures.h"

#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QObject>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace zoduze::StudioWindowFit {

namespace {

// The free area of the screen `widget`'s window is on, or of the screen of the window it stands over.
QSize availableArea(const QWidget& widget)
{
    const QWidget* window = widget.window();
    if (window->parentWidget() && !window->isVisible()) window = window->parentWidget()->window();
    const QScreen* screen = window->screen();
    return screen ? screen->availableGeometry().size() : QSize();
}

// Fits the minimum of the window it watches again as it shows or changes screens.
class MinimumFollower final : public QObject {
public:
    explicit MinimumFollower(QWidget& window)
        : QObject(&window)
        , m_window(window)
    {
        window.installEventFilter(this);
        fit();
    }

    void fit()
    {
        const QSize minimum = fittedWindowSize(QSize(StudioWindowSize::minimumWidth, StudioWindowSize::minimumHeight),
                                               availableArea(m_window));
        if (m_window.minimumSize() != minimum) m_window.setMinimumSize(minimum);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && (event->type() == QEvent::Show || event->type() == QEvent::ScreenChangeInternal))
            fit();
        return false;
    }

private:
    QWidget& m_window;
};

}  // namespace

QSize fittedWindowSize(QSize wanted, QSize available)
{
    if (available.isEmpty()) return wanted;
    return wanted.boundedTo((available - decorationAllowance).expandedTo(QSize(1, 1)));
}

QSize fittedToScreen(QSize wanted, const QWidget& window)
{
    return fittedWindowSize(wanted, availableArea(window));
}

void keepMinimumOnScreen(QWidget& window)
{
    // One follower for each window.
    constexpr const char* followed = "zoduzeMinimumOnScreen";
    if (window.property(followed).toBool()) return;
    window.setProperty(followed, true);
    new MinimumFollower(window);
}

bool fitDialog(QDialog& dialog)
{
    const QSize room = fittedToScreen(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), dialog);
    if (room.width() >= QWIDGETSIZE_MAX) return false;
    // What the dialog asks for: its own minimum, and what its layout needs.
    QSize needed = dialog.minimumSize();
    if (const QLayout* layout = dialog.layout()) {
        needed = needed.expandedTo(layout->totalMinimumSize());
        // Text that wraps takes more lines, and so more height, in a dialog narrowed or lowered to the screen.
        const bool shrinks = dialog.width() > room.width() || dialog.height() > room.height();
        if (shrinks && layout->hasHeightForWidth())
            needed.setHeight(
                std::max(needed.height(), layout->minimumHeightForWidth(std::min(dialog.width(), room.width()))));
    }
    dialog.setMinimumSize(dialog.minimumSize().boundedTo(room));
    dialog.setMaximumSize(dialog.maximumSize().boundedTo(room));
    const QSize size = dialog.size().boundedTo(room);
    if (size != dialog.size()) dialog.resize(size.expandedTo(dialog.minimumSize()));
    return needed.width() > room.width() || needed.height() > room.height();
}

}  // namespace zoduze::StudioWindowFit

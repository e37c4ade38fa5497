#include "Views/Common/DialogPlacement.h"

#include "DesignSystem/StudioWindowFit.h"
#include "Views/Common/StudioLabels.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace zoduze::DialogPlacement {

namespace {

// The dialog that blocks `window`: an application-modal one, or a window-modal one over it.
QWidget* blockingDialog(const QWidget* window)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == window || !modal->isVisible()) return nullptr;
    if (modal->windowModality() == Qt::ApplicationModal) return modal;
    const QWidget* over = modal->parentWidget() ? modal->parentWidget()->window() : nullptr;
    return over == window ? modal : nullptr;
}

// Whether `dialog` may take the keyboard from the window that has it now: none has it, or one that the dialog
// blocks. Another window the writer turned to in the meantime keeps it.
bool mayTakeKeyboard(const QWidget* dialog)
{
    const QWidget* active = QApplication::activeWindow();
    if (!active || active == dialog || dialog->windowModality() == Qt::ApplicationModal) return true;
    return dialog->parentWidget() && dialog->parentWidget()->window() == active;
}

// Gives `dialog` the keyboard once the events of its showing are done.
void handKeyboardTo(QWidget* dialog)
{
    QTimer::singleShot(0, dialog, [dialog = QPointer<QWidget>(dialog)] {
        if (!dialog || !dialog->isVisible() || !mayTakeKeyboard(dialog)) return;
        dialog->raise();
        dialog->activateWindow();
    });
}

class DialogFollower final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow()) return false;
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QDialog*>(widget)) {
                const bool needsRoom = StudioWindowFit::fitDialog(*dialog);
                if (auto* sheet = qobject_cast<StudioSheet*>(dialog); sheet && needsRoom) sheet->scrollContent();
                if (dialog->isModal()) handKeyboardTo(dialog);
            }
        } else if (event->type() == QEvent::Hide && qobject_cast<QDialog*>(widget) && widget->isModal()) {
            // A modal dialog that closes over another one (a file panel over a sheet) leaves the keyboard to it,
            // whether or not a window manager gives it to a window first; over a window alone, to that window
            // when nothing else took it.
            QPointer<QWidget> under = widget->parentWidget() ? widget->parentWidget()->window() : nullptr;
            QTimer::singleShot(0, [under] {
                QWidget* modal = QApplication::activeModalWidget();
                if (modal && modal->isVisible()) {
                    if (QApplication::activeWindow() != modal) handKeyboardTo(modal);
                } else if (under && under->isVisible() && !QApplication::activeWindow()) {
                    handKeyboardTo(under);
                }
            });
        } else if (event->type() == QEvent::WindowActivate) {
            if (QWidget* dialog = blockingDialog(widget)) handKeyboardTo(dialog);
        }
        return false;
    }
};

}  // namespace

void follow()
{
    static QPointer<QApplication> followed;
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application || followed == application) return;
    followed = application;
    application->installEventFilter(new DialogFollower(application));
}

}  // namespace zoduze::DialogPlacement

/*
 * Keeps paste requests away from a clipboard that offers nothing, and remembers whether it holds
 * text. An application-wide event filter checks the clipboard only when a paste key or middle
 * click reaches an editable text editor. The remembered answer is shared by all callers of
 * holdsText and dropped when the clipboard changes.
 */
#include "Views/Common/ClipboardText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <optional>

namespace zoduze::ClipboardText {
namespace {

// The last answer to whether the clipboard holds text, until it changes.
std::optional<bool>& knownText()
{
    static std::optional<bool> known;
    // The static initializer runs once, so the clipboard is connected to once however often this
    // is called.
    static const bool followed = [] {
        if (QClipboard* clipboard = QApplication::clipboard()) {
            QObject::connect(clipboard, &QClipboard::changed, clipboard, [](QClipboard::Mode mode) {
                // A new mouse selection leaves the answer standing, as it concerns the clipboard
                // alone.
                if (mode == QClipboard::Clipboard) known.reset();
            });
        }
        return true;
    }();
    Q_UNUSED(followed);
    return known;
}

// The editable text editor that `watched` is, or the viewport of.
QWidget* editableTextEditor(QObject* watched)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return nullptr;
    // Keys reach the editor itself but mouse events its viewport, whose parent is the editor, so
    // both are tried.
    for (QWidget* editor : {widget, widget->parentWidget()}) {
        if (const auto* text = qobject_cast<const QTextEdit*>(editor); text && !text->isReadOnly()) return editor;
        if (const auto* plain = qobject_cast<const QPlainTextEdit*>(editor); plain && !plain->isReadOnly())
            return editor;
    }
    return nullptr;
}

class PasteGuard final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress) {
            if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) || !editableTextEditor(watched))
                return false;
            if (offersData(QClipboard::Clipboard)) return false;
            event->accept();
            // Returning true ends the event here, before the editor sees it.
            return true;
        }
        if (type == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
            const QClipboard* clipboard = QApplication::clipboard();
            // Without a selection clipboard a middle click pastes nothing, so it passes through.
            if (!clipboard || !clipboard->supportsSelection() || !editableTextEditor(watched)) return false;
            if (offersData(QClipboard::Selection)) return false;
            event->accept();
            return true;
        }
        return false;
    }
};

}  // namespace

bool offersData(QClipboard::Mode mode)
{
    const QClipboard* clipboard = QApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData(mode) : nullptr;
    return data && !data->formats().isEmpty();
}

bool holdsText(bool ask)
{
    // Taken before the clipboard is asked, so that changes are already followed when the answer is
    // stored.
    std::optional<bool>& known = knownText();
    if (!ask) return known.value_or(false);
    const QClipboard* clipboard = QApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    // The formats are looked at first, so text is requested only from data that offers some form.
    known = data && !data->formats().isEmpty() && data->hasText() && !data->text().isEmpty();
    return *known;
}

void guardPastes()
{
    static PasteGuard* guard = nullptr;
    // A call made before the application exists does nothing, and a later one can still install
    // the guard.
    if (guard || !qApp) return;
    guard = new PasteGuard(qApp);
    qApp->installEventFilter(guard);
}

}  // namespace zoduze::ClipboardText

#include "Views/Workspace/internal/WindowStatus.h"

#include <QMainWindow>
#include <QStatusBar>

namespace zoduze::WindowStatus {

void show(QWidget& from, const QString& message)
{
    auto* window = qobject_cast<QMainWindow*>(from.window());
    if (!window) return;
    auto* line = window->findChild<QStatusBar*>(QStringLiteral("window-status"), Qt::FindDirectChildrenOnly);
    if (!line) {
        line = new QStatusBar(window);
        line->setObjectName(QStringLiteral("window-status"));
        line->setSizeGripEnabled(false);
        window->setStatusBar(line);
        line->hide();
        QObject::connect(line, &QStatusBar::messageChanged, line,
                         [line](const QString& shown) { line->setVisible(!shown.isEmpty()); });
    }
    line->showMessage(message, shownMilliseconds);
}

}  // namespace zoduze::WindowStatus

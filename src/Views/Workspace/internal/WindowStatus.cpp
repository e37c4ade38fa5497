#include "Views/Workspace/internal/WindowStatus.h"

#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>

namespace zoduze::WindowStatus {
namespace {

// Takes the offered button away: later, as it may be the one being pressed.
void dropOffer(QStatusBar& line)
{
    auto* button = line.findChild<QPushButton*>(QStringLiteral("window-status-offer"));
    if (!button) return;
    button->setObjectName(QString());
    line.removeWidget(button);
    button->hide();
    button->deleteLater();
}

QStatusBar* statusLine(QWidget& from)
{
    auto* window = qobject_cast<QMainWindow*>(from.window());
    if (!window) return nullptr;
    auto* line = window->findChild<QStatusBar*>(QStringLiteral("window-status"), Qt::FindDirectChildrenOnly);
    if (line) return line;
    line = new QStatusBar(window);
    line->setObjectName(QStringLiteral("window-status"));
    line->setSizeGripEnabled(false);
    window->setStatusBar(line);
    line->hide();
    QObject::connect(line, &QStatusBar::messageChanged, line, [line](const QString& shown) {
        line->setVisible(!shown.isEmpty());
        // The message's button goes with it.
        if (shown.isEmpty() || shown != line->property("offeredWith").toString()) dropOffer(*line);
    });
    return line;
}

}  // namespace

void show(QWidget& from, const QString& message)
{
    if (QStatusBar* line = statusLine(from)) line->showMessage(message, shownMilliseconds);
}

void show(QWidget& from, const QString& message, const QString& offer, std::function<void()> act)
{
    QStatusBar* line = statusLine(from);
    if (!line) return;
    dropOffer(*line);
    line->setProperty("offeredWith", message);
    line->showMessage(message, shownMilliseconds);
    auto* button = new QPushButton(offer, line);
    button->setObjectName(QStringLiteral("window-status-offer"));
    // Pressed, it does what it offers; the keyboard goes where that leads, not back to the button.
    button->setFocusPolicy(Qt::NoFocus);
    QObject::connect(button, &QPushButton::clicked, line, [line, act = std::move(act)] {
        line->clearMessage();
        act();
    });
    line->addPermanentWidget(button);
    button->show();
}

}  // namespace zoduze::WindowStatus

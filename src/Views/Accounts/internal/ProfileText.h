#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <functional>

class QObject;
class QPainter;
class QWidget;

namespace zoduze::internal {

// A rounded card: `fill` inside, a one-pixel `stroke` along the edge.
void paintCard(QPainter& painter, const QRect& rect, qreal radius, const QColor& fill, const QColor& stroke);

}  // namespace zoduze::internal

namespace zoduze {
class LocalProfileDraft;
class StudioAppModel;
}  // namespace zoduze

namespace zoduze::internal {

// The draft's error message beside a warning symbol in red; hidden while there is none.
QWidget* profileErrorLabel(LocalProfileDraft& draft, QWidget* parent);
// What a failed save shows when the model names no reason.
inline const QString profileSaveFailedMessage = QStringLiteral("The local profile could not be saved.");
// Saves the draft of `view` (which owns it) as the local profile: `onSaved` follows a save, and a failed one
// leaves its reason in the draft's error message, beside what was typed.
void saveProfileDraft(QObject* view, StudioAppModel& appModel, LocalProfileDraft& draft, std::function<void()> onSaved,
                      std::function<void(bool)> busy);

}  // namespace zoduze::internal

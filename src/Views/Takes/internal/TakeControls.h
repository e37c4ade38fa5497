#pragma once

class QColor;
class QPushButton;
class QString;
class QWidget;

namespace zoduze::internal {

// A borderless button whose title reads as text in `colour`: the recording strip's "Cancel", the playback
// error's "Dismiss".
QPushButton* makeBareTextButton(const QString& title, const QColor& colour, QWidget* parent);

}  // namespace zoduze::internal

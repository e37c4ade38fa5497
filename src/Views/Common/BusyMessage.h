#pragma once

#include <QString>

class QBoxLayout;
class QWidget;

namespace zoduze {

// A running indicator with no known end above the text that says what runs, both centred, added to `layout`
// in `owner`: what every loading screen and progress panel shows.
void addBusyMessage(QBoxLayout& layout, QWidget* owner, const QString& text, const QString& labelObjectName,
                    int indicatorWidth);

}  // namespace zoduze

#pragma once

#include "Views/Common/StudioLabels.h"

#include <QString>

class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

namespace zoduze::internal {

// The widest a mode page's column grows; the page centres it in the width beyond.
inline constexpr int modePageMaximumWidth = 1160;

// A mode's page: `area` scrolls it vertically over score black, and is no Tab stop itself (its controls are,
// and it scrolls to each). The page is named `pageName`; its blocks go into `column`, at most `maximumWidth`
// wide and centred when `centred`. The caller hands `page` to the area once it is filled.
struct ModePage {
    QWidget* page;
    QWidget* column;
};
ModePage makeModePage(QScrollArea& area, const QString& pageName, int maximumWidth, bool centred);

// Scrolls `area` to whichever control inside it takes the focus, however it came there: by Tab inside, by Tab
// or Shift+Tab from outside the area (round the window to its last control), by a click or a shortcut.
void keepFocusInView(QScrollArea& area);

// A button of a page in the primary or the secondary style, with its focus ring; its title names it.
QPushButton* makePageButton(const QString& text, const QString& objectName, bool primary, QWidget* parent);

}  // namespace zoduze::internal

#pragma once

class QDialog;
class QString;

namespace zoduze::internal {

// Gives a sheet whose screen is not written yet a frame of its own: its object name, its title as a heading,
// and a "Close" button that dismisses it, so that every sheet the windows present can already be opened,
// looked at and closed.
void buildPlaceholderSheet(QDialog* sheet, const QString& objectName, const QString& title);

}  // namespace zoduze::internal

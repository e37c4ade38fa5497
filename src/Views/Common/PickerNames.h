#pragma once

class QComboBox;
class QString;

namespace zoduze {

// Names `picker` for what it chooses: assistive technology reads `purpose` as its name and the chosen row as its
// value. Qt's own picker on this desktop reads its chosen row as its name as well, so two pickers that show the
// same row ("first draft · r10") could not be told apart, and neither says what it is for. Every picker of the
// program is named here.
void namePicker(QComboBox& picker, const QString& purpose);

}  // namespace zoduze

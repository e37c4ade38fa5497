#pragma once

class QLabel;

namespace zoduze {

// The small label above a group: 10-px monospaced semibold with 1.4 px between letters, in patina bronze, shown
// in upper case whatever case its text is written in (texts set later included; `text()` keeps the writing).
void studioEyebrow(QLabel* label);

}  // namespace zoduze

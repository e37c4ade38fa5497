#pragma once

#include <QClipboard>

namespace zoduze::ClipboardText {

// What the clipboard holds, asked only where the answer is about to be used. Under X the clipboard belongs to
// another program, so each question waits for that program's answer; and a text editor asked to paste data that
// offers no form at all (an empty clipboard after a restart, or whose owner went away) ends the program inside
// Qt 6.4. Every paste and every Paste item goes through here.

// Whether the clipboard (`mode`) offers its data in any form; asks the clipboard.
bool offersData(QClipboard::Mode mode = QClipboard::Clipboard);

// Whether the clipboard holds text to paste. With `ask`, asks the clipboard and remembers the answer; without,
// the answer last asked, for as long as the clipboard has not changed since, and no until one is asked.
bool holdsText(bool ask);

// From the first call on, a Paste key or a middle click in a text editor of the program that would paste data
// offering no form pastes nothing, and is taken here.
void guardPastes();

}  // namespace zoduze::ClipboardText

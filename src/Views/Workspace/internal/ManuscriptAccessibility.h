#pragma once

#include <QAccessible>
#include <QString>

#include <algorithm>

namespace zoduze {

// The text of a lyric line that has no editor yet, as assistive technology reads it: the line's words as they
// stand now, no selection, the caret at the start until an editor holds it. Where the words stand on screen is
// the line's own business.
class PaintedLineText : public QAccessibleTextInterface {
public:
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const QString words = lineWords();
        const int start = std::clamp(startOffset, 0, int(words.size()));
        const int end = std::clamp(endOffset, start, int(words.size()));
        return words.mid(start, end - start);
    }
    int characterCount() const override { return int(lineWords().size()); }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

protected:
    // The line's text as it is now, chords written in their brackets as the line shows them.
    virtual QString lineWords() const = 0;
};

}  // namespace zoduze

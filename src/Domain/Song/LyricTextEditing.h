#pragma once

#include <QString>

#include <optional>

namespace zoduze {

// A bracketed chord token such as "[Am]" in a lyric line's text. Positions count UTF-16 code units,
// the unit of the text editor's selection.
struct LyricChordTokenMatch {
    qsizetype location = 0;  // of the "["
    qsizetype length = 0;    // both brackets included
    QString symbol;          // between the brackets, as written

    friend bool operator==(const LyricChordTokenMatch&, const LyricChordTokenMatch&);
};

struct LyricTextEdit {
    QString text;
    qsizetype selectionLocation = 0;  // the caret after the edit

    friend bool operator==(const LyricTextEdit&, const LyricTextEdit&);
};

// Chord tokens under the caret or selection of the lyric line editor. A selection is first clamped
// to the text: location into 0...n, length into 0...(n - location).
namespace LyricTextEditing {

// The first token the selection touches. A caret qualifies just before the "[" and inside the token,
// not just after the "]"; a selection qualifies when it shares a code unit with the token.
std::optional<LyricChordTokenMatch> chordToken(const QString& text, qsizetype selectionLocation,
                                               qsizetype selectionLength);
// Replaces the token at the selection with "[chord]", or puts it in front of the selection when no
// token is there; the caret goes just after the new "]".
LyricTextEdit insertingOrReplacingChord(const QString& chord, const QString& text, qsizetype selectionLocation,
                                        qsizetype selectionLength);
// Removes the token at the selection; the caret goes where it began.
std::optional<LyricTextEdit> removingChord(const QString& text, qsizetype selectionLocation, qsizetype selectionLength);

}  // namespace LyricTextEditing

}  // namespace zoduze

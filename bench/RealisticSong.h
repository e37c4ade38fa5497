#pragma once

#include <QByteArray>

namespace zoduze {

// A long ChordPro song as a writer keeps one, as the UTF-8 bytes of its file: exactly
// `realisticSongLineCount` lines of properties, comments, chord-only lines and sections whose lyrics
// carry curly quotes, accented letters and combining marks.
constexpr int realisticSongLineCount = 2300;
const QByteArray& realisticChordProSong();

}  // namespace zoduze

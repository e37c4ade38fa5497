/*
 * Chord tokens such as "[C]" are found, inserted, replaced and removed in lyric text around a
 * selection. The tests pass text, a location and a length, counted in UTF-16 units, and compare
 * the token found or the edited text with its new caret. The edits follow the same hit rule as the
 * search: a token at the selection is replaced or removed, and without one a chord is inserted
 * while removal gives nothing.
 */
#include "Domain/Song/LyricTextEditing.h"

#include <gtest/gtest.h>

using namespace zoduze;

TEST(LyricChordTokens, FindsTheTokenAtTheSelection)
{
    struct Row {
        const char* text;
        qsizetype location;
        qsizetype length;
        // The location and length include both brackets, while the symbol is the text between
        // them, spaces kept.
        std::optional<LyricChordTokenMatch> token;
    };
    const auto token = [](qsizetype location, qsizetype length, const char* symbol) {
        return LyricChordTokenMatch{location, length, QString::fromUtf8(symbol)};
    };
    // A token runs from a "[" to the first "]" on the same line and needs something between them,
    // so "[[C]]" gives the symbol "[C" and leaves the last bracket outside. A selection hits when
    // it overlaps the token. In the last row the guitar emoji takes two units, so the token starts
    // at 2, and its length of 4 is two brackets plus a two-unit symbol.
    const Row rows[] = {
        // A caret before the "[" or inside hits; just after the "]" does not.
        {"[C]Hi", 0, 0, token(0, 3, "C")},
        {"[C]Hi", 1, 0, token(0, 3, "C")},
        {"[C]Hi", 2, 0, token(0, 3, "C")},
        {"[C]Hi", 3, 0, std::nullopt},
        {"[C]Hi", 2, 2, token(0, 3, "C")},
        {"[C]Hi", 3, 2, std::nullopt},
        {"", 0, 0, std::nullopt},
        {"[]", 0, 0, std::nullopt},
        {"[C\nD]", 0, 0, std::nullopt},
        {"[[C]]", 0, 0, token(0, 4, "[C")},
        {"[[C]]", 4, 0, std::nullopt},
        {"[ C ]", 0, 0, token(0, 5, " C ")},
        // Over two tokens the first wins; between them nothing is hit.
        {"[C]a[D]", 0, 7, token(0, 3, "C")},
        {"[C]a[D]", 3, 0, std::nullopt},
        {"[C]a[D]", 3, 2, token(4, 3, "D")},
        // Clamped selections.
        {"[C]Hi", 99, 0, std::nullopt},
        {"[C]Hi", -5, 0, token(0, 3, "C")},
        {"[C]Hi", 1, -3, token(0, 3, "C")},
        {"Hi[C]", 99, 0, std::nullopt},
        {"[C]Hi", 2, 99, token(0, 3, "C")},
        {"[C]Hi", 4, 99, std::nullopt},
        // A symbol that begins inside a character is passed over, and the search goes on.
        {"[\u0301C]", 0, 0, std::nullopt},
        {"[\u0301C][D]", 0, 7, token(4, 3, "D")},
        {"\U0001F3B8[\U0001F600]", 2, 0, token(2, 4, "\U0001F600")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.text << " @" << row.location << "+" << row.length);
        EXPECT_EQ(LyricTextEditing::chordToken(QString::fromUtf8(row.text), row.location, row.length), row.token);
    }
}

TEST(LyricChordTokens, InsertsOrReplaces)
{
    struct Row {
        const char* chord;
        const char* text;
        qsizetype location;
        qsizetype length;
        const char* result;
        // The caret lands just after the new "]". Inserting "D" into "Hi" at 10 is clamped to 2,
        // and three more units give 5.
        qsizetype caret;
    };
    const Row rows[] = {
        {"G", "", 0, 0, "[G]", 3},
        {"C", "Hello", 0, 5, "[C]Hello", 3},  // the selected text stays
        {"Am", "[C]Hi", 1, 0, "[Am]Hi", 4},
        {"Am", "[C]Hi", 3, 0, "[C][Am]Hi", 7},
        {"D", "Hi", 10, 0, "Hi[D]", 5},
        {" x ", "Hi", -1, 0, "[ x ]Hi", 5},  // taken as passed in
        {"G", "a[\u0301C]", 1, 0, "a[G][\u0301C]", 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(LyricTextEditing::insertingOrReplacingChord(QString::fromUtf8(row.chord), QString::fromUtf8(row.text),
                                                              row.location, row.length),
                  (LyricTextEdit{QString::fromUtf8(row.result), row.caret}));
    }
}

TEST(LyricChordTokens, Removes)
{
    EXPECT_EQ(LyricTextEditing::removingChord(QStringLiteral("a[C]b"), 2, 0), (LyricTextEdit{QStringLiteral("ab"), 1}));
    // The selection touches both tokens, but only the first is removed. The caret goes to where
    // that token began.
    EXPECT_EQ(LyricTextEditing::removingChord(QStringLiteral("[C]a[D]b"), 2, 5),
              (LyricTextEdit{QStringLiteral("a[D]b"), 0}));
    // With no token hit the result is empty, not an edit that leaves the text as it was.
    EXPECT_EQ(LyricTextEditing::removingChord(QStringLiteral("Hi"), 0, 0), std::nullopt);
    EXPECT_EQ(LyricTextEditing::removingChord(QStringLiteral("[C]"), 3, 0), std::nullopt);
}

TEST(LyricChordTokens, ToleratesUnpairedSurrogates)
{
    // The text is joined from single QChars because valid UTF-8 cannot hold a lone surrogate. The
    // stray first unit still counts as one, which puts the "[" at 2.
    const QString text = QChar(0xD83D) + QStringLiteral("a[C") + QChar(0xDE00) + QStringLiteral("]b");
    EXPECT_EQ(LyricTextEditing::chordToken(text, 3, 0),
              (LyricChordTokenMatch{2, 4, QStringLiteral("C") + QChar(0xDE00)}));
}

#include "Domain/Song/SongTitle.h"
#include "common/TitleCases.h"

#include <gtest/gtest.h>

using namespace zoduze;

namespace {

QString repeatedPiece(const char* piece, qsizetype times)
{
    return QString::fromUtf8(piece).repeated(times);
}

}  // namespace

// The catalogue counts code points, so a title must fit both 180 user-perceived characters and 180 code points.
TEST(SongTitle, FittedCutsWholeClustersToBothLimits)
{
    struct Row {
        const char* name;
        QString text;
        QString expected;
    };
    const Row rows[] = {
        {"short text kept as is", QStringLiteral(" Night drive "), QStringLiteral(" Night drive ")},
        {"empty", QString(), QString()},
        {"200 letters", repeatedPiece("a", 200), repeatedPiece("a", 180)},
        {"180 decomposed accents", repeatedPiece("e\u0301", 180), repeatedPiece("e\u0301", 90)},
        {"181 decomposed accents", repeatedPiece("e\u0301", 181), repeatedPiece("e\u0301", 90)},
        {"letters then accents", repeatedPiece("a", 100) + repeatedPiece("e\u0301", 100),
         repeatedPiece("a", 100) + repeatedPiece("e\u0301", 40)},
        {"an odd code point left over", QStringLiteral("a") + repeatedPiece("e\u0301", 100),
         QStringLiteral("a") + repeatedPiece("e\u0301", 89)},
        {"a pair of surrogates is one code point", repeatedPiece("\U0001F600", 200), repeatedPiece("\U0001F600", 180)},
        {"one cluster over the limit", QStringLiteral("e") + repeatedPiece("\u0301", 200), QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SongTitle::fitted(row.text), row.expected);
    }
}

// One rule for every place a title is shown or written: one line, no controls or direction overrides, a
// right-to-left title isolated, "Untitled song" when nothing shows; its plain form names files.
TEST(SongTitle, ShownByOneRule)
{
    for (const zoduze::testing::ShownTitleCase& row : zoduze::testing::shownTitleCases()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SongTitle::shown(row.title), row.shown);
        EXPECT_EQ(SongTitle::shown(SongTitle::shown(row.title)), row.shown);
        const QString plain = SongTitle::plain(row.title);
        EXPECT_EQ(plain.isEmpty(), row.shown == SongTitle::untitled);
        if (!plain.isEmpty()) {
            EXPECT_TRUE(row.shown.contains(plain));
        }
    }
    EXPECT_EQ(SongTitle::shown(QString()), SongTitle::untitled);
    EXPECT_EQ(SongTitle::shown(QStringLiteral("e\u0301t\u00E9")), QStringLiteral("e\u0301t\u00E9"));
    // Among right-to-left letters a mark keeps its place: it sets where the punctuation beside it goes.
    EXPECT_EQ(SongTitle::shown(QStringLiteral("\u05E9\u05D9\u05E8 2\u200F!")),
              QStringLiteral("\u2068\u05E9\u05D9\u05E8 2\u200F!\u2069"));
    EXPECT_EQ(SongTitle::fileName(QStringLiteral("Demo \u202Eevil.exe\u202C/2"), QStringLiteral("x")),
              QStringLiteral("Demo evil.exe-2"));
    EXPECT_EQ(SongTitle::fileName(QStringLiteral("\u200B"), QStringLiteral("Untitled")), QStringLiteral("Untitled"));
}

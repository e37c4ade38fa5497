#include "Domain/Song/SongTitle.h"

#include <gtest/gtest.h>

using namespace zoduze;

namespace {

QString repeated(const char* piece, qsizetype times)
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
        {"200 letters", repeated("a", 200), repeated("a", 180)},
        {"180 decomposed accents", repeated("e\u0301", 180), repeated("e\u0301", 90)},
        {"181 decomposed accents", repeated("e\u0301", 181), repeated("e\u0301", 90)},
        {"letters then accents", repeated("a", 100) + repeated("e\u0301", 100),
         repeated("a", 100) + repeated("e\u0301", 40)},
        {"an odd code point left over", QStringLiteral("a") + repeated("e\u0301", 100),
         QStringLiteral("a") + repeated("e\u0301", 89)},
        {"a pair of surrogates is one code point", repeated("\U0001F600", 200), repeated("\U0001F600", 180)},
        {"one cluster over the limit", QStringLiteral("e") + repeated("\u0301", 200), QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SongTitle::fitted(row.text), row.expected);
    }
}

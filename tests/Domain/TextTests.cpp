#include "Domain/Coding/Text.h"

#include <gtest/gtest.h>

using namespace zoduze;

TEST(TextRules, CanonicalEquivalence)
{
    const QString precomposed = QString::fromUtf8("caf\u00e9");
    const QString decomposed = QString::fromUtf8("cafe\u0301");
    EXPECT_TRUE(Text::canonicallyEqual(precomposed, decomposed));
    EXPECT_FALSE(Text::canonicallyEqual(precomposed, QStringLiteral("cafe")));
    EXPECT_FALSE(Text::canonicallyEqual(QStringLiteral("Cafe"), QStringLiteral("cafe")));
}

TEST(TextRules, GraphemeClusters)
{
    const QString decomposed = QString::fromUtf8("e\u0301a");
    EXPECT_EQ(Text::graphemeCount(decomposed), 2);
    EXPECT_EQ(Text::graphemeCount(QString::fromUtf8("👍🏽x")), 2);
    EXPECT_EQ(Text::graphemeCount(QStringLiteral("a\r\nb")), 3);
    EXPECT_EQ(Text::graphemeCount(QString()), 0);
    EXPECT_EQ(Text::graphemePrefix(decomposed, 1), QString::fromUtf8("e\u0301"));
    EXPECT_EQ(Text::graphemePrefix(QString::fromUtf8("👍🏽x"), 1), QString::fromUtf8("👍🏽"));
    EXPECT_EQ(Text::graphemePrefix(QStringLiteral("abc"), 5), QStringLiteral("abc"));
    EXPECT_EQ(Text::graphemeBoundaries(decomposed), (QList<qsizetype>{0, 2, 3}));
}

TEST(TextRules, TrimmingClasses)
{
    const QString text = QString::fromUtf8("\u00a0\t a b \u2003\n");
    EXPECT_EQ(Text::trimmedWhiteSpace(text), QStringLiteral("a b"));
    EXPECT_EQ(Text::trimmedHorizontalSpace(text), QString::fromUtf8("a b \u2003\n"));
    EXPECT_TRUE(Text::isBlank(QString::fromUtf8(" \n\u2028\u0085\t")));
    EXPECT_TRUE(Text::isBlank(QString()));
    EXPECT_FALSE(Text::isBlank(QStringLiteral(" x ")));
    // U+200B is a format character, not a space.
    EXPECT_FALSE(Text::isBlank(QString::fromUtf8("\u200b")));
}

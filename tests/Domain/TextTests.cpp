/*
 * Pins down the text rules: equality of accented spellings, user-visible characters, trimming,
 * strict reading of UTF-8 and numbers, cutting to a limit, and the written form of identifiers.
 * Most tests walk a table of inputs and expected results, with nullopt standing for refused input.
 * The later ones also check properties on the results, such as no cut falling inside a surrogate
 * pair, because a list of expected strings alone would not show them.
 */
#include "Domain/Coding/Text.h"

#include <gtest/gtest.h>

#include <QList>
#include <QUuid>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

using namespace zoduze;

TEST(TextRules, CanonicalEquivalence)
{
    // One code point against a letter followed by a combining accent. They look the same but
    // differ unit by unit, so a plain string comparison would call them unequal.
    const QString precomposed = QString::fromUtf8("caf\u00e9");
    const QString decomposed = QString::fromUtf8("cafe\u0301");
    EXPECT_TRUE(Text::canonicallyEqual(precomposed, decomposed));
    // Equivalence covers spelling only: neither a missing accent nor a different case is forgiven.
    EXPECT_FALSE(Text::canonicallyEqual(precomposed, QStringLiteral("cafe")));
    EXPECT_FALSE(Text::canonicallyEqual(QStringLiteral("Cafe"), QStringLiteral("cafe")));
}

TEST(TextRules, GraphemeClusters)
{
    const QString decomposed = QString::fromUtf8("e\u0301a");
    EXPECT_EQ(Text::graphemeCount(decomposed), 2);
    // The thumb and its skin tone are two code points in four UTF-16 units, but count as one
    // character.
    EXPECT_EQ(Text::graphemeCount(QString::fromUtf8("👍🏽x")), 2);
    // A carriage return with its line feed is a single cluster, hence three and not four.
    EXPECT_EQ(Text::graphemeCount(QStringLiteral("a\r\nb")), 3);
    EXPECT_EQ(Text::graphemeCount(QString()), 0);
    EXPECT_EQ(Text::graphemePrefix(decomposed, 1), QString::fromUtf8("e\u0301"));
    EXPECT_EQ(Text::graphemePrefix(QString::fromUtf8("👍🏽x"), 1), QString::fromUtf8("👍🏽"));
    // A count beyond the end gives the whole text.
    EXPECT_EQ(Text::graphemePrefix(QStringLiteral("abc"), 5), QStringLiteral("abc"));
    // Positions are in UTF-16 units and include both ends, so there is one more boundary than
    // there are characters.
    EXPECT_EQ(Text::graphemeBoundaries(decomposed), (QList<qsizetype>{0, 2, 3}));
}

TEST(TextRules, TrimmingClasses)
{
    // The no-break space in front goes in both forms of trimming. At the end, the horizontal form
    // meets the newline first and stops there, which also leaves the wide space before it.
    const QString text = QString::fromUtf8("\u00a0\t a b \u2003\n");
    EXPECT_EQ(Text::trimmedWhiteSpace(text), QStringLiteral("a b"));
    EXPECT_EQ(Text::trimmedHorizontalSpace(text), QString::fromUtf8("a b \u2003\n"));
    EXPECT_TRUE(Text::isBlank(QString::fromUtf8(" \n\u2028\u0085\t")));
    EXPECT_TRUE(Text::isBlank(QString()));
    EXPECT_FALSE(Text::isBlank(QStringLiteral(" x ")));
    // U+200B is a format character, not a space.
    EXPECT_FALSE(Text::isBlank(QString::fromUtf8("\u200b")));
}

TEST(TextRules, StrictUtf8RefusesWhatIsNotWellFormed)
{
    struct Row {
        const char* name;
        QByteArray bytes;
        std::optional<QString> text;
    };
    // The overlong rows spell NUL and a slash in more bytes than they need, and the surrogate rows
    // encode U+D800 and U+DFFF. The stray byte's literal is split because the hex escape would
    // otherwise take in the b. The last row shows that finding U+FFFD in the result is no proof of
    // bad input, since it can be encoded properly.
    const Row rows[] = {
        {"empty", QByteArray(), QString()},
        {"ascii", QByteArray("abc"), QStringLiteral("abc")},
        {"two-byte and four-byte", QByteArray("\xC3\xA9\xF0\x9F\x91\x8D"), QString::fromUtf8("é👍")},
        {"leading byte-order mark dropped", QByteArray("\xEF\xBB\xBFok"), QStringLiteral("ok")},
        {"overlong NUL", QByteArray("a\xC0\x80", 3), std::nullopt},
        {"overlong slash", QByteArray("\xE0\x80\xAF"), std::nullopt},
        {"encoded lone high surrogate", QByteArray("\xED\xA0\x80"), std::nullopt},
        {"encoded lone low surrogate", QByteArray("\xED\xBF\xBF"), std::nullopt},
        {"beyond U+10FFFF", QByteArray("\xF4\x90\x80\x80"), std::nullopt},
        {"stray continuation byte",
         QByteArray("a\x80"
                    "b"),
         std::nullopt},
        {"Latin-1 byte", QByteArray("caf\xE9"), std::nullopt},
        {"sequence cut short at the end", QByteArray("ok\xE2\x82"), std::nullopt},
        {"an encoded replacement character is text", QByteArray("\xEF\xBF\xBD"), QString(QChar::ReplacementCharacter)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Empty input yields a present, empty string, which is different from nullopt.
        EXPECT_EQ(Text::strictUtf8(row.bytes), row.text);
    }
}

TEST(TextRules, StrictIntegerTakesASignAndAsciiDigitsWithin64Bits)
{
    struct Row {
        const char16_t* text;
        std::optional<long long> value;
    };
    // The smallest value has a magnitude one greater than the largest, so reading the digits as a
    // positive number and negating afterwards would overflow on it.
    const Row rows[] = {
        {u"0", 0},
        {u"42", 42},
        {u"+5", 5},
        {u"-0", 0},
        {u"-17", -17},
        {u"007", 7},
        {u"9223372036854775807", std::numeric_limits<long long>::max()},
        {u"-9223372036854775808", std::numeric_limits<long long>::min()},
        {u"9223372036854775808", std::nullopt},  // 2^63
        {u"-9223372036854775809", std::nullopt},
        {u"99999999999999999999999999", std::nullopt},
        {u"", std::nullopt},
        {u"+", std::nullopt},
        {u"-", std::nullopt},
        {u"+-5", std::nullopt},
        {u"--5", std::nullopt},
        {u" 5", std::nullopt},
        {u"5 ", std::nullopt},
        {u"1e3", std::nullopt},
        {u"1.0", std::nullopt},
        {u"0x10", std::nullopt},
        {u"\u0665", std::nullopt},  // ARABIC-INDIC DIGIT FIVE
        {u"\uFF15", std::nullopt},  // FULLWIDTH DIGIT FIVE
    };
    for (const Row& row : rows) {
        const QString text = QString::fromUtf16(row.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(Text::strictInteger(text), row.value);
    }
}

TEST(TextRules, CLocaleDoubleReadsTheWholeTextWhateverTheProcessLocale)
{
    // A process locale with a decimal comma must not change what is read.
    struct NumericLocale {
        // Initialised before the constructor's body runs, so it holds the old locale. It has to be
        // a copy, because a later setlocale call may overwrite the returned text.
        std::string previous = std::setlocale(LC_NUMERIC, nullptr);
        NumericLocale() { std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); }  // left as it was when not installed
        // Runs however the test is left, including the early return of a failed ASSERT, so later
        // tests get their locale back.
        ~NumericLocale() { std::setlocale(LC_NUMERIC, previous.c_str()); }
    } commaLocale;
    struct Row {
        const char16_t* text;
        std::optional<double> value;
    };
    const Row rows[] = {
        {u"120", 120.0},         {u"92.5", 92.5},        {u"+7", 7.0},
        {u"-0.25", -0.25},       {u"1e3", 1000.0},       {u".5", 0.5},
        {u"0x1p4", 16.0},        {u"  60", 60.0},  // leading white space is skipped, as strtod does
        {u"92,5", std::nullopt}, {u"60 ", std::nullopt}, {u"60bpm", std::nullopt},
        {u"", std::nullopt},     {u" ", std::nullopt},   {u"\u0036\u0660", std::nullopt},
        {u"1e", std::nullopt},
    };
    for (const Row& row : rows) {
        const QString text = QString::fromUtf16(row.text);
        SCOPED_TRACE(text.toStdString());
        // Exact comparison works because the expected values are sums of powers of two, such as
        // 92.5 and 0.25.
        EXPECT_EQ(Text::cLocaleDouble(text), row.value);
    }
    EXPECT_EQ(Text::cLocaleDouble(u"inf"), std::numeric_limits<double>::infinity());
    // NaN is not equal to itself, so it cannot be a row in the table and is checked apart.
    const std::optional<double> nan = Text::cLocaleDouble(u"nan");
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(*nan));
    // The length is given explicitly; a view made from the bare literal would end at the NUL and
    // read a plain 5.
    EXPECT_EQ(Text::cLocaleDouble(QStringView(u"5\0", 2)), std::nullopt);  // an embedded NUL is a leftover
}

TEST(TextRules, GraphemePrefixWithinUtf8BytesCutsOnlyAtClusterBoundaries)
{
    // Three pictographs of four bytes each and two joiners of three bytes each.
    const QString family = QString::fromUtf8("👨‍👩‍👧");  // 18 bytes, one cluster
    struct Row {
        const char* name;
        QString text;
        qsizetype maxBytes;
        QString prefix;
    };
    // The budget counts bytes while the cut respects characters. In the first combining row, a
    // takes one byte and the accented e three, so a budget of 3 keeps only the a, although the
    // bare e would still have fitted.
    const Row rows[] = {
        {"fits whole", QStringLiteral("abc"), 3, QStringLiteral("abc")},
        {"ascii cut", QStringLiteral("abcdef"), 4, QStringLiteral("abcd")},
        {"two-byte letter straddling the budget", QString::fromUtf8("abé"), 3, QStringLiteral("ab")},
        {"combining mark kept with its letter", QString::fromUtf8("ae\u0301"), 3, QStringLiteral("a")},
        {"combining mark exactly fitting", QString::fromUtf8("ae\u0301x"), 4, QString::fromUtf8("ae\u0301")},
        {"cluster straddling the budget", QStringLiteral("a") + family + QStringLiteral("b"), 18, QStringLiteral("a")},
        {"cluster exactly fitting", QStringLiteral("a") + family + QStringLiteral("b"), 19,
         QStringLiteral("a") + family},
        {"nothing fits", family, 5, QString()},
        {"zero budget", QStringLiteral("a"), 0, QString()},
        {"empty", QString(), 4, QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString prefix = Text::graphemePrefixWithinUtf8Bytes(row.text, row.maxBytes);
        EXPECT_EQ(prefix, row.prefix);
        EXPECT_LE(prefix.toUtf8().size(), std::max<qsizetype>(row.maxBytes, 0));
    }
}

// Qt's finder puts a boundary inside the surrogate pair of some supplementary characters it does not know;
// no walk over the characters of a text ever stops there, so no cut leaves half a character.
TEST(TextRules, CharacterBoundariesNeverSplitASurrogatePair)
{
    // Written by code point, so that each supplementary character is certain to become a proper
    // surrogate pair in the string.
    const QString texts[] = {
        QString::fromUcs4(U"\u200Df\U00011FCB\U0001F3BD"),    QString::fromUcs4(U"\U000E0052wut\U00011FC6"),
        QString::fromUcs4(U"\U00011FE0\U00086EA7\U0001F74E"), QString::fromUcs4(U"\u0363\u200D\U00011FD9\U000C5397"),
        QString::fromUcs4(U"\u0320\u2010\U000111EC"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QList<qsizetype> boundaries = Text::graphemeBoundaries(text);
        // The last boundary equals the size, so the range is tested before the character is looked
        // up.
        for (const qsizetype at : boundaries)
            EXPECT_FALSE(at > 0 && at < text.size() && text.at(at).isLowSurrogate()) << at;
        EXPECT_EQ(Text::graphemeCount(text), boundaries.size() - 1);
        // A prefix holding half a pair would be changed by the repair, so being left unchanged
        // shows that it is whole.
        for (qsizetype count = 1; count < boundaries.size(); ++count)
            EXPECT_EQ(Text::wellFormed(Text::graphemePrefix(text, count)), Text::graphemePrefix(text, count));
    }
}

// However many marks come with a letter, the character keeps the letter and 30 of them (Unicode's stream-safe
// bound); a cut never leaves a joiner that would take in the character after it, and a text to insert is cut
// on its own side where it joins a character around it.
TEST(TextRules, ACharacterKeepsAtMostThirtyMarks)
{
    // Builds a run of one repeated mark, a combining acute accent unless another is given.
    const auto marks = [](qsizetype count, char16_t mark = 0x0301) { return QString(count, QChar(mark)); };
    const QString grin = QStringLiteral("\U0001F600");
    struct Row {
        const char* name;
        QString text;
        QString bounded;
    };
    // The limit is the base character and 30 marks, 31 code points in all. In the joiner row, the
    // face, 29 marks and the joiner make exactly 31; the joiner would then stand before the last
    // face and fuse with it, so it is dropped and 30 remain.
    const Row rows[] = {
        {"a letter with two million marks", u'a' + marks(2'097'152), u'a' + marks(30)},
        {"thirty marks stay", u'a' + marks(30) + u'b', u'a' + marks(30) + u'b'},
        {"each character on its own", u'a' + marks(40) + u'b' + marks(31), u'a' + marks(30) + u'b' + marks(30)},
        {"variation selectors", u'x' + marks(40, 0xFE0F), u'x' + marks(30, 0xFE0F)},
        {"a long line of short characters", QStringLiteral("e\u0301").repeated(1'000),
         QStringLiteral("e\u0301").repeated(1'000)},
        // Cut after its thirty-first code point, the sequence would end in a joiner that takes the next face in.
        {"no joiner left before a pictograph", grin + marks(29) + QChar(0x200D) + grin + marks(40) + grin,
         grin + marks(29) + grin},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString bounded = Text::withBoundedCharacters(row.text);
        EXPECT_EQ(bounded, row.bounded);
        const QList<qsizetype> boundaries = Text::graphemeBoundaries(bounded);
        // Boundaries count UTF-16 units, and a code point takes at most two of them, hence the
        // doubled limit.
        for (qsizetype i = 1; i < boundaries.size(); ++i)
            EXPECT_LE(boundaries[i] - boundaries[i - 1], 2 * Text::maximumCharacterCodePoints);
    }

    // The result to expect is the part of the inserted text that is kept, without its
    // surroundings.
    struct Insertion {
        const char* name;
        QString before;
        QString inserted;
        QString after;
        QString kept;
    };
    // A letter with 20 marks has room for 10 more, so of 20 inserted marks 10 stay and the b after
    // them starts a character of its own. In the row with marks that follow, b takes all 30 and is
    // exactly full, so nothing is cut.
    const Insertion insertions[] = {
        {"a word", QStringLiteral("la "), QStringLiteral("la"), QStringLiteral(" la"), QStringLiteral("la")},
        {"marks pasted on a letter", QStringLiteral("a"), marks(2'097'152), QString(), marks(30)},
        {"marks typed on a full letter", u'a' + marks(30), marks(1), QString(), QString()},
        {"marks joining the letter before", u'a' + marks(20), marks(20) + u'b', QString(), marks(10) + u'b'},
        {"a letter before marks that follow", QString(), QStringLiteral("xb"), marks(30), QStringLiteral("xb")},
        {"a mark on a letter that has room", u'a' + marks(20), marks(1) + u'c', marks(0), marks(1) + u'c'},
    };
    for (const Insertion& row : insertions) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Text::boundedInsertion(row.before, row.inserted, row.after), row.kept);
    }
}

// Identifiers are written in upper case without braces; parsing the text gives the identifier back.
TEST(TextRules, UuidTextIsTheUpperCaseFormWithoutBraces)
{
    // The nil identifier, the one with all bits set, and a fixed one with mixed digits. The fixed
    // one must stay third, as the last check finds it by position.
    QList<QUuid> ids{QUuid(), QUuid::fromString(u"{ffffffff-ffff-ffff-ffff-ffffffffffff}"),
                     QUuid::fromString(u"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9")};
    for (int i = 0; i < 64; ++i) ids.append(QUuid::createUuid());
    for (const QUuid& id : ids) {
        SCOPED_TRACE(id.toString().toStdString());
        EXPECT_EQ(Text::uuidText(id), id.toString(QUuid::WithoutBraces).toUpper());
        EXPECT_EQ(Text::parseUuid(Text::uuidText(id)), id);
    }
    EXPECT_EQ(Text::uuidText(ids[2]), QStringLiteral("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"));
}

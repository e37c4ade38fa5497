#include "Domain/Coding/FileName.h"

#include "Domain/Coding/Text.h"
#include "Domain/Song/SongTitle.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <random>

using namespace zoduze;

// One rule names every file and folder the program makes, whatever the text: characters other systems refuse
// and invisible ones become "-", a name never starts with a dot, a reserved device name is set apart, and a
// cut falls between user-perceived characters, never inside an accented letter or an emoji sequence.
TEST(FileName, OneRuleForEveryName)
{
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");  // 25 bytes
    struct Row {
        const char* name;
        QString text;
        QString expected;
    };
    const Row rows[] = {
        {"separators", QStringLiteral("AC/DC: Live"), QStringLiteral("AC-DC- Live")},
        {"backslash", QStringLiteral("Demo \\ take two"), QStringLiteral("Demo - take two")},
        {"a comma stays", QStringLiteral("Love, Hate (Demo)"), QStringLiteral("Love, Hate (Demo)")},
        {"accents stay", QStringLiteral(" Caf\u00E9 Ni\u00F1o "), QStringLiteral("Caf\u00E9 Ni\u00F1o")},
        {"refused runs collapse", QStringLiteral("What? \"Yes\" <no> | *"), QStringLiteral("What-Yes-no")},
        {"tab and line break", QStringLiteral("Tab\tand\nline"), QStringLiteral("Tab-and-line")},
        {"an override", QStringLiteral("Summer\u202Efdp.exe"), QStringLiteral("Summer-fdp.exe")},
        {"a leading dot", QStringLiteral(".38 Special"), QStringLiteral("38 Special")},
        {"a trailing dot", QStringLiteral("Demo v1."), QStringLiteral("Demo v1")},
        {"a reserved name", QStringLiteral("nul.wav"), QStringLiteral("nul_.wav")},
        {"a reserved name before more dots", QStringLiteral("con.live.wav"), QStringLiteral("con_.live.wav")},
        {"a reserved name left by the cut", QStringLiteral("cona") + QString(60, QChar(0x0301)),
         QStringLiteral("con_")},
        {"a mark on a leading dot goes with it", QStringLiteral("...\u0301abc"), QStringLiteral("abc")},
        {"another script", QStringLiteral("\u591C\u306E\u6B4C"), QStringLiteral("\u591C\u306E\u6B4C")},
        {"joined emoji stay whole", family + QStringLiteral(" Home"), family + QStringLiteral(" Home")},
        {"nothing left", QStringLiteral("???"), QStringLiteral("fallback")},
        {"blank", QStringLiteral("   "), QStringLiteral("fallback")},
        // 99 letters and an accented letter of two bytes: the limit falls inside the accent.
        {"cut inside an accented letter", QString(99, u'a') + QStringLiteral("\u00E9"), QString(99, u'a')},
        {"cut inside a decomposed letter", QString(98, u'a') + QStringLiteral("e\u0301"), QString(98, u'a')},
        {"cut inside an emoji sequence", QString(90, u'a') + family, QString(90, u'a')},
        {"a file keeps its extension", QString(40, QChar(0x591C)) + QStringLiteral(".m4a"),
         QString(32, QChar(0x591C)) + QStringLiteral(".m4a")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = FileName::safe(row.text, QStringLiteral("fallback"));
        EXPECT_EQ(name, row.expected);
        EXPECT_LE(name.toUtf8().size(), FileName::maximumBytes);
        // A name already made is its own name: a store finds the files it named before.
        EXPECT_EQ(FileName::safe(name, QStringLiteral("other")), name);
    }
}

namespace {

// Pieces of titles as people and fuzzers write them: reserved device names, dots and dashes, marks on their
// own and in runs, emoji sequences, supplementary characters Qt's boundary finder cuts in two, tags, private
// and unassigned characters, controls, separators, long runs that force the cut, and extensions.
const char16_t* const titlePieces[] = {
    u"con",
    u"NUL",
    u"lpt1",
    u"com9",
    u"aux",
    u".",
    u"..",
    u" ",
    u"-",
    u"a",
    u"Song",
    u"\u00E9",
    u"e\u0301",
    u"\u0301",
    u"\u0300\u0300\u0300\u0300\u0300\u0300\u0300\u0300\u0300\u0300",
    u"\U0001F44D\U0001F3FD",
    u"\U0001F468\u200D\U0001F469\u200D\U0001F467",
    u"\u200D",
    u"\U000E0041",
    u"\uE000",
    u"\U00011FCB",
    u"\U000111EC",
    u"\u0378",
    u"\u202E",
    u"\t",
    u"/",
    u":",
    u"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
    u"\u591C\u591C\u591C\u591C\u591C\u591C\u591C\u591C",
    u".m4a",
    u".vtr",
    u".live",
    u".wav",
    u"\u0600",
    u"\u00DF",
};

QString generatedTitle(std::mt19937& random)
{
    std::uniform_int_distribution<std::size_t> pick(0, std::size(titlePieces) - 1);
    QString title;
    for (int count = 1 + int(random() % 14); count > 0; --count) title += QString::fromUtf16(titlePieces[pick(random)]);
    // Now and then half a surrogate pair, as a damaged file may hold.
    if (random() % 20 == 0) title.insert(qsizetype(random() % (title.size() + 1)), QChar(0xD800));
    return title;
}

// What every name the rule gives holds: well-formed, within the byte limit, its own name again, never a
// device name before its first dot, only characters that may stand in a name (joiners inside a character), and
// cut between characters, so that it starts with one that shows.
std::string escapedForTrace(const QString& text)
{
    std::string out;
    for (const uint c : text.toUcs4()) {
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            out += QStringLiteral("<%1>").arg(c, 0, 16).toStdString();
        }
    }
    return out;
}

void expectSoundName(const QString& name)
{
    SCOPED_TRACE(escapedForTrace(name) + " again " + escapedForTrace(FileName::safe(name, QStringLiteral("other"))));
    static const QRegularExpression device(QStringLiteral("^(con|prn|aux|nul|com[0-9]|lpt[0-9])$"),
                                           QRegularExpression::CaseInsensitiveOption);
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(Text::wellFormed(name), name);
    EXPECT_LE(name.toUtf8().size(), FileName::maximumBytes);
    EXPECT_EQ(FileName::safe(name, QStringLiteral("other")), name);
    EXPECT_EQ(SongTitle::fileName(name, QStringLiteral("other")), name);
    EXPECT_FALSE(device.match(name.left(name.indexOf(u'.'))).hasMatch());
    const QList<uint> points = name.toUcs4();
    EXPECT_TRUE(Text::beginsVisibly(points.constFirst()));
    for (const uint c : points) {
        const bool joiner = c == 0x200C || c == 0x200D || (c >= 0xE0020 && c <= 0xE007F);
        EXPECT_TRUE(FileName::isPortable(c) || joiner) << c;
    }
    EXPECT_FALSE(name.startsWith(u'.') || name.startsWith(u'-') || name.startsWith(u' '));
    EXPECT_FALSE(name.endsWith(u'.') || name.endsWith(u' '));
}

}  // namespace

// Titles made of the pieces fuzzing found faults with: every name the rule gives them is sound.
TEST(FileName, EveryGeneratedTitleGivesASoundName)
{
    std::mt19937 random(2024);
    for (int trial = 0; trial < 4'000; ++trial) {
        const QString title = generatedTitle(random);
        SCOPED_TRACE(escapedForTrace(title));
        expectSoundName(FileName::safe(title, QStringLiteral("fallback")));
        expectSoundName(SongTitle::fileName(title, QStringLiteral("fallback")));
        if (HasFailure()) return;
    }
}

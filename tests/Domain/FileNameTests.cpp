#include "Domain/Coding/FileName.h"

#include <gtest/gtest.h>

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

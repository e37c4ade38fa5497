#pragma once

#include <QList>
#include <QString>

// Titles a song can hold that must not show or be written as stored (reachable from a song package, an idea
// converted or a file imported), each with how the one title rule shows it wherever a title goes.
namespace zoduze::testing {

struct ShownTitleCase {
    const char* name;
    QString title;
    QString shown;
};

inline const QList<ShownTitleCase>& shownTitleCases()
{
    static const QList<ShownTitleCase> cases{
        {"override", QStringLiteral("Demo \u202Eevil.exe\u202C take 2"), QStringLiteral("Demo evil.exe take 2")},
        {"isolate", QStringLiteral("Night \u2067Day\u2069 Song"), QStringLiteral("Night Day Song")},
        // A right-to-left mark in a title without right-to-left letters can only turn what follows it round.
        {"mark", QStringLiteral("Summer\u202Efdp.exe\u200F 2"), QStringLiteral("Summerfdp.exe 2")},
        {"right to left", QStringLiteral("\u05E9\u05D9\u05E8 \u202E2026"),
         QStringLiteral("\u2068\u05E9\u05D9\u05E8 2026\u2069")},
        {"line break", QStringLiteral("Verse\nTwo\r\nThree\u2028Four"), QStringLiteral("Verse Two Three Four")},
        {"tab", QStringLiteral("Left\tRight"), QStringLiteral("Left Right")},
        {"controls", QStringLiteral("Bell\u0007 \u0001Song\u007F\u009B"), QStringLiteral("Bell Song")},
        {"invisible only", QStringLiteral("\u200B\u2060\u200D\u202E"), QStringLiteral("Untitled song")},
        {"combining only", QStringLiteral("\u0301\u0308"), QStringLiteral("Untitled song")},
        {"blank", QStringLiteral(" \t\n "), QStringLiteral("Untitled song")},
    };
    return cases;
}

}  // namespace zoduze::testing

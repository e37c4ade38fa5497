#include "RealisticSong.h"

#include <QStringList>

#include <iterator>

namespace zoduze {
namespace {

// Precomposed and decomposed letters side by side ("e\u0301", "o\u0308", "a\u0323"), so a reader that
// normalises or measures text meets both forms.
const char* const verseLines[] = {
    "[D]L’été s’en va, [A]déjà l’hiver ar[Bm]rive",
    "“[G]Où es-tu?” dis-je au [D]vent du [A]soir",
    "Se[Em]ñor, la niña [A]baila en el jar[D]dín",
    "Über die [G]Brücke, müde und al[D]lein",
    "[Bm]Cafe\u0301 au lait at the [F#m]harbour’s [G]edge",
    "Zoe\u0308 sang “[D]don’t you go” to the [A]grey",
    "[G]Ha\u0300 No\u0323i rain on the [D]window [A]pane",
    "I’m [Bm]waitin’ — still [G]waitin’ — by the [D]sea",
    "[D]Ærø’s lights and [A]Smørrebrød at [Bm]dawn",
    "The [G]fiddler’s “last” re[D]frain, nai\u0308ve and [A]slow",
};
const char* const chorusLines[] = {
    "[G]Sing it [D]once, sing it [A]twice, “à bientôt”",
    "[Em]Até logo, cora[A]ção, we’ll [D]meet again",
    "[G]Ça ira, ça [D]ira, the [Bm]river’s wide",
    "[Em]Hold the [A]line — [D]hold the light",
};
const char* const preChorusLines[] = {
    "[Em]And the [F#m]tide turns ‘round",
    "[G]Über[A]all, über[D]all",
};

}  // namespace

const QByteArray& realisticChordProSong()
{
    static const QByteArray song = [] {
        QStringList lines{
            QStringLiteral("{title: Les Feuilles d’Été}"),
            QStringLiteral("{subtitle: A medley “for the long road”}"),
            QStringLiteral("{key: D}"),
            QStringLiteral("{capo: 2}"),
            QStringLiteral("{tempo: 96}"),
            QStringLiteral("{time: 6/8}"),
            QStringLiteral("{copyright: © Zoë Müller & José Núñez}"),
            QString(),
        };
        const auto section = [&](const char* type, const QString& label, const char* const* pool, int poolSize,
                                 int count, int offset) {
            lines.append(QStringLiteral("{start_of_%1: %2}").arg(QLatin1StringView(type), label));
            for (int i = 0; i < count; ++i) lines.append(QString::fromUtf8(pool[(offset + i * 3) % poolSize]));
            lines.append(QStringLiteral("{end_of_%1}").arg(QLatin1StringView(type)));
            lines.append(QString());
        };
        // A round of the medley: a chord-only intro line, verse, pre-chorus, chorus and a performer's note;
        // 33 lines. Rounds repeat while a whole one fits, then an outro takes the lines that are left.
        constexpr int roundLines = 33;
        for (int round = 0; int(lines.size()) + roundLines + 3 <= realisticSongLineCount; ++round) {
            lines.append(QStringLiteral("[D] [A] [Bm] [G]"));
            lines.append(QString());
            section("verse", QStringLiteral("Couplet %1").arg(round + 1), verseLines, std::size(verseLines), 8, round);
            section("pre_chorus", QStringLiteral("Pré-refrain"), preChorusLines, std::size(preChorusLines), 4, 0);
            section("chorus", QStringLiteral("Refrain"), chorusLines, std::size(chorusLines), 8, 0);
            lines.append(
                QStringLiteral("{comment: Round %1 — let it breathe, “piano” until the bridge}").arg(round + 1));
            lines.append(QString());
        }
        const int outroLines = realisticSongLineCount - int(lines.size()) - 2;
        section("outro", QStringLiteral("Coda"), verseLines, std::size(verseLines), outroLines, 0);
        lines.removeLast();  // the outro's trailing blank line: the file ends with its last directive
        QByteArray bytes = lines.join(u'\n').toUtf8();
        bytes.append('\n');
        return bytes;
    }();
    return song;
}

}  // namespace zoduze

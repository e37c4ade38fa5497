#include "Domain/ChordPro.h"

#include <benchmark/benchmark.h>

using namespace zoduze;

namespace {

// About 125 KB: a title and properties, then 250 sections of eight chorded lines each.
QString chordedSong()
{
    const char* const types[] = { "verse", "chorus", "bridge", "pre_chorus" };
    const char* const lines[] = {
        "[G]When the night has [D/F#]come and the [Em]land is dark [C]now",
        "And the [G]moon is the [D]only light [C]we will [G]see",
        "[Am7]No I won't be a[D]fraid, oh [G]no I won't be [Em]afraid",
        "Just as [C]long as you [D]stand, [G]stand by [C]me [G]",
    };
    QString text = QStringLiteral("{title: Stand}\n{key: G}\n{capo: 2}\n{tempo: 118}\n{time: 4/4}\n\n");
    for (int section = 0; section < 250; ++section) {
        const QString type = QString::fromLatin1(types[section % 4]);
        text += QStringLiteral("{start_of_%1: Part %2}\n").arg(type).arg(section + 1);
        for (int line = 0; line < 8; ++line)
            text += QString::fromUtf8(lines[line % 4]) + u'\n';
        text += QStringLiteral("{end_of_%1}\n\n").arg(type);
    }
    return text;
}

void BM_ChordProParseAndPrint(benchmark::State& state)
{
    const QString text = chordedSong();
    const qint64 bytes = text.toUtf8().size();
    for (auto _ : state) {
        ChordProParseResult result = ChordPro::parse(text);
        QString printed = ChordPro::serialize(result.document, result.title);
        benchmark::DoNotOptimize(printed);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ChordProParseAndPrint)->Unit(benchmark::kMillisecond);

} // namespace

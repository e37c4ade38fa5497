#include "Domain/ChordPro.h"
#include "Domain/Text.h"
#include "Exports/StudioExportService.h"

#include <benchmark/benchmark.h>

using namespace zoduze;

namespace {

// 2,000 chorded lines in 250 sections of eight, with every sheet property set.
SongRecord longSong()
{
    const char* const lines[] = {
        "[G]When the night has [D/F#]come and the [Em]land is dark [C]now",
        "And the [G]moon is the [D]only light [C]we will [G]see",
        "[Am7]No I won't be a[D]fraid, oh [G]no I won't be [Em]afraid",
        "Just as [C]long as you [D]stand, [G]stand by [C]me [G]",
    };
    ZoduzeSongDocumentV1 document;
    document.properties.key = QStringLiteral("G");
    document.properties.capo = 2;
    document.properties.tempoBPM = 118;
    document.properties.timeSignature = QStringLiteral("4/4");
    for (int section = 0; section < 250; ++section) {
        QList<SongLine> sectionLines;
        for (int line = 0; line < 8; ++line)
            sectionLines.append(ChordPro::parseInlineLine(QString::fromUtf8(lines[line % 4]), Text::newUuid()));
        document.blocks.append(SongSection::make(Text::newUuid(), section % 2 ? SongSectionType::chorus : SongSectionType::verse,
                                                 QStringLiteral("Part %1").arg(section + 1), sectionLines));
    }
    SongRecord song;
    song.id = Text::newUuid();
    song.title = QStringLiteral("Stand");
    song.document = document;
    return song;
}

void BM_PdfLyricSheetOf2000Lines(benchmark::State& state)
{
    const SongRecord song = longSong();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = StudioExportService::pdfData(song);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["pdfBytes"] = double(bytes);
}
BENCHMARK(BM_PdfLyricSheetOf2000Lines)->Unit(benchmark::kMillisecond);

}  // namespace

/*
 * Times the making of a PDF lyric sheet and sets it beside a minimal cairo and Pango sheet as the
 * floor. The first benchmarks run inside this process and write to memory, one through the export
 * service and one through the floor's drawing code. The last ones start both programs as separate
 * processes on the same ChordPro file and compare their whole running times. The songs are either
 * a generated one of 2,000 lines or the shared realistic one, and the PDF sizes are reported as
 * counters beside the times.
 */
#include "AlternatingRuns.h"
#include "Domain/Coding/Text.h"
#include "Domain/Song/ChordPro.h"
#include "Exports/StudioExportService.h"
#include "RealisticSong.h"
#include "processes/SheetFloor.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <string_view>

using namespace zoduze;

namespace {

// The four chorded lines the long song repeats.
const char* const longSongLines[] = {
    "[G]When the night has [D/F#]come and the [Em]land is dark [C]now",
    "And the [G]moon is the [D]only light [C]we will [G]see",
    "[Am7]No I won't be a[D]fraid, oh [G]no I won't be [Em]afraid",
    "Just as [C]long as you [D]stand, [G]stand by [C]me [G]",
};

// 2,000 chorded lines in 250 sections of eight, with every sheet property set.
SongRecord longSong()
{
    // longChordPro() writes this same song as ChordPro text. Title, properties, section kinds,
    // labels and lines have to change in both places, or the in-process and whole-process figures
    // for 2,000 lines describe different songs.
    ZoduzeSongDocumentV1 document;
    document.properties.key = QStringLiteral("G");
    document.properties.capo = 2;
    document.properties.tempoBPM = 118;
    document.properties.timeSignature = QStringLiteral("4/4");
    for (int section = 0; section < 250; ++section) {
        QList<SongLine> sectionLines;
        for (int line = 0; line < 8; ++line)
            sectionLines.append(ChordPro::parseInlineLine(QString::fromUtf8(longSongLines[line % 4]), Text::newUuid()));
        // Even indexes are verses and odd ones choruses, while labels count from one: index 0 is
        // the verse "Part 1", index 1 the chorus "Part 2".
        document.blocks.append(SongSection::make(Text::newUuid(),
                                                 section % 2 ? SongSectionType::chorus : SongSectionType::verse,
                                                 QStringLiteral("Part %1").arg(section + 1), sectionLines));
    }
    SongRecord song;
    song.id = Text::newUuid();
    song.title = QStringLiteral("Stand");
    song.document = document;
    return song;
}

SongRecord realisticSong()
{
    ChordProParseResult parsed = ChordPro::parse(QString::fromUtf8(realisticChordProSong()));
    SongRecord song;
    song.id = Text::newUuid();
    song.title = parsed.title.value_or(QString());
    song.document = parsed.document;
    return song;
}

void BM_PdfLyricSheet(benchmark::State& state, SongRecord (*makeSong)())
{
    // The song is built or parsed here, before the loop, so the figure covers only the export from
    // a ready record.
    const SongRecord song = makeSong();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = StudioExportService::pdfData(song);
        // Overwritten on each pass, not summed: the counter is the size of one PDF.
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["pdfBytes"] = double(bytes);
}
BENCHMARK_CAPTURE(BM_PdfLyricSheet, Of2000Lines, longSong)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PdfLyricSheet, OfRealisticSong, realisticSong)->Unit(benchmark::kMillisecond);

// The floor for the sheet above (processes/SheetFloor.h), writing its PDF to memory from the song's plain
// ChordPro text.
cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length)
{
    // The closure is the QByteArray given when the surface was created. Cairo hands over the PDF
    // in pieces, so each one is appended after the last.
    static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), qsizetype(length));
    return CAIRO_STATUS_SUCCESS;
}

void BM_CairoPangoLayoutOfRealisticSong(benchmark::State& state)
{
    const QByteArray& text = realisticChordProSong();
    qint64 bytes = 0;
    int pages = 0;
    int paragraphs = 0;
    for (auto _ : state) {
        // Reset on each pass so that the counter gives the paragraphs of one sheet, not of all
        // passes together.
        paragraphs = 0;
        // Declared before the surface, because cairo writes into it until the surface is finished.
        QByteArray pdf;
        // The size is in points, 72 to the inch: 612 by 792 is a US Letter page of 8.5 by 11
        // inches.
        cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendTo, &pdf, 612, 792);
        {
            // This block destroys the sheet before the surface it draws on is finished and
            // released.
            sheetfloor::Sheet sheet(surface);
            // The plain text is split into paragraphs inside the timed loop, whereas
            // BM_PdfLyricSheet starts from a song that is already parsed.
            sheetfloor::chordProParagraphs(std::string_view(text.constData(), std::size_t(text.size())),
                                           [&](int style, const char* utf8, int length) {
                                               sheet.paragraph(style, utf8, length);
                                               ++paragraphs;
                                           });
            pages = sheet.finish();
        }
        // Finishing makes cairo write out the rest of the PDF through appendTo, so the size is
        // complete only after this call.
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["pdfBytes"] = double(bytes);
    state.counters["pages"] = pages;
    state.counters["paragraphs"] = paragraphs;
    state.counters["songBytes"] = double(text.size());
}
BENCHMARK(BM_CairoPangoLayoutOfRealisticSong)->Unit(benchmark::kMillisecond);

// The sheet as whole processes: the program's own export (ZoduzePdfSheetProcess, which reads the song's
// ChordPro file) beside the minimal cairo and Pango program (CairoPangoSheetProcess, which reads the same
// file and makes its paragraphs from the plain text), each started anew, writing its PDF to a file, the two alternating. The timed
// figure is the program's process; floor_ms the minimal one's and ratio the one over the other.
QString longChordPro()
{
    QString text = QStringLiteral("{title: Stand}\n{key: G}\n{capo: 2}\n{tempo: 118}\n{time: 4/4}\n");
    for (int section = 0; section < 250; ++section) {
        const QString kind = section % 2 ? QStringLiteral("chorus") : QStringLiteral("verse");
        // The first arg() fills the kind and the second the number, so section 0 opens with
        // {start_of_verse: Part 1}.
        text += QStringLiteral("{start_of_%1: Part %2}\n").arg(kind).arg(section + 1);
        for (int line = 0; line < 8; ++line) text += QString::fromUtf8(longSongLines[line % 4]) + u'\n';
        text += QStringLiteral("{end_of_%1}\n").arg(kind);
    }
    return text;
}

QString realisticChordPro()
{
    return QString::fromUtf8(realisticChordProSong());
}

void BM_PdfSheetWholeProcess(benchmark::State& state, QString (*chordPro)())
{
    QTemporaryDir folder;
    const QString songPath = folder.filePath(QStringLiteral("song.chordpro"));
    {
        // The block closes the file before any program starts, so the buffered text is on disk
        // when the child processes read it.
        QFile song(songPath);
        if (!song.open(QIODevice::WriteOnly)) {
            state.SkipWithError("The song file could not be written");
            return;
        }
        song.write(chordPro().toUtf8());
    }
    // Both programs are looked for in the folder of this benchmark's own executable.
    const QString programs = QCoreApplication::applicationDirPath();
    // Runs one program to its end and returns the elapsed seconds. The clock starts before the
    // process is created, so starting up, reading the song and writing the PDF all count.
    const auto run = [&](const QString& program, const QString& input, const QString& output) {
        QElapsedTimer clock;
        clock.start();
        QProcess process;
        process.start(programs + u'/' + program, {input, folder.filePath(output)});
        // A program that cannot start, takes over 60 seconds, crashes or returns a nonzero code
        // counts as failed.
        const bool ran = process.waitForFinished(60'000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
        // This marks the benchmark as failed but does not leave the function; the elapsed time is
        // still returned.
        if (!ran) state.SkipWithError(qPrintable(program + QStringLiteral(" failed")));
        return double(clock.nsecsElapsed()) / 1e9;
    };
    const auto ours = [&] {
        return run(QStringLiteral("ZoduzePdfSheetProcess"), songPath, QStringLiteral("ours.pdf"));
    };
    const auto floor = [&] {
        return run(QStringLiteral("CairoPangoSheetProcess"), songPath, QStringLiteral("floor.pdf"));
    };
    // One run of each is made first and its time dropped, so the cost of first loading the
    // programs and their libraries from disk stays out of the timed pairs.
    ours();
    floor();
    bench::alternateWithFloor(state, ours, floor);
    // Each run writes to the same name, so these are the sizes of the last PDFs. They are read
    // here because the temporary folder is deleted when the function returns.
    state.counters["oursBytes"] = double(QFile(folder.filePath(QStringLiteral("ours.pdf"))).size());
    state.counters["floorBytes"] = double(QFile(folder.filePath(QStringLiteral("floor.pdf"))).size());
}
// Manual time makes the reported figure the one the benchmark sets itself, not the loop's own
// duration, which would include the floor's process as well.
BENCHMARK_CAPTURE(BM_PdfSheetWholeProcess, OfRealisticSong, realisticChordPro)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);
// The long song gets half as many iterations as the realistic one.
BENCHMARK_CAPTURE(BM_PdfSheetWholeProcess, Of2000Lines, longChordPro)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

}  // namespace

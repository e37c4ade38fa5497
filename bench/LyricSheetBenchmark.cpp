#include "Domain/Coding/Text.h"
#include "Domain/Song/ChordPro.h"
#include "Exports/StudioExportService.h"
#include "RealisticSong.h"

#include <benchmark/benchmark.h>

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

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
    const SongRecord song = makeSong();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = StudioExportService::pdfData(song);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["pdfBytes"] = double(bytes);
}
BENCHMARK_CAPTURE(BM_PdfLyricSheet, Of2000Lines, longSong)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PdfLyricSheet, OfRealisticSong, realisticSong)->Unit(benchmark::kMillisecond);

// The floor for the sheet above: the shortest cairo and Pango program that puts the same text in the same
// fonts down US Letter pages of a PDF in memory, one layout per paragraph, and nothing else (no styled
// runs, no line-by-line page breaks, no page numbers).
struct PlainParagraph {
    QByteArray utf8;
    int style;  // index into the fonts and colours below: title, properties, heading, lyric
};

QList<PlainParagraph> sheetParagraphs(const SongRecord& song)
{
    const SongProperties& p = song.document.properties;
    QStringList facts;
    if (p.key) facts.append(u"Key "_qs + *p.key);
    if (p.capo) facts.append(u"Capo "_qs + QString::number(*p.capo));
    if (p.tempoBPM) facts.append(QString::number(*p.tempoBPM) + u" BPM"_qs);
    if (p.timeSignature) facts.append(*p.timeSignature);
    QList<PlainParagraph> paragraphs{{song.title.toUtf8(), 0}, {facts.join(u"   •   "_qs).toUtf8(), 1}, {{}, 1}};
    for (const SongSection& section : song.document.sections()) {
        paragraphs.append({section.label.toUpper().toUtf8(), 2});
        for (const SongLine& line : section.lines) paragraphs.append({line.inlineChordText().toUtf8(), 3});
        paragraphs.append({{}, 3});
    }
    return paragraphs;
}

PangoFontDescription* absoluteFont(const char* families, double points, PangoWeight weight)
{
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, families);
    pango_font_description_set_weight(description, weight);
    pango_font_description_set_absolute_size(description, points * PANGO_SCALE);
    return description;
}

cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), qsizetype(length));
    return CAIRO_STATUS_SUCCESS;
}

void BM_CairoPangoLayoutOfRealisticSong(benchmark::State& state)
{
    const QList<PlainParagraph> paragraphs = sheetParagraphs(realisticSong());
    PangoFontDescription* const fonts[] = {
        absoluteFont("DejaVu Serif,serif", 28, PANGO_WEIGHT_SEMIBOLD),
        absoluteFont("DejaVu Sans Mono,monospace", 9, PANGO_WEIGHT_NORMAL),
        absoluteFont("DejaVu Sans Mono,monospace", 9, PANGO_WEIGHT_SEMIBOLD),
        absoluteFont("DejaVu Serif,serif", 15, PANGO_WEIGHT_NORMAL),
    };
    const double shade[] = {0.12, 1.0 / 3, 0.6, 0};  // grey levels: what colour the text has costs nothing here
    qint64 bytes = 0;
    int pages = 0;
    for (auto _ : state) {
        QByteArray pdf;
        cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendTo, &pdf, 612, 792);
        cairo_t* cr = cairo_create(surface);
        PangoLayout* layout = pango_cairo_create_layout(cr);
        pango_layout_set_width(layout, 496 * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        double filled = 0;
        pages = 1;
        for (const PlainParagraph& paragraph : paragraphs) {
            pango_layout_set_font_description(layout, fonts[paragraph.style]);
            pango_layout_set_text(layout, paragraph.utf8.constData(), int(paragraph.utf8.size()));
            int width = 0, height = 0;
            pango_layout_get_size(layout, &width, &height);
            if (filled > 0 && filled + double(height) / PANGO_SCALE > 676) {
                cairo_show_page(cr);
                filled = 0;
                ++pages;
            }
            cairo_set_source_rgb(cr, shade[paragraph.style], shade[paragraph.style], shade[paragraph.style]);
            cairo_move_to(cr, 58, 58 + filled);
            pango_cairo_show_layout(cr, layout);
            filled += double(height) / PANGO_SCALE;
        }
        cairo_show_page(cr);
        g_object_unref(layout);
        cairo_destroy(cr);
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    for (PangoFontDescription* font : fonts) pango_font_description_free(font);
    state.counters["pdfBytes"] = double(bytes);
    state.counters["pages"] = pages;
}
BENCHMARK(BM_CairoPangoLayoutOfRealisticSong)->Unit(benchmark::kMillisecond);

}  // namespace

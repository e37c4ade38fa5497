// The printable lyric sheet: the styled sheet text laid out by Pango, line by line onto US Letter pages
// of a cairo PDF surface.
#include "Domain/Song/SongDocumentLogic.h"
#include "Exports/StudioExportService.h"

#include <QStringList>

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>

namespace zoduze::StudioExportService {
namespace {

constexpr double pageWidth = 612;
constexpr double pageHeight = 792;
constexpr double margin = 58;
constexpr double frameWidth = 496;
constexpr double frameHeight = 676;
constexpr double pageNumberX = 302;
constexpr double pageNumberBaselineFromBottom = 32;

struct Colour {
    double red, green, blue;
};

constexpr Colour titleColour{0.12, 0.12, 0.12};
constexpr Colour propertiesColour{1.0 / 3, 1.0 / 3, 1.0 / 3};
constexpr Colour headingColour{0.6, 0.4, 0.2};
constexpr Colour lyricColour{0, 0, 0};
constexpr Colour pageNumberColour{0.5, 0.5, 0.5};

template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using FontDescription =
    std::unique_ptr<PangoFontDescription, Deleter<PangoFontDescription, pango_font_description_free>>;
using Surface = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using Context = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;
using LayoutIterator = std::unique_ptr<PangoLayoutIter, Deleter<PangoLayoutIter, pango_layout_iter_free>>;

void unrefObject(PangoLayout* layout)
{
    g_object_unref(layout);
}
using Layout = std::unique_ptr<PangoLayout, Deleter<PangoLayout, unrefObject>>;

bool hasFontFamily(const char* name)
{
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &count);
    bool found = false;
    for (int i = 0; i < count && !found; ++i)
        found = g_ascii_strcasecmp(pango_font_family_get_name(families[i]), name) == 0;
    g_free(families);
    return found;
}

// The sheet's own serif where it is installed. Otherwise DejaVu first, so the sheet looks the same
// whichever other fonts a machine happens to have, with the generic families as the last resort.
struct SheetFonts {
    bool hasSheetSerif = hasFontFamily("Iowan Old Style");
    const char* serif = hasSheetSerif ? "Iowan Old Style" : "DejaVu Serif,serif";
    const char* mono = "DejaVu Sans Mono,monospace";
};

const SheetFonts& sheetFonts()
{
    static const SheetFonts fonts;
    return fonts;
}

FontDescription font(const char* families, double points, PangoWeight weight)
{
    FontDescription description(pango_font_description_new());
    pango_font_description_set_family(description.get(), families);
    pango_font_description_set_weight(description.get(), weight);
    // Absolute size: one layout unit is one PDF point whatever resolution the context assumes.
    pango_font_description_set_absolute_size(description.get(), points * PANGO_SCALE);
    return description;
}

struct Style {
    FontDescription font;
    Colour colour;
};

// One line of the sheet text between line feeds, in the style of the run it starts in.
struct Paragraph {
    QByteArray utf8;
    const Style* style;
};

// The sheet text as runs of one font and one colour each, cut into its paragraphs. Each paragraph gets a
// layout of its own: one layout over the whole song makes Pango count characters from the start of the
// text for every line it draws, which grows with the square of the song's length.
class StyledText {
public:
    // Every run ends in a line feed, so the empty paragraph it leaves open is where the next run begins.
    void append(const QString& text, const Style& style)
    {
        if (!m_paragraphs.isEmpty() && m_paragraphs.last().utf8.isEmpty()) m_paragraphs.removeLast();
        for (const QString& piece : text.split(u'\n')) m_paragraphs.append({piece.toUtf8(), &style});
    }

    // Without the blank lines at the end, which would otherwise start a page of their own.
    QList<Paragraph> paragraphs() const
    {
        QList<Paragraph> result = m_paragraphs;
        while (!result.isEmpty() && result.last().utf8.isEmpty()) result.removeLast();
        return result;
    }

private:
    QList<Paragraph> m_paragraphs;
};

QString propertiesLine(const SongProperties& properties)
{
    QStringList facts;
    if (properties.key) facts.append(QStringLiteral("Key ") + *properties.key);
    if (properties.capo) facts.append(QStringLiteral("Capo ") + QString::number(*properties.capo));
    if (const auto tempo = properties.tempoBPM ? SongDocumentLogic::roundedTempo(*properties.tempoBPM) : std::nullopt)
        facts.append(*tempo + QStringLiteral(" BPM"));
    if (properties.timeSignature) facts.append(*properties.timeSignature);
    return facts.join(QStringLiteral("   •   "));
}

struct SheetStyles {
    Style title;
    Style properties;
    Style heading;
    Style lyric;
};

SheetStyles sheetStyles()
{
    const SheetFonts& fonts = sheetFonts();
    return {
        {fonts.hasSheetSerif ? font(fonts.serif, 28, PANGO_WEIGHT_NORMAL)
                             : font(fonts.serif, 28, PANGO_WEIGHT_SEMIBOLD),
         titleColour},
        {font(fonts.mono, 9, PANGO_WEIGHT_NORMAL), propertiesColour},
        {font(fonts.mono, 9, PANGO_WEIGHT_SEMIBOLD), headingColour},
        {font(fonts.serif, 15, PANGO_WEIGHT_NORMAL), lyricColour},
    };
}

StyledText lyricSheetText(const SongRecord& song, const SheetStyles& styles)
{
    StyledText text;
    text.append(song.title + u'\n', styles.title);
    text.append(propertiesLine(song.document.properties) + QStringLiteral("\n\n"), styles.properties);
    for (const SongSection& section : song.document.sections()) {
        text.append(section.label.toUpper() + u'\n', styles.heading);
        QStringList lines;
        lines.reserve(section.lines.size());
        for (const SongLine& line : section.lines) lines.append(line.inlineChordText());
        text.append(lines.join(u'\n') + QStringLiteral("\n\n"), styles.lyric);
    }
    return text;
}

Layout makeLayout(cairo_t* cr)
{
    Layout layout(pango_cairo_create_layout(cr));
    pango_layout_set_width(layout.get(), int(frameWidth * PANGO_SCALE));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    return layout;
}

void setColour(cairo_t* cr, Colour colour)
{
    cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
}

void drawPageNumber(cairo_t* cr, PangoLayout* layout, int number)
{
    const QByteArray digits = QByteArray::number(number);
    pango_layout_set_text(layout, digits.constData(), int(digits.size()));
    setColour(cr, pageNumberColour);
    cairo_move_to(cr, pageNumberX, pageHeight - pageNumberBaselineFromBottom);
    pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(layout, 0));
}

cairo_status_t appendToBuffer(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), qsizetype(length));
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

QByteArray pdfData(const SongRecord& song)
{
    QByteArray pdf;
    Surface surface(cairo_pdf_surface_create_for_stream(appendToBuffer, &pdf, pageWidth, pageHeight));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw ExportError::pdfCreationFailed();
    const QByteArray title = song.title.toUtf8();
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title.constData());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Zazadu Vodoro");
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_SUBJECT, "Song lyric and chord sheet");
    Context cr(cairo_create(surface.get()));
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) throw ExportError::pdfCreationFailed();

    const SheetStyles styles = sheetStyles();
    const Layout layout = makeLayout(cr.get());
    const Layout pageNumber = makeLayout(cr.get());
    const FontDescription numberFont = font(sheetFonts().mono, 8, PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(pageNumber.get(), numberFont.get());

    // Each page takes the lines that fit the frame from where the previous page stopped, and always at
    // least one, so a line taller than the frame cannot stall the sheet.
    int pageNumberValue = 1;
    double filled = 0;
    bool pageHasLines = false;
    for (const Paragraph& paragraph : lyricSheetText(song, styles).paragraphs()) {
        pango_layout_set_font_description(layout.get(), paragraph.style->font.get());
        pango_layout_set_text(layout.get(), paragraph.utf8.constData(), int(paragraph.utf8.size()));
        LayoutIterator line(pango_layout_get_iter(layout.get()));
        do {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(line.get(), nullptr, &logical);
            const double height = double(logical.height) / PANGO_SCALE;
            if (pageHasLines && filled + height > frameHeight) {
                drawPageNumber(cr.get(), pageNumber.get(), pageNumberValue++);
                cairo_show_page(cr.get());
                filled = 0;
            }
            pageHasLines = true;
            const double baseline = double(pango_layout_iter_get_baseline(line.get()) - logical.y) / PANGO_SCALE;
            setColour(cr.get(), paragraph.style->colour);
            cairo_move_to(cr.get(), margin + double(logical.x) / PANGO_SCALE, margin + filled + baseline);
            pango_cairo_show_layout_line(cr.get(), pango_layout_iter_get_line_readonly(line.get()));
            filled += height;
        } while (pango_layout_iter_next_line(line.get()));
    }
    drawPageNumber(cr.get(), pageNumber.get(), pageNumberValue);
    cairo_show_page(cr.get());
    cr.reset();
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw ExportError::pdfCreationFailed();
    return pdf;
}

}  // namespace zoduze::StudioExportService

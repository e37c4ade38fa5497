// The printable lyric sheet: the styled sheet text laid out by Pango, line by line onto US Letter pages
// of a cairo PDF surface.
#include "Exports/LyricSheetText.h"
#include "Exports/StudioExportService.h"

#include <QStringList>

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>

namespace zoduze::StudioExportService {
namespace {

// Sizes are in PDF points, 72 to the inch. The frame is the page less a margin on both sides: 612
// - 2 * 58 = 496 wide and 792 - 2 * 58 = 676 high, so a new margin needs both frame values changed
// with it.
constexpr double pageWidth = 612;
constexpr double pageHeight = 792;
constexpr double margin = 58;
constexpr double frameWidth = 496;
constexpr double frameHeight = 676;
// The left end of the page number, just short of the page's middle at 306, so longer numbers grow
// to the right. The baseline lies at 792 - 32 = 760, below the frame's bottom edge at 58 + 676 =
// 734.
constexpr double pageNumberX = 302;
constexpr double pageNumberBaselineFromBottom = 32;

// Channels run from 0 to 1, as cairo takes them; channel() turns them into Pango's 16-bit values.
struct Colour {
    double red, green, blue;
};

constexpr Colour titleColour{0.12, 0.12, 0.12};
constexpr Colour propertiesColour{1.0 / 3, 1.0 / 3, 1.0 / 3};
constexpr Colour headingColour{0.6, 0.4, 0.2};
constexpr Colour lyricColour{0, 0, 0};
constexpr Colour pageNumberColour{0.5, 0.5, 0.5};

// Makes a C release function part of the pointer's type, so the unique_ptr aliases below store no
// function pointer and release on each path out, exceptions included.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using FontDescription = std::unique_ptr<PangoFontDescription, Deleter<PangoFontDescription, pango_font_description_free>>;
using AttributeList = std::unique_ptr<PangoAttrList, Deleter<PangoAttrList, pango_attr_list_unref>>;
using Surface = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using Context = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;
using LayoutIterator = std::unique_ptr<PangoLayoutIter, Deleter<PangoLayoutIter, pango_layout_iter_free>>;

// g_object_unref takes an untyped pointer and so does not fit Deleter's parameter; this wrapper
// gives it the typed signature.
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
    for (int i = 0; i < count && !found; ++i) found = g_ascii_strcasecmp(pango_font_family_get_name(families[i]), name) == 0;
    // Only the array belongs to the caller. The families and their names stay with the font map
    // and must not be freed.
    g_free(families);
    return found;
}

// The sheet's own serif where it is installed. Otherwise DejaVu first, so the sheet looks the same
// whichever other fonts a machine happens to have, with the generic families as the last resort.
struct SheetFonts {
    // Must stay declared above serif: members are initialised in declaration order, and serif
    // reads this one.
    bool hasSheetSerif = hasFontFamily("Iowan Old Style");
    const char* serif = hasSheetSerif ? "Iowan Old Style" : "DejaVu Serif,serif";
    const char* mono = "DejaVu Sans Mono,monospace";
};

const SheetFonts& sheetFonts()
{
    // The font list is searched once, on the first call. A font installed later is not noticed
    // until the program restarts.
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

guint16 channel(double value)
{
    // The cast truncates, so adding 0.5 rounds to the nearest step: 0.12 gives 7864.2 and becomes
    // 7864, while 1.0 gives 65535.5 and becomes 65535. Values outside 0 to 1 would not fit the
    // type.
    return guint16(value * 65535 + 0.5);
}

// The sheet text with its runs, each run a font and a colour over a byte range of the UTF-8 text.
class StyledText {
public:
    void append(const QString& text, const FontDescription& font, Colour colour)
    {
        // Offsets are taken from the UTF-8 bytes because Pango indexes attributes by byte: "é" is
        // one QString character but two bytes here.
        const auto start = guint(m_utf8.size());
        m_utf8 += text.toUtf8();
        const auto end = guint(m_utf8.size());
        if (start == end) return;
        // Pango copies the description into the attribute, so the caller's font may be released
        // before this text is.
        PangoAttribute* fontAttribute = pango_attr_font_desc_new(font.get());
        fontAttribute->start_index = start;
        fontAttribute->end_index = end;
        // The list takes over the attribute, which must not be freed here. The end index is
        // exclusive, so neighbouring runs meet without overlapping.
        pango_attr_list_insert(m_attributes.get(), fontAttribute);
        PangoAttribute* colourAttribute =
            pango_attr_foreground_new(channel(colour.red), channel(colour.green), channel(colour.blue));
        colourAttribute->start_index = start;
        colourAttribute->end_index = end;
        pango_attr_list_insert(m_attributes.get(), colourAttribute);
    }

    const QByteArray& utf8() const { return m_utf8; }
    PangoAttrList* attributes() const { return m_attributes.get(); }

private:
    // Text is only ever added at the end, which keeps the byte ranges of earlier runs valid.
    QByteArray m_utf8;
    AttributeList m_attributes{pango_attr_list_new()};
};

QString propertiesLine(const SongProperties& properties)
{
    // Absent facts are left out along with their separator: key G and time 3/4 without capo or
    // tempo give "Key G   •   3/4". Only presence is tested, so a capo of 0 still prints, and a
    // song without facts gives an empty line.
    QStringList facts;
    if (properties.key) facts.append(QStringLiteral("Key ") + *properties.key);
    if (properties.capo) facts.append(QStringLiteral("Capo ") + QString::number(*properties.capo));
    if (properties.tempoBPM) facts.append(LyricSheetText::wholeTempo(*properties.tempoBPM) + QStringLiteral(" BPM"));
    if (properties.timeSignature) facts.append(*properties.timeSignature);
    return facts.join(QStringLiteral("   •   "));
}

StyledText lyricSheetText(const SongRecord& song)
{
    const SheetFonts& fonts = sheetFonts();
    // The sheet's own serif is set at normal weight, the fallback serif at semibold.
    const FontDescription title = fonts.hasSheetSerif ? font(fonts.serif, 28, PANGO_WEIGHT_NORMAL)
                                                      : font(fonts.serif, 28, PANGO_WEIGHT_SEMIBOLD);
    const FontDescription properties = font(fonts.mono, 9, PANGO_WEIGHT_NORMAL);
    const FontDescription heading = font(fonts.mono, 9, PANGO_WEIGHT_SEMIBOLD);
    const FontDescription lyric = font(fonts.serif, 15, PANGO_WEIGHT_NORMAL);

    StyledText text;
    text.append(song.title + u'\n', title, titleColour);
    text.append(propertiesLine(song.document.properties) + QStringLiteral("\n\n"), properties, propertiesColour);
    for (const SongSection& section : song.document.sections()) {
        text.append(section.label.toUpper() + u'\n', heading, headingColour);
        QStringList lines;
        lines.reserve(section.lines.size());
        for (const SongLine& line : section.lines) lines.append(line.inlineChordText());
        // The first break ends the last lyric line and the second leaves a blank line before the
        // next heading. The last section gets both too, which is where the blank lines at the end
        // of the sheet come from.
        text.append(lines.join(u'\n') + QStringLiteral("\n\n"), lyric, lyricColour);
    }
    return text;
}

Layout makeLayout(cairo_t* cr)
{
    Layout layout(pango_cairo_create_layout(cr));
    // Pango counts in 1/1024 of a point, so the width is 496 * 1024 units. The wrap mode breaks
    // between words and splits a word only when it is wider than the frame.
    pango_layout_set_width(layout.get(), int(frameWidth * PANGO_SCALE));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    return layout;
}

void setColour(cairo_t* cr, Colour colour)
{
    cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
}

// Reuses one layout for each page: the text is replaced while the font set by pdfData stays. It
// leaves the context's colour grey, so whoever draws next has to set its own.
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
    // Cairo hands over the PDF in pieces and in order, so appending rebuilds the file. The closure
    // is the byte array given when the surface was created.
    static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), qsizetype(length));
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

QByteArray pdfData(const SongRecord& song)
{
    // Declared before the surface so that it is destroyed after it: a surface released by an
    // exception may still write its remaining bytes here.
    QByteArray pdf;
    Surface surface(cairo_pdf_surface_create_for_stream(appendToBuffer, &pdf, pageWidth, pageHeight));
    // Cairo reports failure through an object in an error state, not a null pointer, so the status
    // has to be asked for.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw ExportError::pdfCreationFailed();
    const QByteArray title = song.title.toUtf8();
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title.constData());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Zazadu Vodoro");
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_SUBJECT, "Song lyric and chord sheet");
    Context cr(cairo_create(surface.get()));
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) throw ExportError::pdfCreationFailed();

    const StyledText text = lyricSheetText(song);
    const Layout sheet = makeLayout(cr.get());
    // The whole song is one layout, and pages are cut from its finished lines. The length is in
    // bytes, matching the attribute offsets.
    pango_layout_set_text(sheet.get(), text.utf8().constData(), int(text.utf8().size()));
    pango_layout_set_attributes(sheet.get(), text.attributes());
    const SheetFonts& fonts = sheetFonts();
    const Layout pageNumber = makeLayout(cr.get());
    const FontDescription numberFont = font(fonts.mono, 8, PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(pageNumber.get(), numberFont.get());

    // Lines after the last one holding text are the trailing blank lines of the last section: they never
    // start a page of their own.
    int lastLineWithText = 0;
    {
        int index = 0;
        for (GSList* line = pango_layout_get_lines_readonly(sheet.get()); line; line = line->next, ++index) {
            // Keeps the index of the latest line that is not empty. With lines "T", "Key G", "",
            // "CHORUS", "la" followed by blank ones the result is 4, and nothing from index 5 on
            // is drawn. Blank lines between sections come before that index and are kept.
            if (static_cast<PangoLayoutLine*>(line->data)->length > 0) lastLineWithText = index;
        }
    }

    // Each page takes the lines that fit the frame from where the previous page stopped, and always at
    // least one, so a line taller than the frame cannot stall the sheet.
    int pageNumberValue = 1;
    // The layout position, in Pango units, of the current page's first line. Subtracting it turns
    // positions in the whole sheet into positions on the page.
    int pageTop = 0;
    bool pageHasLines = false;
    LayoutIterator line(pango_layout_get_iter(sheet.get()));
    for (int index = 0; index <= lastLineWithText; ++index, pango_layout_iter_next_line(line.get())) {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(line.get(), nullptr, &logical);
        // The test is on the line's bottom edge: on a page starting at 660 points, a line at 1320
        // with height 20 ends 680 below the top, more than 676, so it opens the next page instead.
        if (!pageHasLines) {
            pageTop = logical.y;
        } else if (double(logical.y + logical.height - pageTop) / PANGO_SCALE > frameHeight) {
            // The number has to be drawn before cairo_show_page, which ends the page it belongs
            // to.
            drawPageNumber(cr.get(), pageNumber.get(), pageNumberValue++);
            cairo_show_page(cr.get());
            pageTop = logical.y;
        }
        pageHasLines = true;
        const int baseline = pango_layout_iter_get_baseline(line.get());
        // Set again for each line because drawPageNumber changes the colour; the runs' own
        // foreground colours take precedence over it.
        setColour(cr.get(), lyricColour);
        cairo_move_to(cr.get(), margin + double(logical.x) / PANGO_SCALE,
                      margin + double(baseline - pageTop) / PANGO_SCALE);
        pango_cairo_show_layout_line(cr.get(), pango_layout_iter_get_line_readonly(line.get()));
    }
    // The loop numbers a page only when it moves on to another, so the last page is numbered and
    // ended here.
    drawPageNumber(cr.get(), pageNumber.get(), pageNumberValue);
    cairo_show_page(cr.get());
    // The context goes first, then finishing the surface writes the rest of the PDF into the
    // buffer. Returning before that would give a truncated file.
    cr.reset();
    cairo_surface_finish(surface.get());
    // Checked once more because errors can also arise while drawing or during the final write.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw ExportError::pdfCreationFailed();
    return pdf;
}

}  // namespace zoduze::StudioExportService

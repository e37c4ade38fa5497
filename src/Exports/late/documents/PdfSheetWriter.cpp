// The printable lyric sheet's pages: the sheet's paragraphs laid out by Pango, line by line onto US Letter pages
// of a cairo PDF surface.
#include "Exports/internal/DocumentsModule.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zoduze::internal {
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

// Whether a font of the family `name` is installed. Only the fonts of that family are listed: Pango's own
// family list would first build an object for every family on the machine, which costs a short export
// more than laying out its text.
bool hasFontFamily(const char* name)
{
    FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, name, nullptr);
    FcObjectSet* properties = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = pattern && properties ? FcFontList(nullptr, pattern, properties) : nullptr;
    const bool found = fonts && fonts->nfont > 0;
    if (fonts) FcFontSetDestroy(fonts);
    if (properties) FcObjectSetDestroy(properties);
    if (pattern) FcPatternDestroy(pattern);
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

struct SheetStyles {
    Style title;
    Style properties;
    Style heading;
    Style lyric;
    Style literal;
};

// The sheet's styles, each looked up by its SheetStyle (styleOf).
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
        {font(fonts.mono, 10, PANGO_WEIGHT_NORMAL), lyricColour},
    };
}

const Style& styleOf(const SheetStyles& styles, SheetStyle style)
{
    switch (style) {
    case SheetStyle::title: return styles.title;
    case SheetStyle::properties: return styles.properties;
    case SheetStyle::heading: return styles.heading;
    case SheetStyle::lyric: return styles.lyric;
    case SheetStyle::literal: break;
    }
    return styles.literal;
}

PangoDirection pangoDirection(SheetDirection direction)
{
    switch (direction) {
    case SheetDirection::leftToRight: return PANGO_DIRECTION_LTR;
    case SheetDirection::rightToLeft: return PANGO_DIRECTION_RTL;
    case SheetDirection::neutral: break;
    }
    return PANGO_DIRECTION_NEUTRAL;
}

// A paragraph of the sheet with the style it is set in.
struct Paragraph {
    const SheetParagraph* form;
    const Style* style;
};

// A wrapped lyric line continues indented under its start, so its second half does not read as a line
// of its own.
constexpr double hangingIndent = 24;

// The Pango contexts the paragraphs are laid out in, one for each base direction: a paragraph's direction
// lives in its context, and making a context for every paragraph costs more than laying the paragraph out.
class Contexts {
public:
    explicit Contexts(cairo_t* cr)
        : m_found(pango_cairo_create_context(cr))
        , m_leftToRight(pango_cairo_create_context(cr))
        , m_rightToLeft(pango_cairo_create_context(cr))
    {
        pango_context_set_base_dir(m_leftToRight.get(), PANGO_DIRECTION_LTR);
        pango_context_set_base_dir(m_rightToLeft.get(), PANGO_DIRECTION_RTL);
    }

    // The context whose base direction is `base`; for a neutral one, the direction is found from the text.
    PangoContext* of(PangoDirection base) const
    {
        switch (base) {
        case PANGO_DIRECTION_LTR: return m_leftToRight.get();
        case PANGO_DIRECTION_RTL: return m_rightToLeft.get();
        default: return m_found.get();
        }
    }

private:
    static void unref(PangoContext* context) { g_object_unref(context); }
    using Context = std::unique_ptr<PangoContext, Deleter<PangoContext, unref>>;
    Context m_found;
    Context m_leftToRight;
    Context m_rightToLeft;
};

Layout makeLayout(PangoContext* context)
{
    Layout layout(pango_layout_new(context));
    pango_layout_set_width(layout.get(), int(frameWidth * PANGO_SCALE));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    return layout;
}

void setColour(cairo_t* cr, Colour colour)
{
    cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
}

// A paragraph laid out in the frame's width. Each has a layout of its own: one layout over the whole song
// makes Pango count characters from the start of the text for every line it draws, which grows with the
// square of the song's length. A layout is made when its paragraph is first needed and let go once it is
// drawn, so a long song never holds all of them at once.
struct LaidParagraph {
    Layout layout;
    double height;
    Paragraph paragraph;
};

LaidParagraph layOut(const Contexts& contexts, const SheetSource& sheet, const Paragraph& paragraph)
{
    const SheetParagraph& form = *paragraph.form;
    Layout layout = makeLayout(contexts.of(pangoDirection(form.base)));
    pango_layout_set_font_description(layout.get(), paragraph.style->font.get());
    if (form.base != SheetDirection::neutral) {
        // The direction is given, not guessed from the first letter (which may be a chord's).
        pango_layout_set_auto_dir(layout.get(), FALSE);
        pango_layout_set_alignment(layout.get(), form.alignedRight ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
    }
    if (form.role == SheetRole::lyric && !form.literal)
        pango_layout_set_indent(layout.get(), int(-hangingIndent * PANGO_SCALE));
    std::size_t size = 0;
    const char* utf8 = sheet.text(sheet.closure, std::size_t(paragraph.form - sheet.paragraphs), &size);
    pango_layout_set_text(layout.get(), utf8, int(size));
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    return {std::move(layout), double(logical.height) / PANGO_SCALE, paragraph};
}

// The UTF-8 characters of `text` in the opposite order, each character's own bytes as they stand.
void appendReversedCharacters(std::string& utf8, const char* text, std::size_t size)
{
    for (std::size_t end = size; end > 0;) {
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        utf8.append(text + start, end - start);
        end = start;
    }
}

// A right-to-left run as a reader of the page expects it: its glyphs in the order they stand on the page,
// left to right, each cluster carrying its own characters. Drawn as Pango draws it, the glyphs come in
// reading order, right to left, and a reader takes every letter for a word of its own.
void showRightToLeftRun(cairo_t* cr, const char* text, PangoGlyphItem* run, double x, double baseline)
{
    const PangoGlyphString* glyphString = run->glyphs;
    const PangoItem* item = run->item;
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    std::string utf8;
    double cursor = x;
    int end = item->offset + item->length;  // where the cluster to the left of the last one ends in the text
    for (int index = 0; index < glyphString->num_glyphs;) {
        const int start = glyphString->log_clusters[index];
        const std::size_t first = glyphs.size();
        for (; index < glyphString->num_glyphs && glyphString->log_clusters[index] == start; ++index) {
            const PangoGlyphInfo& glyph = glyphString->glyphs[index];
            if (glyph.glyph != PANGO_GLYPH_EMPTY) {
                glyphs.push_back({glyph.glyph, cursor + double(glyph.geometry.x_offset) / PANGO_SCALE,
                                  baseline + double(glyph.geometry.y_offset) / PANGO_SCALE});
            }
            cursor += double(glyph.geometry.width) / PANGO_SCALE;
        }
        const int from = item->offset + start;
        // A cluster of several characters (a ligature such as lam-alef) is read as part of the line as it
        // stands and turned around with it, so its characters go in as they stand too.
        appendReversedCharacters(utf8, text + from, std::size_t(end - from));
        clusters.push_back({end - from, int(glyphs.size() - first)});
        end = from;
    }
    cairo_set_scaled_font(cr, pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(item->analysis.font)));
    cairo_show_text_glyphs(cr, utf8.data(), int(utf8.size()), glyphs.data(), int(glyphs.size()), clusters.data(),
                           int(clusters.size()), cairo_text_cluster_flags_t(0));
}

bool hasMissingGlyphs(const PangoGlyphString* glyphs)
{
    return std::any_of(glyphs->glyphs, glyphs->glyphs + glyphs->num_glyphs,
                       [](const PangoGlyphInfo& glyph) { return (glyph.glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0; });
}

// Whether the font draws its glyphs in colour (an emoji font): cairo puts such glyphs on the page as
// pictures, which carry no text.
bool drawsInColour(PangoFont* font)
{
    hb_face_t* face = hb_font_get_face(pango_font_get_hb_font(font));
    return hb_ot_color_has_png(face) || hb_ot_color_has_layers(face) || hb_ot_color_has_svg(face);
}

// Gives the pictures of a colour font's run the characters they show, so that a reader who copies or
// searches the page finds the emoji. Over each cluster's picture goes one glyph of the paragraph's own font,
// stretched to the picture's width and all but transparent (cairo leaves out a wholly transparent one),
// which cairo marks with the cluster's characters as the text it stands for.
void showTextOfPictures(cairo_t* cr, PangoLayout* layout, const char* text, const PangoGlyphItem* run, double x,
                        double baseline)
{
    const PangoGlyphString* glyphString = run->glyphs;
    const PangoItem* item = run->item;
    const PangoFontDescription* description = pango_layout_get_font_description(layout);
    PangoContext* context = pango_layout_get_context(layout);
    PangoFont* plain = pango_context_load_font(context,
                                               description ? description : pango_context_get_font_description(context));
    if (!plain) return;
    hb_codepoint_t standIn = 0;
    if (!drawsInColour(plain) && hb_font_get_nominal_glyph(pango_font_get_hb_font(plain), 'x', &standIn)) {
        cairo_scaled_font_t* font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(plain));
        const cairo_glyph_t glyph{standIn, 0, 0};
        cairo_text_extents_t extents;
        cairo_scaled_font_glyph_extents(font, &glyph, 1, &extents);
        // A cluster ends in the text where the next one in reading order starts, whichever way the run goes.
        std::vector<int> starts(glyphString->log_clusters, glyphString->log_clusters + glyphString->num_glyphs);
        std::sort(starts.begin(), starts.end());
        double cursor = x;
        for (int index = 0; index < glyphString->num_glyphs && extents.x_advance > 0;) {
            const int start = glyphString->log_clusters[index];
            const double left = cursor;
            for (; index < glyphString->num_glyphs && glyphString->log_clusters[index] == start; ++index)
                cursor += double(glyphString->glyphs[index].geometry.width) / PANGO_SCALE;
            const auto next = std::upper_bound(starts.begin(), starts.end(), start);
            const int end = next == starts.end() ? item->length : *next;
            const cairo_text_cluster_t cluster{end - start, 1};
            cairo_save(cr);
            cairo_translate(cr, left, baseline);
            cairo_scale(cr, std::max(cursor - left, 1.0) / extents.x_advance, 1);
            cairo_set_scaled_font(cr, font);
            cairo_set_source_rgba(cr, 0, 0, 0, 1.0 / 255);
            cairo_show_text_glyphs(cr, text + item->offset + start, end - start, &glyph, 1, &cluster, 1,
                                   cairo_text_cluster_flags_t(0));
            cairo_restore(cr);
        }
    }
    g_object_unref(plain);
}

// One laid-out line with its left end at `x`, run by run from left to right.
void showLine(cairo_t* cr, PangoLayout* layout, PangoLayoutLine* line, double x, double baseline)
{
    const char* text = pango_layout_get_text(layout);
    for (GSList* node = line->runs; node; node = node->next) {
        auto* run = static_cast<PangoGlyphItem*>(node->data);
        // A missing glyph is drawn as Pango's box, which only Pango's own drawing knows.
        if ((run->item->analysis.level & 1) != 0 && !hasMissingGlyphs(run->glyphs)) {
            showRightToLeftRun(cr, text, run, x, baseline);
        } else {
            cairo_move_to(cr, x, baseline);
            pango_cairo_show_glyph_item(cr, text, run);
        }
        if (drawsInColour(run->item->analysis.font)) showTextOfPictures(cr, layout, text, run, x, baseline);
        x += double(pango_glyph_string_get_width(run->glyphs)) / PANGO_SCALE;
    }
}

void drawPageNumber(cairo_t* cr, PangoLayout* layout, int number)
{
    const std::string digits = std::to_string(number);
    pango_layout_set_text(layout, digits.data(), int(digits.size()));
    setColour(cr, pageNumberColour);
    cairo_move_to(cr, pageNumberX, pageHeight - pageNumberBaselineFromBottom);
    pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(layout, 0));
}

// Fills the frame of one page after the other from the top, numbering each page as it is closed.
class Pages {
public:
    Pages(cairo_t* cr, PangoLayout* pageNumber)
        : m_cr(cr)
        , m_pageNumber(pageNumber)
    {
    }

    bool pageHasText() const { return m_pageHasText; }
    bool pageHasLyrics() const { return m_pageHasLyrics; }
    double room() const { return frameHeight - m_filled; }

    void newPage()
    {
        drawPageNumber(m_cr, m_pageNumber, m_number++);
        cairo_show_page(m_cr);
        m_filled = 0;
        m_pageHasText = false;
        m_pageHasLyrics = false;
    }

    // The whole paragraph on this page when it fits, else on the next. Only a paragraph taller than a
    // whole frame is split between pages, line by line, so the sheet always moves on.
    void draw(const LaidParagraph& laid)
    {
        if (m_pageHasText && laid.height > room()) newPage();
        setColour(m_cr, laid.paragraph.style->colour);
        LayoutIterator line(pango_layout_get_iter(laid.layout.get()));
        do {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(line.get(), nullptr, &logical);
            const double height = double(logical.height) / PANGO_SCALE;
            if (m_pageHasText && height > room()) {
                newPage();
                setColour(m_cr, laid.paragraph.style->colour);
            }
            m_pageHasText = true;
            m_pageHasLyrics = m_pageHasLyrics || laid.paragraph.form->role == SheetRole::lyric;
            const double baseline = double(pango_layout_iter_get_baseline(line.get()) - logical.y) / PANGO_SCALE;
            showLine(m_cr, laid.layout.get(), pango_layout_iter_get_line_readonly(line.get()),
                     margin + double(logical.x) / PANGO_SCALE, margin + m_filled + baseline);
            m_filled += height;
        } while (pango_layout_iter_next_line(line.get()));
    }

    // A blank line between sections fills only the page it ends; it never opens one.
    void drawSeparator(const LaidParagraph& laid)
    {
        if (m_number > 1 && !m_pageHasText) return;
        if (laid.height > room()) return;
        m_filled += laid.height;
    }

    void finish()
    {
        drawPageNumber(m_cr, m_pageNumber, m_number);
        cairo_show_page(m_cr);
    }

private:
    cairo_t* m_cr;
    PangoLayout* m_pageNumber;
    int m_number = 1;
    double m_filled = 0;
    bool m_pageHasText = false;
    bool m_pageHasLyrics = false;
};

// Before a heading: a section that fits on a fresh page but not in what is left of this one starts on
// the next page (unless this page holds only the title, which would then stand alone), and a heading never
// stays at the foot of a page without the first line under it.
// Each paragraph is laid out when it is first needed (a heading needs its whole section) and its layout is
// let go once the paragraph is drawn.
class LaidText {
public:
    LaidText(const Contexts& contexts, const SheetSource& sheet, const SheetStyles& styles)
        : m_contexts(contexts)
        , m_sheet(sheet)
        , m_styles(styles)
        , m_laid(sheet.count)
    {
    }

    std::size_t size() const { return m_laid.size(); }
    SheetRole role(std::size_t index) const { return m_sheet.paragraphs[index].role; }

    const LaidParagraph& at(std::size_t index)
    {
        if (!m_laid[index]) {
            const SheetParagraph& form = m_sheet.paragraphs[index];
            m_laid[index] = layOut(m_contexts, m_sheet, {&form, &styleOf(m_styles, form.style)});
        }
        return *m_laid[index];
    }

    void release(std::size_t index) { m_laid[index].reset(); }

private:
    const Contexts& m_contexts;
    const SheetSource& m_sheet;
    const SheetStyles& m_styles;
    std::vector<std::optional<LaidParagraph>> m_laid;
};

void breakBeforeSection(Pages& pages, LaidText& laid, std::size_t heading)
{
    if (!pages.pageHasText()) return;
    double section = laid.at(heading).height;
    double withFirstLine = section;
    for (std::size_t index = heading + 1; index < laid.size() && laid.role(index) == SheetRole::lyric; ++index) {
        if (index == heading + 1) withFirstLine += laid.at(index).height;
        section += laid.at(index).height;
    }
    if (pages.pageHasLyrics() && section > pages.room() && section <= frameHeight) pages.newPage();
    else if (withFirstLine > pages.room()) pages.newPage();
}

cairo_status_t appendToSink(void* closure, const unsigned char* data, unsigned int length)
{
    const ByteSink& sink = *static_cast<const ByteSink*>(closure);
    sink.append(sink.closure, reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool writeSheetPdf(const SheetSource* sheet, ByteSink pdf)
{
    Surface surface(cairo_pdf_surface_create_for_stream(appendToSink, &pdf, pageWidth, pageHeight));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, sheet->title);
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Zazadu Vodoro");
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_SUBJECT, "Song lyric and chord sheet");
    Context cr(cairo_create(surface.get()));
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return false;

    const SheetStyles styles = sheetStyles();
    const Contexts contexts(cr.get());
    const Layout pageNumber = makeLayout(contexts.of(PANGO_DIRECTION_NEUTRAL));
    const FontDescription numberFont = font(sheetFonts().mono, 8, PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(pageNumber.get(), numberFont.get());

    LaidText laid(contexts, *sheet, styles);
    Pages pages(cr.get(), pageNumber.get());
    for (std::size_t index = 0; index < laid.size(); ++index) {
        switch (laid.role(index)) {
        case SheetRole::separator: pages.drawSeparator(laid.at(index)); break;
        case SheetRole::heading: breakBeforeSection(pages, laid, index); [[fallthrough]];
        case SheetRole::header:
        case SheetRole::lyric: pages.draw(laid.at(index)); break;
        }
        laid.release(index);
    }
    pages.finish();
    cr.reset();
    cairo_surface_finish(surface.get());
    return cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace zoduze::internal

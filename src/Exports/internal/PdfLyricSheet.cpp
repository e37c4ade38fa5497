// The printable lyric sheet: the styled sheet text laid out by Pango, line by line onto US Letter pages
// of a cairo PDF surface.
#include "Domain/Song/ChordPro.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Domain/Song/SongTitle.h"
#include "Exports/StudioExportService.h"
#include "Exports/internal/LyricSheetText.h"

#include <QStringList>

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

// What a paragraph is to the pages: headings stay with their section's lines, and blank lines between
// sections are left out at the top of a page.
enum class Role { header, heading, lyric, separator };

// Which way a paragraph runs. A lyric line takes its base direction from its own words, never from a chord
// in front of them, and aligns with its section, so that one section never mixes alignments.
struct Direction {
    PangoDirection base = PANGO_DIRECTION_NEUTRAL;  // neutral: found from the text, as for the title
    bool alignedRight = false;
};

// One line of the sheet text between line feeds, in the style of the run it belongs to.
struct Paragraph {
    QString text;
    const Style* style;
    Role role;
    Direction direction = {};
    bool literal = false;  // a line of a tab or grid: set as written, without the hanging indent
    // A lyric line, whose text is made only when it is laid out (see chordedText), so that a long song
    // never holds the text of all its lines twice.
    const SongLine* line = nullptr;
};

// The first strong character's direction, or neutral when the text has none.
PangoDirection baseDirection(const QString& text)
{
    switch (LyricSheetText::firstStrongDirection(text)) {
    case LyricSheetText::Direction::leftToRight: return PANGO_DIRECTION_LTR;
    case LyricSheetText::Direction::rightToLeft: return PANGO_DIRECTION_RTL;
    case LyricSheetText::Direction::neutral: break;
    }
    return PANGO_DIRECTION_NEUTRAL;
}

// Whether any character of `text` can run right to left, or change the embedding of what follows it.
bool mayRunRightToLeft(const QString& text)
{
    for (qsizetype index = 0; index < text.size();) {
        switch (QChar::direction(LyricSheetText::nextCodePoint(text, index))) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI: return true;
        default: break;
        }
    }
    return false;
}

// The line with each chord before its syllable. Where the line may run right to left, each chord is set
// apart in an isolate: its letters keep their own order and it stays just before its syllable in the
// line's reading order, whichever way the words around it run. A line laid out left to right with
// nothing in it that runs the other way reads the same without them, and Pango shapes it in one piece
// instead of three more for every chord.
QString chordedText(const SongLine& line, PangoDirection base)
{
    const auto joined = [&](bool isolated) {
        QString text;
        for (const SongSegment& segment : line.segments) {
            // Words that run against the line keep their chord with them: chord and words go in one
            // isolate of the words' direction, so the chord stays before its word and not beside whatever
            // the words' run ends with («[G]مرحبا 2026» in a left-to-right line).
            const PangoDirection own = isolated && segment.chord ? baseDirection(segment.lyric) : base;
            const bool against = own != PANGO_DIRECTION_NEUTRAL && own != base;
            if (against)
                text += QChar(own == PANGO_DIRECTION_RTL ? 0x2067 : 0x2066);  // right-to-left or left-to-right isolate
            if (segment.chord) {
                if (isolated) text += QChar(0x2068);  // first strong isolate
                text += u'[' + *segment.chord + u']';
                if (isolated) text += QChar(0x2069);  // pop directional isolate
            }
            text += segment.lyric;
            if (against) text += QChar(0x2069);
        }
        return text;
    };
    QString plain = joined(false);
    return base == PANGO_DIRECTION_LTR && !mayRunRightToLeft(plain) ? plain : joined(true);
}

// The paragraph's text as it is set.
QString paragraphText(const Paragraph& paragraph)
{
    return paragraph.line ? chordedText(*paragraph.line, paragraph.direction.base) : paragraph.text;
}

QString pdfPropertiesLine(const SongProperties& properties)
{
    QStringList facts;
    if (const auto key = LyricSheetText::shownProperty(properties.key)) facts.append(QStringLiteral("Key ") + *key);
    if (properties.capo) facts.append(QStringLiteral("Capo ") + QString::number(*properties.capo));
    if (const auto tempo = properties.tempoBPM ? SongDocumentLogic::roundedTempo(*properties.tempoBPM) : std::nullopt)
        facts.append(*tempo + QStringLiteral(" BPM"));
    if (const auto time = LyricSheetText::shownProperty(properties.timeSignature)) facts.append(*time);
    return facts.join(QStringLiteral("   •   "));
}

struct SheetStyles {
    Style title;
    Style properties;
    Style heading;
    Style lyric;
    Style literal;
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
        {font(fonts.mono, 10, PANGO_WEIGHT_NORMAL), lyricColour},
    };
}

QList<Paragraph> lyricSheetText(const SongRecord& song, const SheetStyles& styles)
{
    QList<Paragraph> text = {{SongTitle::shown(song.title), &styles.title, Role::header},
                             {pdfPropertiesLine(song.document.properties), &styles.properties, Role::header},
                             {QString(), &styles.properties, Role::separator}};
    const SongSection* previous = nullptr;  // the last section printed, with only unprinted blocks after it
    for (const SongBlock& block : song.document.blocks) {
        if (const RawChordProBlock* raw = block.raw()) {
            // A tab or grid is printed as written, in the monospaced face, so its columns line up.
            const auto literal = ChordPro::literalBlock(*raw);
            if (!literal) continue;
            previous = nullptr;
            const Direction leftToRight{PANGO_DIRECTION_LTR, false};
            text.append({literal->label.toUpper(), &styles.heading, Role::heading, leftToRight});
            for (const QString& line : literal->lines)
                text.append({line, &styles.literal, Role::lyric, leftToRight, true});
            text.append({QString(), &styles.lyric, Role::separator});
            continue;
        }
        const SongSection& section = *block.section();
        // The rest of a section past a comment inside it goes on under the section's heading.
        const bool continued = previous && ChordPro::continues(*previous, section);
        const bool printedNoLine = continued && ChordPro::holdsOnlyAnEmptyLine(*previous);
        previous = &section;
        // The section runs the way of the first strong character of its words.
        std::vector<PangoDirection> lineBases;
        lineBases.reserve(std::size_t(section.lines.size()));
        PangoDirection sectionBase = PANGO_DIRECTION_NEUTRAL;
        for (const SongLine& line : section.lines) {
            lineBases.push_back(baseDirection(line.plainText()));
            if (sectionBase == PANGO_DIRECTION_NEUTRAL) sectionBase = lineBases.back();
        }
        const bool rightToLeft = sectionBase == PANGO_DIRECTION_RTL;
        const auto direction = [&](PangoDirection base) {
            return Direction{base != PANGO_DIRECTION_NEUTRAL ? base
                                 : rightToLeft               ? PANGO_DIRECTION_RTL
                                                             : PANGO_DIRECTION_LTR,
                             rightToLeft};
        };
        const QString heading = section.label.toUpper();
        if (!continued) {
            text.append({heading, &styles.heading, Role::heading, direction(baseDirection(heading))});
        } else if (!text.isEmpty() && text.last().role == Role::separator) {
            text.removeLast();
            if (printedNoLine && !text.isEmpty() && text.last().role == Role::lyric) text.removeLast();
        }
        for (qsizetype index = 0; index < section.lines.size(); ++index) {
            text.append({QString(), &styles.lyric, Role::lyric, direction(lineBases[std::size_t(index)]), false,
                         &section.lines[index]});
        }
        // A section without lines still shows its one empty line.
        if (section.lines.isEmpty())
            text.append({QString(), &styles.lyric, Role::lyric, direction(PANGO_DIRECTION_NEUTRAL)});
        text.append({QString(), &styles.lyric, Role::separator});
    }
    // Blank lines at the very end would only start a page of their own.
    while (!text.isEmpty() && paragraphText(text.last()).isEmpty()) text.removeLast();
    return text;
}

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
    const Paragraph* paragraph;
};

LaidParagraph layOut(const Contexts& contexts, const Paragraph& paragraph)
{
    Layout layout = makeLayout(contexts.of(paragraph.direction.base));
    pango_layout_set_font_description(layout.get(), paragraph.style->font.get());
    if (paragraph.direction.base != PANGO_DIRECTION_NEUTRAL) {
        // The direction is given, not guessed from the first letter (which may be a chord's).
        pango_layout_set_auto_dir(layout.get(), FALSE);
        pango_layout_set_alignment(layout.get(),
                                   paragraph.direction.alignedRight ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
    }
    if (paragraph.role == Role::lyric && !paragraph.literal)
        pango_layout_set_indent(layout.get(), int(-hangingIndent * PANGO_SCALE));
    const QByteArray utf8 = paragraphText(paragraph).toUtf8();
    pango_layout_set_text(layout.get(), utf8.constData(), int(utf8.size()));
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    return {std::move(layout), double(logical.height) / PANGO_SCALE, &paragraph};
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
        const QString characters = QString::fromUtf8(text + from, end - from);
        if (characters.size() > 1) {
            QList<uint> codePoints = characters.toUcs4();
            std::reverse(codePoints.begin(), codePoints.end());
            const QList<char32_t> reversed(codePoints.begin(), codePoints.end());
            utf8.append(QString::fromUcs4(reversed.constData(), reversed.size()).toUtf8().toStdString());
        } else {
            utf8.append(text + from, std::size_t(end - from));
        }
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
    const QByteArray digits = QByteArray::number(number);
    pango_layout_set_text(layout, digits.constData(), int(digits.size()));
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
        setColour(m_cr, laid.paragraph->style->colour);
        LayoutIterator line(pango_layout_get_iter(laid.layout.get()));
        do {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(line.get(), nullptr, &logical);
            const double height = double(logical.height) / PANGO_SCALE;
            if (m_pageHasText && height > room()) {
                newPage();
                setColour(m_cr, laid.paragraph->style->colour);
            }
            m_pageHasText = true;
            m_pageHasLyrics = m_pageHasLyrics || laid.paragraph->role == Role::lyric;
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
    LaidText(const Contexts& contexts, const QList<Paragraph>& text)
        : m_contexts(contexts)
        , m_text(text)
        , m_laid(std::size_t(text.size()))
    {
    }

    std::size_t size() const { return m_laid.size(); }
    Role role(std::size_t index) const { return m_text[qsizetype(index)].role; }

    const LaidParagraph& at(std::size_t index)
    {
        if (!m_laid[index]) m_laid[index] = layOut(m_contexts, m_text[qsizetype(index)]);
        return *m_laid[index];
    }

    void release(std::size_t index) { m_laid[index].reset(); }

private:
    const Contexts& m_contexts;
    const QList<Paragraph>& m_text;
    std::vector<std::optional<LaidParagraph>> m_laid;
};

void breakBeforeSection(Pages& pages, LaidText& laid, std::size_t heading)
{
    if (!pages.pageHasText()) return;
    double section = laid.at(heading).height;
    double withFirstLine = section;
    for (std::size_t index = heading + 1; index < laid.size() && laid.role(index) == Role::lyric; ++index) {
        if (index == heading + 1) withFirstLine += laid.at(index).height;
        section += laid.at(index).height;
    }
    if (pages.pageHasLyrics() && section > pages.room() && section <= frameHeight) pages.newPage();
    else if (withFirstLine > pages.room()) pages.newPage();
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
    const QByteArray title = SongTitle::shown(song.title).toUtf8();
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title.constData());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Zazadu Vodoro");
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_SUBJECT, "Song lyric and chord sheet");
    Context cr(cairo_create(surface.get()));
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) throw ExportError::pdfCreationFailed();

    const SheetStyles styles = sheetStyles();
    const Contexts contexts(cr.get());
    const Layout pageNumber = makeLayout(contexts.of(PANGO_DIRECTION_NEUTRAL));
    const FontDescription numberFont = font(sheetFonts().mono, 8, PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(pageNumber.get(), numberFont.get());

    const QList<Paragraph> text = lyricSheetText(song, styles);
    LaidText laid(contexts, text);
    Pages pages(cr.get(), pageNumber.get());
    for (std::size_t index = 0; index < laid.size(); ++index) {
        switch (laid.role(index)) {
        case Role::separator: pages.drawSeparator(laid.at(index)); break;
        case Role::heading: breakBeforeSection(pages, laid, index); [[fallthrough]];
        case Role::header:
        case Role::lyric: pages.draw(laid.at(index)); break;
        }
        laid.release(index);
    }
    pages.finish();
    cr.reset();
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw ExportError::pdfCreationFailed();
    return pdf;
}

}  // namespace zoduze::StudioExportService

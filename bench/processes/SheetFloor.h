#pragma once

// The floor of the lyric sheet: the shortest cairo and Pango drawing that puts the sheet's text in its
// fonts down US Letter pages, one layout per paragraph, and nothing else (no styled runs, no line-by-line
// page breaks, no page numbers). Shared by the in-process benchmark and the whole-process floor program.
// Both take the song's plain ChordPro text and make the paragraphs themselves, with none of the program's code.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>
#include <string_view>

namespace sheetfloor {

// Paragraph styles: 0 title, 1 properties, 2 heading, 3 lyric.
class Sheet {
public:
    explicit Sheet(cairo_surface_t* surface)
        : m_cr(cairo_create(surface))
        , m_layout(pango_cairo_create_layout(m_cr))
    {
        m_fonts[0] = font("DejaVu Serif,serif", 28, PANGO_WEIGHT_SEMIBOLD);
        m_fonts[1] = font("DejaVu Sans Mono,monospace", 9, PANGO_WEIGHT_NORMAL);
        m_fonts[2] = font("DejaVu Sans Mono,monospace", 9, PANGO_WEIGHT_SEMIBOLD);
        m_fonts[3] = font("DejaVu Serif,serif", 15, PANGO_WEIGHT_NORMAL);
        pango_layout_set_width(m_layout, 496 * PANGO_SCALE);
        pango_layout_set_wrap(m_layout, PANGO_WRAP_WORD_CHAR);
    }

    ~Sheet()
    {
        g_object_unref(m_layout);
        cairo_destroy(m_cr);
        for (PangoFontDescription* each : m_fonts) pango_font_description_free(each);
    }

    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    void paragraph(int style, const char* utf8, int bytes)
    {
        // Grey levels: what colour the text has costs nothing here.
        static constexpr double shade[] = {0.12, 1.0 / 3, 0.6, 0};
        pango_layout_set_font_description(m_layout, m_fonts[style]);
        pango_layout_set_text(m_layout, utf8, bytes);
        int width = 0, height = 0;
        pango_layout_get_size(m_layout, &width, &height);
        if (m_filled > 0 && m_filled + double(height) / PANGO_SCALE > 676) {
            cairo_show_page(m_cr);
            m_filled = 0;
            ++m_pages;
        }
        cairo_set_source_rgb(m_cr, shade[style], shade[style], shade[style]);
        cairo_move_to(m_cr, 58, 58 + m_filled);
        pango_cairo_show_layout(m_cr, m_layout);
        m_filled += double(height) / PANGO_SCALE;
    }

    // Ends the last page; the number of pages.
    int finish()
    {
        cairo_show_page(m_cr);
        return m_pages;
    }

private:
    static PangoFontDescription* font(const char* families, double points, PangoWeight weight)
    {
        PangoFontDescription* description = pango_font_description_new();
        pango_font_description_set_family(description, families);
        pango_font_description_set_weight(description, weight);
        pango_font_description_set_absolute_size(description, points * PANGO_SCALE);
        return description;
    }

    cairo_t* m_cr;
    PangoLayout* m_layout;
    PangoFontDescription* m_fonts[4] = {};
    double m_filled = 0;
    int m_pages = 1;
};

// The paragraphs of a ChordPro text, each handed to `addParagraph(style, utf8, bytes)`: the title, one line of the
// key, capo, tempo and time, then each section's label in capitals, its lines as written (chords inline) and
// a blank line; comments as properties, other lines as lyrics, other directives and blank lines dropped.
template <typename Emit>
void chordProParagraphs(std::string_view text, Emit addParagraph)
{
    std::string facts;
    bool factsDone = false;
    const auto flushFacts = [&] {
        if (factsDone) return;
        factsDone = true;
        addParagraph(1, facts.data(), int(facts.size()));
        addParagraph(1, "", 0);
    };
    const auto addFact = [&](std::string_view fact) {
        if (!facts.empty()) facts += "   \u2022   ";
        facts += fact;
    };
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty()) continue;
        if (line.front() == '{' && line.back() == '}') {
            const std::string_view inner = line.substr(1, line.size() - 2);
            const std::size_t colon = inner.find(':');
            const std::string_view name = inner.substr(0, colon);
            std::string_view value = colon == std::string_view::npos ? std::string_view() : inner.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            if (name == "title") {
                addParagraph(0, value.data(), int(value.size()));
            } else if (name == "key") {
                addFact(std::string("Key ") + std::string(value));
            } else if (name == "capo") {
                addFact(std::string("Capo ") + std::string(value));
            } else if (name == "tempo") {
                addFact(std::string(value) + " BPM");
            } else if (name == "time") {
                addFact(value);
            } else if (name.substr(0, 9) == "start_of_") {
                flushFacts();
                std::string label(value.empty() ? name.substr(9) : value);
                gchar* upper = g_utf8_strup(label.data(), gssize(label.size()));
                addParagraph(2, upper, int(std::char_traits<char>::length(upper)));
                g_free(upper);
            } else if (name.substr(0, 7) == "end_of_") {
                addParagraph(3, "", 0);
            } else if (name == "comment") {
                flushFacts();
                addParagraph(1, value.data(), int(value.size()));
            }
            continue;
        }
        flushFacts();
        addParagraph(3, line.data(), int(line.size()));
    }
}

}  // namespace sheetfloor

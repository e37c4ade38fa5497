// The floor of the lyric sheet as a whole process (see SheetFloor.h). Reads the song's ChordPro file, makes
// the paragraphs from its plain text and writes the PDF.
//   CairoPangoSheetProcess <song.chordpro> <sheet.pdf>
#include "SheetFloor.h"

#include <cairo-pdf.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <song.chordpro> <sheet.pdf>\n", argv[0]);
        return 2;
    }
    FILE* input = std::fopen(argv[1], "rb");
    if (!input) return 1;
    std::string text;
    char chunk[65536];
    for (std::size_t read; (read = std::fread(chunk, 1, sizeof chunk, input)) > 0;) text.append(chunk, read);
    std::fclose(input);
    cairo_surface_t* surface = cairo_pdf_surface_create(argv[2], 612, 792);
    {
        sheetfloor::Sheet sheet(surface);
        sheetfloor::chordProParagraphs(
            text, [&](int style, const char* utf8, int bytes) { sheet.paragraph(style, utf8, bytes); });
        sheet.finish();
    }
    cairo_surface_finish(surface);
    const bool failed = cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return failed ? 1 : 0;
}

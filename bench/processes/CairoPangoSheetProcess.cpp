// The floor of the lyric sheet as a whole process (see SheetFloor.h). Reads the paragraphs from a file, one
// a line, each led by its style digit, and writes the PDF.
//   CairoPangoSheetProcess <paragraphs.txt> <sheet.pdf>
#include "SheetFloor.h"

#include <cairo-pdf.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <paragraphs.txt> <sheet.pdf>\n", argv[0]);
        return 2;
    }
    FILE* input = std::fopen(argv[1], "r");
    if (!input) return 1;
    cairo_surface_t* surface = cairo_pdf_surface_create(argv[2], 612, 792);
    {
        sheetfloor::Sheet sheet(surface);
        char line[8192];
        while (std::fgets(line, sizeof line, input)) {
            std::size_t length = std::strlen(line);
            if (length > 0 && line[length - 1] == '\n') line[--length] = '\0';
            if (length == 0 || line[0] < '0' || line[0] > '3') continue;
            sheet.paragraph(line[0] - '0', line + 1, int(length) - 1);
        }
        sheet.finish();
    }
    std::fclose(input);
    cairo_surface_finish(surface);
    const bool failed = cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return failed ? 1 : 0;
}

// One run of the program's lyric sheet as a whole process: reads a ChordPro file, makes the sheet's PDF
// and writes it. The benchmark runs it beside CairoPangoSheetProcess, the floor.
//   ZoduzePdfSheetProcess <song.chordpro> <sheet.pdf>
#include "Domain/Song/ChordPro.h"
#include "Exports/StudioExportService.h"

#include <QFile>

#include <cstdio>

using namespace zoduze;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <song.chordpro> <sheet.pdf>\n", argv[0]);
        return 2;
    }
    QFile input(QFile::decodeName(argv[1]));
    if (!input.open(QIODevice::ReadOnly)) return 1;
    const ChordProParseResult parsed = ChordPro::parse(QString::fromUtf8(input.readAll()));
    SongRecord song;
    song.title = parsed.title.value_or(QString());
    song.document = parsed.document;
    QFile output(QFile::decodeName(argv[2]));
    if (!output.open(QIODevice::WriteOnly)) return 1;
    return output.write(StudioExportService::pdfData(song)) < 0 ? 1 : 0;
}

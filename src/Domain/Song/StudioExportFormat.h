#pragma once

#include "Domain/Coding/JsonCoding.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>

namespace zoduze {

struct StudioHandoff;

// Every format the hand-off side can produce, in the order format pickers show them.
enum class StudioExportFormat {
    zoduzeSong,
    chordPro,
    pdf,
    docx,
    plainText,
    markdown,
    songJSON,
    metadataJSON,
    creditsCSV,
};

// Each case's raw text. A case added above without its text here does not compile, in any build: the switch
// must name every case. A format without a text would be left out of every list of formats.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
constexpr const char* exportFormatName(StudioExportFormat format)
{
    switch (format) {
    case StudioExportFormat::zoduzeSong: return "zoduzeSong";
    case StudioExportFormat::chordPro: return "chordPro";
    case StudioExportFormat::pdf: return "pdf";
    case StudioExportFormat::docx: return "docx";
    case StudioExportFormat::plainText: return "plainText";
    case StudioExportFormat::markdown: return "markdown";
    case StudioExportFormat::songJSON: return "songJSON";
    case StudioExportFormat::metadataJSON: return "metadataJSON";
    case StudioExportFormat::creditsCSV: return "creditsCSV";
    }
    return nullptr;
}
#pragma GCC diagnostic pop

template <>
struct EnumTexts<StudioExportFormat> {
    // The cases run from 0 up without a gap, so the first number without a text is the count.
    static constexpr size_t count = [] {
        size_t cases = 0;
        while (exportFormatName(StudioExportFormat(cases))) ++cases;
        return cases;
    }();
    static constexpr std::array<const char*, count> names = [] {
        std::array<const char*, count> texts{};
        for (size_t index = 0; index < count; ++index) texts[index] = exportFormatName(StudioExportFormat(index));
        return texts;
    }();
};

// Whether an export is one file or a folder of files.
enum class ExportStorage { file, folder };

// Everything that makes one export format: what the hand-off side shows of it, how it is written and how a
// written export is read back. A format has one writer and one check: `bytes` and `checkBytes` when its bytes
// stand alone, `writeAt` and `checkAt` when it can only be made at a destination (a folder, an archive).
struct StudioExportFormatDescriptor {
    StudioExportFormat format;
    const char* name;
    const char* extension;
    // A symbol name, which the hand-off view maps to its image.
    const char* symbol;
    const char* description;
    ExportStorage storage;
    QByteArray (*bytes)(const StudioHandoff& handoff, bool includePrivateFeedback);
    void (*writeAt)(const StudioHandoff& handoff, const QString& audioRootPath, const QString& destinationPath,
                    bool includeOriginalTakes, bool includePrivateFeedback);
    void (*checkBytes)(const QByteArray& data, const QString& expectedTitle);
    void (*checkAt)(const QString& path, const QString& expectedTitle);
};

}  // namespace zoduze

#pragma once

#include "Domain/Coding/JsonCoding.h"

#include <QByteArray>
#include <QString>

#include <array>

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

template <>
struct EnumTexts<StudioExportFormat> {
    static constexpr std::array names{"zoduzeSong", "chordPro", "pdf",          "docx",      "plainText",
                                      "markdown",   "songJSON", "metadataJSON", "creditsCSV"};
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

#pragma once

#include "Domain/Coding/JsonCoding.h"

#include <QString>

#include <array>
#include <optional>

namespace zoduze {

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

namespace ExportFormat {

QString id(StudioExportFormat format);
// Exactly one of the nine case names, letter case included.
std::optional<StudioExportFormat> fromRawValue(QStringView text);
QString displayName(StudioExportFormat format);
QString fileExtension(StudioExportFormat format);

}  // namespace ExportFormat
}  // namespace zoduze

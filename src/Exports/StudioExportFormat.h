#pragma once

#include "Domain/Song/StudioExportFormat.h"

#include <QString>

#include <optional>

namespace zoduze {

namespace ExportFormat {

const StudioExportFormatDescriptor& descriptor(StudioExportFormat format);

QString id(StudioExportFormat format);
// Exactly one of the nine case names, letter case included.
std::optional<StudioExportFormat> fromRawValue(QStringView text);
QString displayName(StudioExportFormat format);
QString fileExtension(StudioExportFormat format);

}  // namespace ExportFormat
}  // namespace zoduze

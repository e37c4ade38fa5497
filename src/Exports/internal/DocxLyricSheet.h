#pragma once

#include "Domain/Song/SongRecord.h"

#include <QString>
#include <QStringList>

// The parts of the DOCX lyric sheet that `StudioExportService::writeDOCX` stores in its archive.
namespace zoduze::DocxLyricSheet {

// The archive entries of a DOCX lyric sheet, in the order they are added to it.
const QStringList& entryPaths();

// The main document part of the sheet.
QString documentXML(const SongRecord& song);

// One single-run paragraph; `style` is written as given, the text escaped.
QString paragraph(const QString& text, const std::optional<QString>& style, bool bold);

}  // namespace zoduze::DocxLyricSheet

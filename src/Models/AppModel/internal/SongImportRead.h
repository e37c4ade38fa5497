#pragma once

#include "Domain/Song/ChordPro.h"
#include "Exports/StudioExportService.h"

#include <QString>

#include <variant>

namespace zoduze::SongImportSource {

// What an import reads from its source: a song package, or the song text parsed.
using Read = std::variant<StudioHandoff, ChordProParseResult>;

// The source of an import read and checked as the import reads it: a song package (".zoduzesong", any letter
// case), or a ChordPro or plain-text file in UTF-8 within the song's limits. Throws a StudioError that names
// the file and what is wrong with it. Blocking: run it off the interface thread.
Read read(const QString& sourcePath);

}  // namespace zoduze::SongImportSource

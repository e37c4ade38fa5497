#pragma once

#include "Domain/Song/ChordPro.h"
#include "Exports/StudioExportService.h"

#include <QString>

#include <optional>
#include <variant>

namespace zoduze::SongImportSource {

// What an import reads from its source: a song package, or the song text parsed.
using Read = std::variant<StudioHandoff, ChordProParseResult>;

// The source of an import read and checked as the import reads it: a song package (".zoduzesong", any letter
// case), or a ChordPro or plain-text file in UTF-8 within the song's limits. Throws a StudioError that names
// the file and what is wrong with it. Blocking: run it off the interface thread.
Read read(const QString& sourcePath);

// The sentence that refuses `sourcePath`, or none when it will import. Asked before anything else of the import
// (where to save it) is asked of the writer. Blocking, as `read`.
std::optional<QString> refusal(const QString& sourcePath);

}  // namespace zoduze::SongImportSource

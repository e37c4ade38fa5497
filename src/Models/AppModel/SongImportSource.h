#pragma once

#include <QString>

#include <optional>

namespace zoduze::SongImportSource {

// The sentence that refuses `sourcePath`, or none when it will import. Asked before anything else of the import
// (where to save it) is asked of the writer. Blocking: run it off the interface thread.
std::optional<QString> refusal(const QString& sourcePath);

}  // namespace zoduze::SongImportSource

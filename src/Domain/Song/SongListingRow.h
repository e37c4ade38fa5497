#pragma once

#include "Domain/Song/SongRecord.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace zoduze {

// What a library row shows of a song, read without its document: the catalogue writes it beside the whole
// record at every save, so that a listing decodes no document. `of(song)` is the row a song gives.
struct SongListingRow {
    QUuid id;
    QUuid ownerID;
    QString title;
    SongStatus status = SongStatus::idea;
    QStringList tags;
    SongRole currentRole = SongRole::owner;
    QDateTime createdAt;
    QDateTime updatedAt;
    QDateTime lastOpenedAt;
    // The document's key and tempo.
    std::optional<QString> musicalKey;
    std::optional<double> tempoBPM;
    // The latest decision note's body trimmed of white space, when anything is left of it.
    std::optional<QString> nextStepNote;
    // Whether some line of the document's sections holds lyrics (more than white space).
    bool hasWriting = false;

    static SongListingRow of(const SongRecord& song);

    friend bool operator==(const SongListingRow&, const SongListingRow&) = default;
};

}  // namespace zoduze

#pragma once

#include "Domain/Ideas/IdeaRecord.h"

#include <QUuid>

#include <optional>

namespace zoduze {

// What taking in an idea package from elsewhere came to.
struct ZoduzeIdeaImportResult {
    enum class Kind {
        imported,                // the store had no idea with that id; written under its own id
        alreadyPresent,          // the store holds an equal idea under that id; nothing written
        importedAsDistinctCopy,  // the store holds another idea under that id; written as a copy with new ids
    };

    Kind kind = Kind::imported;
    // As written by the store (asset entries on the store's paths), or as read from the store.
    IdeaRecordV1 idea;
    // The incoming idea's id, for a distinct copy only.
    std::optional<QUuid> sourceIdeaID;

    static ZoduzeIdeaImportResult imported(IdeaRecordV1 idea);
    static ZoduzeIdeaImportResult alreadyPresent(IdeaRecordV1 idea);
    static ZoduzeIdeaImportResult importedAsDistinctCopy(IdeaRecordV1 idea, QUuid sourceIdeaID);

    friend bool operator==(const ZoduzeIdeaImportResult&, const ZoduzeIdeaImportResult&) = default;
};

}  // namespace zoduze

#pragma once

#include "Foundation/KindedError.h"

namespace zoduze {

// A catalogue operation that was refused because of what is already stored.
class CatalogueRecordError : public KindedError<CatalogueRecordError> {
public:
    enum class Kind {
        // A feedback comment's id is already stored for another song; saving it would move the comment.
        feedbackOfAnotherSong,
        // Pinning or unpinning a song whose package location is not known.
        projectLocationMissing,
    };

    explicit CatalogueRecordError(Kind kind)
        : KindedError(kind)
    {
    }

    QString message() const override;

private:
};

}  // namespace zoduze

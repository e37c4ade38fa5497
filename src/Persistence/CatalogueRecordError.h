#pragma once

#include "Foundation/StudioError.h"

namespace zoduze {

// A catalogue operation that was refused because of what is already stored.
class CatalogueRecordError : public StudioError {
public:
    enum class Kind {
        // A feedback comment's id is already stored for another song; saving it would move the comment.
        feedbackOfAnotherSong,
        // Pinning or unpinning a song whose package location is not known.
        projectLocationMissing,
    };

    explicit CatalogueRecordError(Kind kind)
        : m_kind(kind)
    {
    }

    Kind kind() const { return m_kind; }
    QString message() const override;

private:
    Kind m_kind;
};

}  // namespace zoduze

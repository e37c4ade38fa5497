#pragma once

#include "Domain/Ideas/IdeaRecord.h"

#include <QUuid>

#include <optional>

namespace zoduze {

// The items of the primary window's idea sheets: each request has its own id, so asking again for the same
// idea presents its sheet again as a new item.

// Quick Capture of a new idea (no idea) or of an existing one.
struct IdeaCaptureRequest {
    QUuid id;
    std::optional<IdeaRecordV1> idea;

    friend bool operator==(const IdeaCaptureRequest&, const IdeaCaptureRequest&) = default;
};

// Turning an idea into a song.
struct IdeaConversionRequest {
    QUuid id;
    IdeaRecordV1 idea;

    friend bool operator==(const IdeaConversionRequest&, const IdeaConversionRequest&) = default;
};

// Attaching an idea to a song.
struct IdeaAttachmentRequest {
    QUuid id;
    IdeaRecordV1 idea;

    friend bool operator==(const IdeaAttachmentRequest&, const IdeaAttachmentRequest&) = default;
};

}  // namespace zoduze

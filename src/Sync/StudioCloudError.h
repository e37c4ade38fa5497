#pragma once

#include "Foundation/KindedError.h"

#include <QString>

namespace zoduze {

// The cloud client's own error; `message()` is the sentence a person sees.
class StudioCloudError : public KindedError<StudioCloudError> {
public:
    enum class Kind { notConfigured };

    // A cloud operation was asked of a build that has no cloud configuration.
    static StudioCloudError notConfigured() { return StudioCloudError(Kind::notConfigured); }

    QString message() const override;

private:
    explicit StudioCloudError(Kind kind)
        : KindedError(kind)
    {
    }
};

}  // namespace zoduze

#pragma once

#include "Foundation/KindedError.h"

#include <QHashFunctions>
#include <QString>

#include <functional>

namespace zoduze {

// The cloud client's own error; `message()` is the sentence a person sees. Two errors are the same when
// they are of the same kind.
class StudioCloudError : public KindedError<StudioCloudError> {
public:
    enum class Kind { notConfigured, malformedResponse, unsupportedOutboxOperation, missingLocalAudio };

    // A cloud operation was asked of a build that has no cloud configuration.
    static StudioCloudError notConfigured() { return StudioCloudError(Kind::notConfigured); }
    // The service answered something the client cannot use.
    static StudioCloudError malformedResponse() { return StudioCloudError(Kind::malformedResponse); }
    // A queued change that this client does not know how to send.
    static StudioCloudError unsupportedOutboxOperation() { return StudioCloudError(Kind::unsupportedOutboxOperation); }
    // A take's audio is gone from the disk before it could be uploaded.
    static StudioCloudError missingLocalAudio() { return StudioCloudError(Kind::missingLocalAudio); }

    QString message() const override;

    friend bool operator==(const StudioCloudError& a, const StudioCloudError& b) { return a.kind() == b.kind(); }

private:
    explicit StudioCloudError(Kind kind)
        : KindedError(kind)
    {
    }
};

inline size_t qHash(const StudioCloudError& error, size_t seed = 0) noexcept
{
    return ::qHash(int(error.kind()), seed);
}

}  // namespace zoduze

template <>
struct std::hash<zoduze::StudioCloudError> {
    size_t operator()(const zoduze::StudioCloudError& error) const noexcept { return zoduze::qHash(error); }
};

/*
 * Turns one socket message into a ChannelFrame, or into nothing when its size, JSON or shape is
 * wrong.
 */
#include "Sync/internal/RealtimeFrames.h"

namespace zoduze::internal {

namespace {

// Null reads as an empty string, which is a present value; nullopt is kept for a wrong kind, such
// as a number.
std::optional<QString> referenceOf(const Json::Value& value)
{
    if (value.isNull()) return QString();
    if (value.isString()) return value.asString();
    return std::nullopt;
}

}  // namespace

std::optional<ChannelFrame> readChannelFrame(QByteArrayView message)
{
    // Checked before the copy and the parse, so neither is spent on an oversized message; exactly
    // 1048576 bytes still passes.
    if (message.size() > maximumRealtimeMessageBytes) return std::nullopt;
    Json::Value frame;
    try {
        frame = Json::parse(message.toByteArray());
    } catch (const Json::DecodingError&) {
        return std::nullopt;
    }
    if (!frame.isArray() || frame.asArray().size() != 5) return std::nullopt;
    const Json::Array& parts = frame.asArray();
    const std::optional<QString> joinRef = referenceOf(parts[0]);
    const std::optional<QString> ref = referenceOf(parts[1]);
    if (!joinRef || !ref || !parts[2].isString() || !parts[3].isString() || !parts[4].isObject()) return std::nullopt;
    return ChannelFrame{*joinRef, *ref, parts[2].asString(), parts[3].asString(), parts[4]};
}

}  // namespace zoduze::internal

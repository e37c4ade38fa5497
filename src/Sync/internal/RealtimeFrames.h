#pragma once

#include "Domain/Coding/Json.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

// The frames of the realtime service's channel protocol, read apart from any socket so that whatever the
// service (or something posing as it) sends can be tried on them directly.
namespace zoduze::internal {

// The largest message the realtime socket takes, in bytes: the socket refuses a longer one, also one that
// arrives in many fragments, and the reader refuses one that got past it. A change notice names rows; it
// does not carry them whole.
inline constexpr qint64 maximumRealtimeMessageBytes = 1 << 20;

// One channel frame: [join_ref, ref, topic, event, payload]. A reference the service leaves null is empty.
struct ChannelFrame {
    QString joinRef;
    QString ref;
    QString topic;
    QString event;
    Json::Value payload;
};

// Reads one message of the socket as a channel frame. Absent for anything else: a message past the limit,
// anything that is not JSON, not an array of five, references that are neither text nor null, a topic or
// event that is not text, or a payload that is not an object.
std::optional<ChannelFrame> readChannelFrame(QByteArrayView message);

}  // namespace zoduze::internal

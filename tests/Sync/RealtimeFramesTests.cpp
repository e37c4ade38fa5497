/*
 * Feeds raw messages to `readChannelFrame` and checks which come back as a frame. A table pairs
 * each message with the four texts expected from it, or with nothing when it must be refused, and
 * one loop runs all the rows. The size limit is tested from both sides: a table row goes past it,
 * and a message built after the loop has exactly the largest size.
 */
#include "Sync/internal/RealtimeFrames.h"

#include <gtest/gtest.h>

namespace zoduze::internal {
namespace {

// Messages as the realtime socket might deliver them, from the service or from something posing as it: only
// a whole channel frame is read, and nothing else gets past, whatever its size or shape.
TEST(RealtimeFrames, ReadsChannelFramesAndNothingElse)
{
    // The filler alone is as long as the limit, so the text around it pushes the message past. It
    // is otherwise a well-formed channel frame, which leaves size as the only ground for refusing
    // it.
    const QByteArray pastTheLimit = R"(["1","2","realtime:songs","postgres_changes",{"data":")"
        + QByteArray(maximumRealtimeMessageBytes, 'a') + R"("}])";
    struct Row {
        const char* name;
        QByteArray message;
        // No value means the message must be refused. A null join ref is expected as empty text,
        // as in the heartbeat row.
        std::optional<std::array<const char*, 4>> read;  // join ref, ref, topic, event
    };
    const Row rows[] = {
        {"a join's answer", R"(["1","1","realtime:songs","phx_reply",{"status":"ok","response":{}}])",
         std::array{"1", "1", "realtime:songs", "phx_reply"}},
        {"a heartbeat's answer, without a join ref", R"([null,"7","phoenix","phx_reply",{"status":"ok"}])",
         std::array{"", "7", "phoenix", "phx_reply"}},
        {"a message past the limit", pastTheLimit, std::nullopt},
        {"not JSON", "heartbeat", std::nullopt},
        {"cut short", R"(["1","1","realtime:songs","phx_reply",{"status":)", std::nullopt},
        {"bytes that are not UTF-8", "[\"1\",\"1\",\"\xff\xfe\",\"phx_reply\",{}]", std::nullopt},
        {"nested past any depth", QByteArray(100'000, '[') + QByteArray(100'000, ']'), std::nullopt},
        {"an object", R"({"topic":"realtime:songs","event":"phx_reply"})", std::nullopt},
        {"four parts", R"(["1","1","realtime:songs","phx_reply"])", std::nullopt},
        {"six parts", R"(["1","1","realtime:songs","phx_reply",{},{}])", std::nullopt},
        {"a ref that is a number", R"(["1",1,"realtime:songs","phx_reply",{}])", std::nullopt},
        {"a join ref that is an object", R"([{},"1","realtime:songs","phx_reply",{}])", std::nullopt},
        {"a topic that is null", R"(["1","1",null,"phx_reply",{}])", std::nullopt},
        {"an event that is an array", R"(["1","1","realtime:songs",["phx_reply"],{}])", std::nullopt},
        {"a payload that is text", R"(["1","1","realtime:songs","postgres_changes","ids"])", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<ChannelFrame> frame = readChannelFrame(row.message);
        // An assertion, because the lines below dereference `row.read`: once both sides agree, a
        // frame that was read guarantees expected texts.
        ASSERT_EQ(frame.has_value(), row.read.has_value());
        if (!frame) continue;
        EXPECT_EQ(frame->joinRef, QString::fromUtf8((*row.read)[0]));
        EXPECT_EQ(frame->ref, QString::fromUtf8((*row.read)[1]));
        EXPECT_EQ(frame->topic, QString::fromUtf8((*row.read)[2]));
        EXPECT_EQ(frame->event, QString::fromUtf8((*row.read)[3]));
        EXPECT_TRUE(frame->payload.isObject());
    }
    // Just within the limit is still read.
    const QByteArray head = R"(["1","2","realtime:songs","postgres_changes",{"data":")";
    // The 3 is the length of the closing quote, brace and bracket, so head, filler and tail add up
    // to the limit exactly.
    const QByteArray atTheLimit = head + QByteArray(maximumRealtimeMessageBytes - head.size() - 3, 'a') + R"("}])";
    ASSERT_EQ(atTheLimit.size(), maximumRealtimeMessageBytes);
    EXPECT_TRUE(readChannelFrame(atTheLimit));
}

}  // namespace
}  // namespace zoduze::internal

/*
 * Runs a `RealtimeConnection` against a local TCP server that speaks just enough WebSocket to
 * complete the handshake, then sends it prepared bytes. `wireFrame` builds those bytes, `answerTo`
 * plays the server and decodes what the client sends back, and the test compares the outcome with
 * a table. Client and server share one thread, so every wait has to run the event loop for either
 * side to progress.
 */
#include "Sync/internal/RealtimeConnection.h"
#include "Sync/internal/RealtimeFrames.h"

#include <qcoro/qcorotask.h>

#include <QCryptographicHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

namespace zoduze::internal {
namespace {

// One frame as a server sends it: unmasked unless a mask is given.
QByteArray wireFrame(quint8 firstByte, const QByteArray& payload, std::optional<QByteArray> mask = std::nullopt,
                     std::optional<quint64> statedLength = std::nullopt)
{
    QByteArray frame(1, char(firstByte));
    // A stated length replaces the real one in the header only, so a frame can announce more bytes
    // than follow it.
    const quint64 length = statedLength.value_or(quint64(payload.size()));
    const char maskBit = mask ? char(0x80) : char(0);
    // Lengths up to 125 fit in the second byte; 126 and 127 there announce a two-byte or
    // eight-byte length, high byte first. A 64 KiB payload is 65536, one more than 0xffff, so it
    // takes the eight-byte form.
    if (length < 126) {
        frame.append(char(maskBit | char(length)));
    } else if (length <= 0xffff) {
        frame.append(char(maskBit | 126));
        frame.append(char(length >> 8)).append(char(length & 0xff));
    } else {
        frame.append(char(maskBit | 127));
        for (int shift = 56; shift >= 0; shift -= 8) frame.append(char((length >> shift) & 0xff));
    }
    QByteArray body = payload;
    if (mask) {
        frame.append(*mask);
        for (qsizetype i = 0; i < body.size(); ++i) body[i] = char(body[i] ^ (*mask)[i % 4]);
    }
    return frame + body;
}

// What the client did after the server's frames: the close code it sent (0 for none) and whether it ended
// the connection.
struct ClientAnswer {
    int closeCode = 0;
    bool ended = false;
};

// Failed expectations here do not stop the function, since it returns a value; the caller judges
// the answer.
ClientAnswer answerTo(const QByteArray& hostile)
{
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    RealtimeSettings settings;
    // Far longer than the waits below, so a reconnect does not disturb the one exchange under
    // test.
    settings.reconnectDelay = std::chrono::hours(1);
    RealtimeConnection connection(
        QUrl(QStringLiteral("ws://127.0.0.1:%1/socket").arg(server.serverPort())), settings,
        []() -> QCoro::Task<QString> { co_return QStringLiteral("token"); }, nullptr);
    connection.open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 5000));
    QTcpSocket* peer = server.nextPendingConnection();
    // The default answer has `ended` false, so the caller's check fails as well.
    if (!peer) return {};
    QByteArray request;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            request += peer->readAll();
            return request.contains("\r\n\r\n");
        },
        5000));
    QByteArray key;
    for (const QByteArray& line : request.split('\n')) {
        // 18 is the length of the header name with its colon. Only the comparison is in lower
        // case: the key is case-sensitive and is cut from the original line.
        if (line.toLower().startsWith("sec-websocket-key:")) key = line.mid(18).trimmed();
    }
    // The WebSocket standard fixes this text and hash; a client must fail the handshake if the
    // answer does not match its key.
    const QByteArray accept =
        QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
    peer->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Accept: "
                + accept + "\r\n\r\n");
    peer->flush();
    QTest::qWait(100);
    peer->write(hostile);
    ClientAnswer answer;
    QByteArray received;
    (void)QTest::qWaitFor(
        [&] {
            received += peer->readAll();
            answer.ended = peer->state() != QAbstractSocket::ConnectedState;
            return answer.ended;
        },
        3000);
    // Picks up bytes that arrived after the last read in the wait.
    received += peer->readAll();
    // The client's frames are masked: find its close frame and read its code.
    qsizetype at = 0;
    while (at + 2 <= received.size()) {
        const quint8 opcode = quint8(received[at]) & 0x0f;
        quint64 length = quint8(received[at + 1]) & 0x7f;
        qsizetype header = 2;
        if (length == 126) {
            length = (quint8(received[at + 2]) << 8) | quint8(received[at + 3]);
            header = 4;
        } else if (length == 127) {
            // A close frame carries at most 125 bytes, so it never uses the eight-byte length; the
            // scan stops here.
            break;
        }
        const QByteArray mask = received.mid(at + header, 4);
        QByteArray body = received.mid(at + header + 4, qsizetype(length));
        for (qsizetype i = 0; i < body.size(); ++i) body[i] = char(body[i] ^ mask[i % 4]);
        // The code is the first two bytes, high byte first: 0x03 0xf1 gives 3 * 256 + 241 = 1009.
        if (opcode == 0x8 && body.size() >= 2) answer.closeCode = (quint8(body[0]) << 8) | quint8(body[1]);
        at += header + 4 + qsizetype(length);
    }
    return answer;
}

// Frames a hostile server might send: the realtime socket ends the connection, with the close code that says
// why, before it gathers a message past the limit in memory.
TEST(RealtimeSocket, EndsTheConnectionOnHostileFrames)
{
    QByteArray flood = wireFrame(0x01, QByteArray(64 * 1024, 'a'));
    // `sent` starts at the first fragment's size and matches the total when the loop ends, so the
    // total is past the limit. No fragment has the final bit 0x80, so the message never completes.
    for (qint64 sent = 64 * 1024; sent <= maximumRealtimeMessageBytes; sent += 64 * 1024)
        flood += wireFrame(0x00, QByteArray(64 * 1024, 'a'));
    struct Row {
        const char* name;
        QByteArray frames;
        int closeCode;
    };
    // 1009 means a message too big and 1002 a protocol error. The first row sends a header stating
    // 64 MiB and no payload, so the client has only the stated length to act on. The last row's
    // bytes 0x03 0xe7 are 999, below the lowest valid code, 1000.
    const Row rows[] = {
        {"a length past the limit", wireFrame(0x81, QByteArray(), std::nullopt, quint64(64) << 20), 1009},
        {"a fragment flood past the limit", flood, 1009},
        {"a close frame with a code no one may send", wireFrame(0x88, QByteArray("\x03\xe7", 2)), 1002},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ClientAnswer answer = answerTo(row.frames);
        EXPECT_TRUE(answer.ended);
        EXPECT_EQ(answer.closeCode, row.closeCode);
    }
}

}  // namespace
}  // namespace zoduze::internal

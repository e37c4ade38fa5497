#include "Foundation/ResumableSha256.h"
#include "Foundation/Sha256.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace zoduze;

namespace {

QByteArray randomBytes(QRandomGenerator& random, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes) byte = char(random.bounded(256));
    return bytes;
}

QString qtDigest(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

}  // namespace

TEST(Sha256, GivesThePublishedDigests)
{
    struct Row {
        QByteArray message;
        const char* digest;
    };
    const Row rows[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {QByteArray(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message.left(16).toStdString());
        EXPECT_EQ(sha256Hex(row.message), QLatin1StringView(row.digest));
        EXPECT_EQ(sha256(row.message), QByteArray::fromHex(row.digest));
    }
}

TEST(Sha256, AgreesWithQtOnRandomInputsOfEverySizeAroundABlock)
{
    QRandomGenerator random(135);
    QList<qsizetype> sizes;
    // Every length through three 64-byte blocks covers where the padding spills into another block (55, 56).
    for (qsizetype size = 0; size <= 192; ++size) sizes.append(size);
    for (qsizetype size : {1000, 4095, 4096, 4097, 65537, 1048575, 1048577}) sizes.append(size);
    for (qsizetype size : sizes) {
        SCOPED_TRACE(size);
        const QByteArray bytes = randomBytes(random, size);
        ASSERT_EQ(sha256Hex(bytes), qtDigest(bytes));
    }
}

TEST(Sha256Stream, GivesTheOneShotDigestWhateverThePieces)
{
    QRandomGenerator random(7);
    const QByteArray bytes = randomBytes(random, 3 * 4096 + 17);
    const QString whole = sha256Hex(bytes);
    Sha256Stream stream;
    for (qsizetype piece : {qsizetype(1), qsizetype(3), qsizetype(55), qsizetype(63), qsizetype(64), qsizetype(65),
                            qsizetype(4096), qsizetype(4097), bytes.size()}) {
        SCOPED_TRACE(piece);
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            stream.addData(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
        // Each result starts the stream again, so the next round digests only its own pieces.
        EXPECT_EQ(stream.hexResult(), whole);
    }
    stream.addData({});
    EXPECT_EQ(stream.result(), sha256({}));
}

// A file saved again and again, each time changed in one place: every digest is that of the whole bytes, and only
// what lies from the checkpoint before the first change is hashed again.
TEST(ResumableSha256, GivesTheWholeDigestAfterEveryKindOfChange)
{
    constexpr qsizetype step = ResumableSha256::checkpointBytes;
    QRandomGenerator random(135);
    QByteArray bytes = randomBytes(random, 5 * step + 1234);
    ResumableSha256 hasher;
    ASSERT_EQ(hasher.hex(bytes), sha256Hex(bytes));
    EXPECT_EQ(hasher.lastHashedBytes(), bytes.size());

    struct Row {
        const char* change;
        std::function<void(QByteArray&)> make;
        qsizetype hashedAtMost;  // bytes hashed again
    };
    const Row rows[] = {
        {"the same bytes again", [](QByteArray&) {}, step},
        {"one byte near the end", [](QByteArray& b) { b[b.size() - 10] = char(b[b.size() - 10] ^ 1); }, step + 1234},
        {"one byte in the middle", [](QByteArray& b) { b[3 * step + 5] = char(b[3 * step + 5] ^ 1); }, 3 * step},
        {"one byte right on a checkpoint", [](QByteArray& b) { b[2 * step] = char(b[2 * step] ^ 1); }, 4 * step},
        {"the first byte", [](QByteArray& b) { b[0] = char(b[0] ^ 1); }, 6 * step},
        {"a line inserted", [](QByteArray& b) { b.insert(4 * step + 3, "a new line\n"); }, 3 * step},
        {"a line taken out", [](QByteArray& b) { b.remove(step + 7, 300); }, 5 * step},
        {"cut to a checkpoint", [](QByteArray& b) { b.truncate(3 * step); }, 0},
        {"grown past where it ended", [&](QByteArray& b) { b.append(randomBytes(random, 2 * step + 9)); }, 3 * step},
        {"emptied", [](QByteArray& b) { b.clear(); }, 0},
        {"filled again", [&](QByteArray& b) { b = randomBytes(random, 2 * step + 1); }, 3 * step},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.change);
        row.make(bytes);
        bytes.detach();  // as a new coding of the file gives new bytes
        ASSERT_EQ(hasher.hex(bytes), qtDigest(bytes));
        EXPECT_LE(hasher.lastHashedBytes(), row.hashedAtMost);
    }
    // Another hasher knows nothing of these bytes and hashes them whole, to the same digest.
    ResumableSha256 fresh;
    EXPECT_EQ(fresh.hex(bytes), hasher.hex(bytes));
}

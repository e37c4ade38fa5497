#include "Foundation/Sha256.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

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

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

struct evp_md_ctx_st;

namespace zoduze {

// SHA-256 of `bytes`: the digest's 32 bytes.
QByteArray sha256(QByteArrayView bytes);
// The same as 64 lower-case hexadecimal digits, the form every record and checksum of ours keeps.
QString sha256Hex(QByteArrayView bytes);

// SHA-256 of bytes that arrive in pieces (a file read a chunk at a time): the digest of the pieces joined.
// The one place that calls libcrypto, which uses the processor's SHA instructions where it has them.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void addData(QByteArrayView bytes);
    // The digest of everything added so far; the stream then starts again, empty.
    QByteArray result();
    QString hexResult();

private:
    void restartIfFinished();

    struct FreeContext {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, FreeContext> m_context;
    bool m_finished = false;  // the last result ended the digest; the next piece starts another
};

}  // namespace zoduze

#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

struct evp_md_ctx_st;

namespace zoduze {

// SHA-256 of one file's bytes as they are written again and again with small changes (a long song saved at each
// key): the digest's state is kept at every `checkpointBytes` of the bytes last given, so that the next bytes are
// hashed only from the last checkpoint before the first byte that differs. The digest is always that of the whole
// bytes, as sha256Hex gives it.
class ResumableSha256 {
public:
    static constexpr qsizetype checkpointBytes = 64 * 1024;

    ResumableSha256();
    ~ResumableSha256();
    ResumableSha256(const ResumableSha256&) = delete;
    ResumableSha256& operator=(const ResumableSha256&) = delete;

    // The digest of `bytes` as 64 lower-case hexadecimal digits.
    QString hex(const QByteArray& bytes);
    // How many bytes the last `hex` read into the digest (for tests and measurements).
    qsizetype lastHashedBytes() const { return m_lastHashed; }

private:
    struct FreeContext {
        void operator()(evp_md_ctx_st* context) const;
    };
    using Context = std::unique_ptr<evp_md_ctx_st, FreeContext>;

    QByteArray m_last;
    // The state after (index + 1) * checkpointBytes bytes of m_last.
    std::vector<Context> m_checkpoints;
    // The digest in progress, kept between calls so that a save does not allocate libcrypto's state again.
    Context m_working;
    qsizetype m_lastHashed = 0;
};

}  // namespace zoduze

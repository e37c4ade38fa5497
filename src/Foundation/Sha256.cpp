#include "Foundation/Sha256.h"

#include "Foundation/ResumableSha256.h"

#include <openssl/evp.h>

#include <algorithm>
#include <new>
#include <optional>
#include <stdexcept>

namespace zoduze {

namespace {

// libcrypto fails a digest only when it cannot allocate, or when its configuration has taken SHA-256 away.
void requireDigest(int succeeded)
{
    if (succeeded != 1) throw std::runtime_error("SHA-256 is not available from libcrypto");
}

// The implementation, looked up once: handed its built-in `EVP_sha256()`, libcrypto looks the implementation up
// again, under a lock, at the start of every digest, which costs more than hashing a small record.
const EVP_MD* sha256Algorithm()
{
    static const EVP_MD* const fetched = [] {
        const EVP_MD* found = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        return found ? found : EVP_sha256();
    }();
    return fetched;
}

}  // namespace

void Sha256Stream::FreeContext::operator()(evp_md_ctx_st* context) const
{
    EVP_MD_CTX_free(context);
}

Sha256Stream::Sha256Stream()
    : m_context(EVP_MD_CTX_new())
{
    if (!m_context) throw std::bad_alloc();
    requireDigest(EVP_DigestInit_ex(m_context.get(), sha256Algorithm(), nullptr));
}

Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::restartIfFinished()
{
    if (!m_finished) return;
    requireDigest(EVP_DigestInit_ex(m_context.get(), sha256Algorithm(), nullptr));
    m_finished = false;
}

void Sha256Stream::addData(QByteArrayView bytes)
{
    if (bytes.isEmpty()) return;
    restartIfFinished();
    requireDigest(EVP_DigestUpdate(m_context.get(), bytes.data(), size_t(bytes.size())));
}

QByteArray Sha256Stream::result()
{
    restartIfFinished();
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    requireDigest(EVP_DigestFinal_ex(m_context.get(), reinterpret_cast<unsigned char*>(digest.data()), &length));
    digest.truncate(qsizetype(length));
    m_finished = true;
    return digest;
}

QString Sha256Stream::hexResult()
{
    return QString::fromLatin1(result().toHex());
}

QByteArray sha256(QByteArrayView bytes)
{
    // A save hashes several small records on its thread; one context per thread spares an allocation and a free of
    // libcrypto's state for each. Nothing runs between adding and taking the result, so no call can interleave; a
    // digest that failed half-way leaves its state behind, so the next call starts from a new one.
    thread_local std::optional<Sha256Stream> stream;
    if (!stream) stream.emplace();
    try {
        stream->addData(bytes);
        return stream->result();
    } catch (...) {
        stream.reset();
        throw;
    }
}

QString sha256Hex(QByteArrayView bytes)
{
    return QString::fromLatin1(sha256(bytes).toHex());
}

void ResumableSha256::FreeContext::operator()(evp_md_ctx_st* context) const
{
    EVP_MD_CTX_free(context);
}

ResumableSha256::ResumableSha256() = default;

ResumableSha256::~ResumableSha256() = default;

QString ResumableSha256::hex(const QByteArray& bytes)
{
    const qsizetype common = std::min(bytes.size(), m_last.size());
    const qsizetype same = bytes.constData() == m_last.constData()
        ? common
        : qsizetype(std::mismatch(bytes.constData(), bytes.constData() + common, m_last.constData()).first
                    - bytes.constData());
    // Until this digest is done, only the checkpoints within the bytes both share hold: should it fail, the next one
    // starts from the beginning.
    m_last.clear();
    m_checkpoints.resize(std::min(m_checkpoints.size(), std::size_t(same / checkpointBytes)));
    if (!m_working) m_working.reset(EVP_MD_CTX_new());
    if (!m_working) throw std::bad_alloc();
    evp_md_ctx_st* const context = m_working.get();
    if (m_checkpoints.empty()) requireDigest(EVP_DigestInit_ex(context, sha256Algorithm(), nullptr));
    else requireDigest(EVP_MD_CTX_copy_ex(context, m_checkpoints.back().get()));
    const qsizetype from = qsizetype(m_checkpoints.size()) * checkpointBytes;
    for (qsizetype at = from; at < bytes.size();) {
        const qsizetype length = std::min(checkpointBytes, bytes.size() - at);
        requireDigest(EVP_DigestUpdate(context, bytes.constData() + at, size_t(length)));
        at += length;
        if (length < checkpointBytes) break;
        Context checkpoint(EVP_MD_CTX_new());
        if (!checkpoint) throw std::bad_alloc();
        requireDigest(EVP_MD_CTX_copy_ex(checkpoint.get(), context));
        m_checkpoints.push_back(std::move(checkpoint));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    requireDigest(EVP_DigestFinal_ex(context, digest, &length));
    m_last = bytes;
    m_lastHashed = bytes.size() - from;
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

}  // namespace zoduze

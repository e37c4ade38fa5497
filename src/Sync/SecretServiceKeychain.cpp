/*
 * Runs each read, write and removal as a QtKeychain job on a private thread and reports the
 * outcome through a future. The three operations differ only in the job type, in what they set on
 * the job and in how they judge its result; runJob does the rest. m_context ties it together: it
 * lives on the private thread, is the parent of the jobs and receives their finished signals.
 */
#include "Sync/SecretServiceKeychain.h"

#include <qt6keychain/keychain.h>

#include <QPromise>

namespace zoduze {

namespace {

// EntryNotFound has no case of its own: read and remove deal with it before calling this, and from
// a write it would become failed.
KeychainError errorOf(const QKeychain::Job& job)
{
    switch (job.error()) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented: return KeychainError::unavailable(job.errorString());
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser: return KeychainError::accessDenied(job.errorString());
    default: return KeychainError::failed(job.errorString());
    }
}

// Runs a job of type `Job` on the keychain's thread; `done` turns the finished job into the promise's
// outcome and may throw.
template <typename R, typename Job, typename Prepare, typename Done>
QFuture<R> runJob(QObject* context, QString service, QString account, Prepare prepare, Done done)
{
    // QPromise can only be moved, while the lambdas below capture by copy, so they share one
    // through the pointer.
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    QFuture<R> future = promise->future();
    // The job is created inside the call because a QObject child must belong to the same thread as
    // its parent, here the context.
    QMetaObject::invokeMethod(context, [=] {
        auto* job = new Job(service, context);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(account);
        prepare(*job);
        QObject::connect(job, &QKeychain::Job::finished, context, [=] {
            try {
                // A void promise has no result to add; for it, returning from done without a throw
                // is the success.
                if constexpr (std::is_void_v<R>) {
                    done(*job);
                } else {
                    promise->addResult(done(*job));
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            // Reached after a result and after an exception alike; without it a caller waiting on
            // the future would not wake.
            promise->finish();
        });
        job->start();
    });
    return future;
}

}  // namespace

SecretServiceKeychain::SecretServiceKeychain()
    : m_context(new QObject)
{
    m_thread.setObjectName(QStringLiteral("keychain"));
    // Moved before the thread starts and without a parent, since Qt refuses to move an object that
    // has one.
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

SecretServiceKeychain::~SecretServiceKeychain()
{
    m_thread.quit();
    // The thread must have ended before the context is deleted, or a finished handler could still
    // be running on it.
    m_thread.wait();
    delete m_context;  // with any job that never finished
}

std::shared_ptr<SecretServiceKeychain> SecretServiceKeychain::shared()
{
    // Built on the first call, once even if several threads arrive together.
    static const auto keychain = std::make_shared<SecretServiceKeychain>();
    return keychain;
}

QFuture<std::optional<QByteArray>> SecretServiceKeychain::read(QString service, QString account)
{
    return runJob<std::optional<QByteArray>, QKeychain::ReadPasswordJob>(
        m_context, service, account, [](QKeychain::ReadPasswordJob&) {},
        [](QKeychain::ReadPasswordJob& job) -> std::optional<QByteArray> {
            // A missing entry is an ordinary answer, so it is sorted out before the general error
            // check, which would throw for it.
            if (job.error() == QKeychain::EntryNotFound) return std::nullopt;
            if (job.error() != QKeychain::NoError) throw errorOf(job);
            return job.binaryData();
        });
}

QFuture<void> SecretServiceKeychain::write(QString service, QString account, QByteArray data)
{
    // A write replaces the entry where it is; nothing is deleted first, so a refused write keeps the old one.
    return runJob<void, QKeychain::WritePasswordJob>(
        m_context, service, account, [data](QKeychain::WritePasswordJob& job) { job.setBinaryData(data); },
        [](QKeychain::WritePasswordJob& job) {
            if (job.error() != QKeychain::NoError) throw errorOf(job);
        });
}

QFuture<void> SecretServiceKeychain::remove(QString service, QString account)
{
    return runJob<void, QKeychain::DeletePasswordJob>(
        m_context, service, account, [](QKeychain::DeletePasswordJob&) {},
        [](QKeychain::DeletePasswordJob& job) {
            // Removing an absent entry counts as success, so a repeated removal also completes
            // normally.
            if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) throw errorOf(job);
        });
}

}  // namespace zoduze

#include "Sync/SupabaseStudioInvalidationService.h"

#include <QFutureWatcher>
#include <QPointer>

#include <condition_variable>

namespace zoduze {

namespace {

// The song's channel with its two listeners, kept while the watch listens.
struct Subscription {
    std::unique_ptr<RealtimeChannel> channel;
    std::unique_ptr<RealtimeRegistration> songs;
    std::unique_ptr<RealtimeRegistration> feedback;

    // Leaves the channel and lets the listeners go. Once the leave is through, no listener runs again.
    void end()
    {
        try {
            channel->unsubscribe().waitForFinished();
        } catch (...) {
            // Leaving cannot fail in a way the watch could act on.
        }
        songs.reset();
        feedback.reset();
        channel.reset();
    }
};

}  // namespace

SupabaseStudioInvalidationService::SupabaseStudioInvalidationService(const StudioCloudConfiguration& configuration,
                                                                     const BackendEnvironment& environment,
                                                                     std::chrono::milliseconds keepAlive)
    : m_client(configuration, environment)
    , m_keepAlive(keepAlive)
{
}

SupabaseStudioInvalidationService::~SupabaseStudioInvalidationService()
{
    const std::lock_guard lock(m_mutex);
    m_watches.clear();  // each jthread asks its watch to stop and joins it
}

QFuture<void> SupabaseStudioInvalidationService::watch(QUuid songID, std::function<QFuture<void>()> onInvalidation,
                                                       std::stop_token cancellation)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    // Lives on the calling thread, so the callback runs there; deleted there once the watch is over.
    auto* delivery = new QObject;
    auto done = std::make_shared<std::atomic<bool>>(false);

    const std::lock_guard lock(m_mutex);
    m_watches.remove_if([](const Watch& watch) { return watch.done->load(); });
    m_watches.push_back(
        {std::jthread([this, songID, onInvalidation = std::move(onInvalidation), cancellation = std::move(cancellation),
                       promise, delivery, done](std::stop_token ending) {
             run(songID, onInvalidation, cancellation, ending, promise, delivery);
             done->store(true);
         }),
         done});
    return future;
}

QFuture<void> SupabaseStudioInvalidationService::watch(QUuid songID, std::function<QFuture<void>()> onInvalidation)
{
    auto source = std::make_shared<std::stop_source>();
    QFuture<void> future = watch(songID, std::move(onInvalidation), source->get_token());
    auto* watcher = new QFutureWatcher<void>;
    QObject::connect(watcher, &QFutureWatcherBase::canceled, watcher, [source] { source->request_stop(); });
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(future);
    return future;
}

void SupabaseStudioInvalidationService::run(QUuid songID, std::function<QFuture<void>()> onInvalidation,
                                            std::stop_token cancellation, std::stop_token ending,
                                            std::shared_ptr<QPromise<void>> promise, QObject* delivery)
{
    std::shared_ptr<Subscription> subscription;
    try {
        subscription = m_executor
                           .run([this, songID, onInvalidation, delivery] {
                               m_client.connectRealtime().waitForFinished();
                               const QString id = Text::uuidText(songID);
                               auto made = std::make_shared<Subscription>();
                               made->channel = m_client.channel(QStringLiteral("studio-song-") + id);
                               // The handler does not wait: each change starts its own run of the callback.
                               const auto notify = [delivery, onInvalidation](const Json::Value&) {
                                   QMetaObject::invokeMethod(
                                       delivery, [onInvalidation] { onInvalidation(); }, Qt::QueuedConnection);
                               };
                               made->songs = made->channel->onChange(
                                   RealtimeChangeFilter::allChanges(QStringLiteral("studio"), QStringLiteral("songs"),
                                                                    QStringLiteral("id"), id),
                                   notify);
                               made->feedback = made->channel->onChange(
                                   RealtimeChangeFilter::allChanges(QStringLiteral("studio"),
                                                                    QStringLiteral("review_feedback"),
                                                                    QStringLiteral("song_id"), id),
                                   notify);
                               try {
                                   made->channel->subscribe().waitForFinished();
                               } catch (...) {
                                   made->end();
                                   throw;
                               }
                               return made;
                           })
                           .result();
    } catch (...) {
        promise->setException(std::current_exception());
        promise->finish();
        delivery->deleteLater();
        return;
    }

    // Keep-alive: the listeners live as long as this wait; a cancellation, from the caller or from the
    // service going away, ends it at once, and the future's own cancellation is looked at after each wait.
    std::stop_source stopping;
    const std::stop_callback byCaller(cancellation, [&] { stopping.request_stop(); });
    const std::stop_callback byService(ending, [&] { stopping.request_stop(); });
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    while (!stopping.stop_requested() && !promise->isCanceled())
        wake.wait_for(lock, stopping.get_token(), m_keepAlive, [] { return false; });
    lock.unlock();

    m_executor.run([subscription] { subscription->end(); }).waitForFinished();
    promise->finish();
    delivery->deleteLater();
}

}  // namespace zoduze

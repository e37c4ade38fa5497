#include "Models/AppModel/internal/NewSongLeftovers.h"

#include "Audio/AudioFileStore.h"
#include "Foundation/Files.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/AppModel/internal/ContextAwait.h"
#include "Persistence/LocalStudioRepository.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace zoduze::internal {

namespace {

bool somethingAt(const QString& path)
{
    const QFileInfo place(path);
    return place.exists() || place.isSymLink();
}

}  // namespace

NewSongLeftovers::NewSongLeftovers(QString packagePath)
    : m_packagePath(QDir::cleanPath(std::move(packagePath)))
    , m_placeWasFree(!somethingAt(m_packagePath))
{
}

QCoro::Task<> NewSongLeftovers::around(StudioAppModel* model, std::function<QCoro::Task<>()> route)
{
    std::exception_ptr failure;
    try {
        QCoro::Task<> running = route();
        co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    QCoro::Task<> discarding = discard(model);
    co_await discarding;
    std::rethrow_exception(failure);
}

QCoro::Task<> NewSongLeftovers::discard(StudioAppModel* model)
{
    // Taking away is done as far as it goes: the route's own failure is what the writer reads.
    for (const SongTake& take : m_takes) {
        try {
            QFuture<void> removing = model->audioStore()->remove(take);
            co_await awaitWhileAlive(model, removing);
        } catch (...) {
        }
    }
    if (m_placeWasFree && somethingAt(m_packagePath)) {
        QFuture<void> removing = model->exportWorker().run([path = m_packagePath] { removeTree(path); });
        try {
            co_await awaitWhileAlive(model, removing);
        } catch (...) {
        }
    }
    // The song is looked for first: reading goes on while another program holds the library, where taking
    // out a song it does not hold would wait its while once more.
    if (m_songID && model->repository()) {
        bool held = true;
        try {
            QFuture<std::optional<SongRecord>> reading = model->repository()->song(*m_songID);
            held = (co_await awaitWhileAlive(model, reading)).has_value();
        } catch (...) {
        }
        try {
            if (held) {
                QFuture<void> deleting = model->repository()->deleteSong(*m_songID);
                co_await awaitWhileAlive(model, deleting);
            }
        } catch (...) {
        }
    }
}

}  // namespace zoduze::internal

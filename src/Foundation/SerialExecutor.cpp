/*
 * Runs queued jobs on one worker: post appends under the mutex and wakes work, which takes from
 * the front until the stop flag is set and the queue is empty.
 */
#include "Foundation/SerialExecutor.h"

#include <pthread.h>

namespace zoduze {

// The worker starts in the initialiser list, so m_thread must stay the last member: work uses the
// mutex, queue and flag at once.
SerialExecutor::SerialExecutor(const QString& label)
    : m_thread([this] { work(); })
{
    if (!label.isEmpty()) {
        // The kernel keeps at most 15 bytes of a thread name.
        QByteArray name = label.toUtf8().left(15);
        pthread_setname_np(m_thread.native_handle(), name.constData());
    }
}

SerialExecutor::~SerialExecutor()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

bool SerialExecutor::isCurrentThread() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

void SerialExecutor::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void SerialExecutor::work()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty()) {
                return;  // stopping, and nothing is left to run
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Run with the mutex released, so that a job may itself post.
        job();
    }
}

}  // namespace zoduze

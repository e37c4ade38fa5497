/*
 * Keeps the latest navigation snapshot in memory and passes it to a writer thread at a limited
 * pace. save replaces the due value; writeDue, called at once, by the timer or by flush, moves it
 * into a task for the writer. The settings object and the failure flag are touched only in those
 * tasks, which run in order, and load and flush rely on that order.
 */
#include "Navigation/NavigationStateStore.h"

#include "Foundation/UserDefaults.h"

#include <QCoreApplication>

namespace zoduze {

UserDefaultsNavigationStateStore::UserDefaultsNavigationStateStore(QString key, std::chrono::milliseconds interval)
    : m_key(std::move(key))
    , m_interval(interval)
{
    m_writer.run([this] { m_defaults = std::make_unique<UserDefaults>(); }).waitForFinished();
    m_timer.setSingleShot(true);
    m_timer.callOnTimeout([this] { writeDue(); });
    // A normal quit leaves the event loop before the windows (and with them this store) go: write then.
    if (auto* application = QCoreApplication::instance())
        m_quitting = QObject::connect(application, &QCoreApplication::aboutToQuit, &m_timer, [this] { flush(); });
}

UserDefaultsNavigationStateStore::~UserDefaultsNavigationStateStore()
{
    QObject::disconnect(m_quitting);
    flush();
    // Comes after the flush, whose write still uses m_defaults.
    m_writer.run([this] { m_defaults.reset(); }).waitForFinished();
}

std::shared_ptr<UserDefaultsNavigationStateStore> UserDefaultsNavigationStateStore::primaryWindow()
{
    return std::make_shared<UserDefaultsNavigationStateStore>(QString::fromLatin1(primaryWindowKey));
}

std::optional<QByteArray> UserDefaultsNavigationStateStore::load()
{
    if (m_due) return m_due;
    // Behind any write still running, so it reads what was saved last.
    return m_writer.run([this] { return m_defaults->data(m_key); }).result();
}

void UserDefaultsNavigationStateStore::save(const QByteArray& data)
{
    m_due = data;
    if (m_timer.isActive()) return;
    const auto interval = qint64(m_interval.count());
    // A store that has not written yet counts as a full interval, so it writes at once; with 1000
    // ms and a write 300 ms ago the timer gets 700.
    const qint64 since = m_sinceWrite.isValid() ? m_sinceWrite.elapsed() : interval;
    if (since >= interval) writeDue();
    else m_timer.start(std::chrono::milliseconds(interval - since));
}

void UserDefaultsNavigationStateStore::flush()
{
    m_timer.stop();
    writeDue();
    // An empty task ends only after the writes queued before it.
    m_writer.run([] {}).waitForFinished();
}

void UserDefaultsNavigationStateStore::writeDue()
{
    if (!m_due) return;
    m_sinceWrite.start();
    m_writer.run([this, data = std::move(*m_due)] {
        if (m_defaults->setData(m_key, data) || m_failureLogged) return;
        m_failureLogged = true;
        qWarning("The navigation state could not be written to %s; it is kept while the program runs.",
                 qUtf8Printable(m_defaults->filePath()));
    });
    // Moving the bytes out leaves the optional engaged; without the reset, load would return the
    // moved-from value and the next writeDue would store it.
    m_due.reset();
}

}  // namespace zoduze

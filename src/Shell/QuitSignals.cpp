#include "Shell/QuitSignals.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

namespace zoduze {

namespace {

constexpr int quitSignalNumbers[] = {SIGTERM, SIGHUP, SIGINT};

// The write end of the installed pair; -1 when none is installed.
std::atomic<int> quitSignalWriteEnd{-1};
// Set by a signal the moment it comes, until the quit it asks for has been tried.
std::atomic<bool> quitSignalPending{false};

extern "C" void writeQuitSignal(int)
{
    // Only async-signal-safe calls here. A full socket already holds a wake-up, so a lost byte loses nothing.
    const int saved = errno;
    quitSignalPending.store(true);
    const int socket = quitSignalWriteEnd.load();
    if (socket >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(socket, &byte, 1);
    }
    errno = saved;
}

void restoreDefaultQuitSignals()
{
    for (const int number : quitSignalNumbers) std::signal(number, SIG_DFL);
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> quit, QObject* parent)
    : QObject(parent)
    , m_quit(std::move(quit))
{
    if (quitSignalWriteEnd.load() >= 0) return;
    quitSignalPending.store(false);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_sockets) != 0) return;
    quitSignalWriteEnd.store(m_sockets[0]);
    struct sigaction action = {};
    action.sa_handler = writeQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : quitSignalNumbers) {
        if (::sigaction(number, &action, nullptr) != 0) {
            restoreDefaultQuitSignals();
            quitSignalWriteEnd.store(-1);
            return;
        }
    }
    m_notifier = new QSocketNotifier(m_sockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readSignals);
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
    m_installed = true;
}

QuitSignals::~QuitSignals()
{
    if (m_installed) {
        restoreDefaultQuitSignals();
        quitSignalWriteEnd.store(-1);
        quitSignalPending.store(false);
    }
    delete m_notifier;
    for (const int socket : m_sockets)
        if (socket >= 0) ::close(socket);
}

bool QuitSignals::eventFilter(QObject* watched, QEvent* event)
{
    if (!quitSignalPending.load(std::memory_order_relaxed)) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        // Keys and clicks queued behind the signal (a key held down faster than the window takes it) wait no
        // longer: the program ends without working through them first.
        event->accept();
        return true;
    default: return QObject::eventFilter(watched, event);
    }
}

void QuitSignals::readSignals()
{
    // Signals that came together ask for one quit.
    char bytes[64];
    while (::read(m_sockets[1], bytes, sizeof bytes) > 0) {
    }
    if (m_quit) m_quit();
    // A quit that kept the program running (a take recording) lets the keys through again from the next turn of
    // the event loop; one that ends the program never gets there, so what is still queued is not worked through.
    QTimer::singleShot(0, this, [] { quitSignalPending.store(false); });
}

void endProcessWithin(std::chrono::milliseconds limit, int status)
{
    std::thread([limit, status] {
        std::this_thread::sleep_for(limit);
        ::_exit(status);
    }).detach();
}

}  // namespace zoduze

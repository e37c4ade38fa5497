#include "Shell/QuitSignals.h"

#include <QSocketNotifier>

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

extern "C" void writeQuitSignal(int)
{
    // Only async-signal-safe calls here. A full socket already holds a wake-up, so a lost byte loses nothing.
    const int saved = errno;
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
    m_installed = true;
}

QuitSignals::~QuitSignals()
{
    if (m_installed) {
        restoreDefaultQuitSignals();
        quitSignalWriteEnd.store(-1);
    }
    delete m_notifier;
    for (const int socket : m_sockets)
        if (socket >= 0) ::close(socket);
}

void QuitSignals::readSignals()
{
    // Signals that came together ask for one quit.
    char bytes[64];
    while (::read(m_sockets[1], bytes, sizeof bytes) > 0) {
    }
    if (m_quit) m_quit();
}

void endProcessWithin(std::chrono::milliseconds limit, int status)
{
    std::thread([limit, status] {
        std::this_thread::sleep_for(limit);
        ::_exit(status);
    }).detach();
}

}  // namespace zoduze

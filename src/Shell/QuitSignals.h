#pragma once

#include <QObject>

#include <chrono>
#include <functional>

class QSocketNotifier;

namespace zoduze {

// Turns the signals that ask the program to end (SIGTERM at logout or shutdown, SIGHUP when its terminal
// goes, SIGINT from Ctrl+C) into a call of `quit` on the event loop's thread, so that they end the program
// through the same path as the Quit command, which saves the open songs first. The handler only writes a
// byte into a socket pair; a notifier on the other end makes the call. One at a time per process; the
// destructor restores the signals' default actions. From a signal's coming until its quit has been tried, the keys
// and clicks still queued are dropped, so that a backlog of them does not hold the quit up.
class QuitSignals final : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(std::function<void()> quit, QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // False when the socket pair or a handler could not be made: the signals then keep their default action.
    bool isInstalled() const { return m_installed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readSignals();

    std::function<void()> m_quit;
    int m_sockets[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    bool m_installed = false;
};

// Ends the process with `status` once `limit` has passed, whatever it is doing then: for a program that has
// decided to end and kept what it holds, so that taking it apart never waits on a disk that does not answer.
void endProcessWithin(std::chrono::milliseconds limit, int status);

}  // namespace zoduze

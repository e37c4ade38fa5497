// The floor of opening a long song as a whole process, running none of the program's code: a stock QTextEdit
// in a window as large as a song window, holding the text of the file given as the argument, shown, and the
// process ended once the frame that paints the editor has ended. It prints the steady clock's time at the end of
// that frame in nanoseconds (the same clock as its parent's), so that its parent can time it from launch to
// first frame, as it times the program's own open. Exits with 0 on success.
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTextEdit>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

// Ends the application once a paint of `watched` has returned and the frame holding it has been flushed.
class FirstFrame final : public QObject {
public:
    explicit FirstFrame(QObject* watched)
        : m_watched(watched)
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_watched && event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, qApp, [] {
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                std::printf("%lld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()));
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    QObject* m_watched;
    bool m_painted = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 2) return 2;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) return 1;
    QMainWindow window;
    auto* editor = new QTextEdit(&window);
    editor->setPlainText(QString::fromUtf8(file.readAll()));
    window.setCentralWidget(editor);
    window.resize(1440, 900);
    FirstFrame frame(editor->viewport());
    window.show();
    return application.exec();
}

// A song's first open in a freshly started program, as a whole process: the application model over the HOME it
// runs in (its catalogue, packages and settings, in Qt's test locations) and the primary window at the library as
// large as a song window, then the library's open command for the song given as the first argument; the process
// ends after the frame that paints the song's first lyric line has been flushed. The open command comes once
// start-up has brought the catalogue in line with the packages; with a second argument, "listed", as soon as the
// library lists the song (while start-up still checks the packages), or with "settled", a second after start-up
// has ended, when the program has nothing else to do. It prints
// one line: the steady clock's time at the end of that frame and at the open command, in nanoseconds (the same
// clock as its parent's), the longest event on the window's thread from the open command to that frame in
// milliseconds, the bytes read from files to be hashed since the launch, and what that event was. Exits with 0 on
// success.
#include "Foundation/Files.h"
#include "LongestEvent.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Shell/AppShellView.h"
#include "Shell/ZazaduVodoroApp.h"
#include "Views/Workspace/LyricLineTextView.h"

#include "common/FakeCaptureDevice.h"
#include "common/FakeToneOutput.h"
#include "common/MemoryNavigationStore.h"

#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

using namespace zoduze;

namespace {

// Ends the application once a lyric line has been painted and the frame holding it has been flushed, printing
// the line described above.
class FirstLyricFrame final : public QObject {
public:
    FirstLyricFrame() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || m_painted || !watched->isWidgetType()) return false;
        for (auto* widget = static_cast<QWidget*>(watched); widget; widget = widget->parentWidget()) {
            if (!qobject_cast<LyricLineTextView*>(widget)) continue;
            m_painted = true;
            QTimer::singleShot(0, qApp, [] {
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                std::printf("%lld %lld %.3f %lld %s\n", static_cast<long long>(std::chrono::nanoseconds(now).count()),
                            static_cast<long long>(s_openedAt), bench::TimedApplication::longestEventMs(),
                            static_cast<long long>(sha256BytesRead()),
                            qPrintable(bench::TimedApplication::longestEvent()));
                std::fflush(stdout);
                QCoreApplication::quit();
            });
            break;
        }
        return false;
    }

public:
    static inline long long s_openedAt = 0;

private:
    bool m_painted = false;
};

}  // namespace

int main(int argc, char** argv)
{
    bench::TimedApplication application(argc, argv);
    if (argc < 2) return 2;
    const QUuid songID = QUuid::fromString(QLatin1StringView(argv[1]));
    if (songID.isNull()) return 2;
    const QLatin1StringView when(argc > 2 ? argv[2] : "");
    const bool whenListed = when == QLatin1StringView("listed");
    const bool whenSettled = when == QLatin1StringView("settled");
    if (!when.isEmpty() && !whenListed && !whenSettled) return 2;
    QStandardPaths::setTestModeEnabled(true);
    testing::FakeCaptureDevice::Controls microphone;
    StudioAppModel model(StudioAppModel::Environment{
        .makeCaptureDevice = [&] { return std::make_unique<testing::FakeCaptureDevice>(microphone); },
        .makeToneOutput = [] { return std::make_unique<testing::FakeToneOutput>(); },
    });
    ZazaduVodoroApp app(model, QVariantMap(), std::make_shared<testing::MemoryNavigationStore>());
    app.primaryWindow().resize(1440, 900);
    app.primaryWindow().show();
    FirstLyricFrame frame;
    bool opened = false;
    const auto open = [&] {
        if (opened) return;
        opened = true;
        bench::TimedApplication::resetLongestEvent();
        FirstLyricFrame::s_openedAt =
            std::chrono::nanoseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
        app.primaryWindow().shell().openIndexedSong(songID);
    };
    bool started = false;
    const auto openWhenDue = [&] {
        if (whenListed) {
            if (model.isLoading()) return;
            const auto& songs = model.songs();
            if (std::any_of(songs.cbegin(), songs.cend(), [&](const SongListingRow& row) { return row.id == songID; }))
                open();
            return;
        }
        if (started || model.isLoading() || model.isReconcilingProjects()) return;
        started = true;
        if (whenSettled) QTimer::singleShot(1000, &application, open);
        else open();
    };
    QObject::connect(&model, &StudioAppModel::isLoadingChanged, &application, openWhenDue);
    QObject::connect(&model, &StudioAppModel::isReconcilingProjectsChanged, &application, openWhenDue);
    QObject::connect(&model, &StudioAppModel::songsChanged, &application, openWhenDue);
    QObject::connect(&model, &StudioAppModel::songsExtended, &application, openWhenDue);
    QTimer::singleShot(0, &application, openWhenDue);
    QTimer::singleShot(120'000, &application, [] { QCoreApplication::exit(1); });
    return application.exec();
}

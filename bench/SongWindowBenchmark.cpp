// What the writer waits for in a 2,000-line song, measured as the program runs: the real application model
// over its own catalogue and project packages in a temporary HOME, the real primary window, keys sent through
// the X server (XTest, from a connection beside the program's own; handed to the window only on the offscreen
// platform, `xtest` 0), the event loop running with the song's deferred saves, and each time ending with the end
// of the next painted frame that shows what was asked for. Each beside a floor that runs none of the project's
// code: a stock QTextEdit in a window of the same size, holding the same inline-chord text.
//   BM_SongWindowOpenFromLibrary   the library's open command for the song, through the package read, the
//                                  catalogue, the workspace's load and the song's route, to the first frame that
//                                  paints a lyric line, in a program already running (the first open of a freshly
//                                  started one is BM_SongFirstOpen); by turns with TextEditShowFloorProcess, a
//                                  whole process that shows the same text in a stock editor (`floor_ms`, `ratio`),
//                                  and beside `page_floor_ms` and `page_ratio`: the same text read from its file
//                                  into a stock editor that a shown window of the same size takes in as its page.
//                                  `longest_event_ms`: the longest event on the window's thread from the click to
//                                  that frame. Target: at most 50 ms.
//   BM_TextEditWindowOpenFloor     the text read from a file into a stock editor made in a new window, shown, to
//                                  its first painted frame, inside this process.
//   BM_SongWindowKeyToFrame/lines:N a sentence typed at the end of the first line of the middle verse of a song
//                                  of N lines (line 1,000 of the 2,000-line song) and taken back with Backspace,
//                                  key by key, at a writer's pace (eight keys a second, so each pause runs the
//                                  deferred save; the words, the counts and the line's rhyme change as it goes),
//                                  each from the key to the frame that paints the line. median_ms, p90_ms and
//                                  worst_ms. A short song costs a key no less than a long one need not: N is 60,
//                                  200 and 2,000.
//                                  Target: median at most 2x the floor's, p90 at most 16 ms, worst at most 33 ms.
//                                  ui_cpu_ms and cpu_ms: the processor time per key with its pause, on the
//                                  window's thread and on all threads, and package_cpu_ms and catalogue_cpu_ms on
//                                  the deferred save's two. Target: cpu_ms at most 2x the saving floor's. paints
//                                  and paint_px: the paint events and the area they repainted per key;
//                                  longest_event_ms: the longest event on the window's thread while typing.
//   BM_TextEditWindowKeyToFrameFloor the same keys into the same line of the stock editor, at the same pace: the
//                                  floor of the times and of the processor time of an editor that saves nothing.
//   BM_SavingTextEditKeyToFrameFloor the same, the editor writing its whole text with QSaveFile, flushed to the
//                                  disk, 75 ms after each change: the floor of the processor time of saving.
//   BM_SongWindowKeyToFrameBursts  the same, typed in bursts: eight keys 35 ms apart, pauses of 90 to 400 ms, and
//                                  the two floors' in the same bursts.
//   BM_SongWindowPageDown          Page Down and Page Up through the manuscript from line 1,000, each from the key
//                                  to the frame that paints the page. Target: median at most 2x the floor's, p90 at
//                                  most 16 ms, worst at most 33 ms.
//   BM_TextEditWindowPageDownFloor the stock editor's page steps over the same text.
//   BM_SongWindowPageDownFromTop   Page Down from the song's first line, as a writer reads it from the start: every
//                                  step meets sections the page has not shown yet. The same times; beside them
//                                  `after_frame_median_ms` and `after_frame_worst_ms`, the longest event on the
//                                  window's thread after each step's frame and before the next key (what it was is
//                                  the label), and `sections_made`, the section views the page holds at the end.
//                                  Target: as above, nothing after a frame over 16 ms, and paint_px within 2x the
//                                  floor's.
//   BM_TextEditWindowPageDownFromTopFloor the stock editor's page steps from its first line.
//   BM_SongWindowBackToWrite/paged:P the song going back to Write from Takes, from the command to the frame that
//                                  paints the manuscript; with P 1, after Page Down through the whole song, so that
//                                  the page has made most of its sections (`sections_made`). Target: median under
//                                  50 ms, worst at most 100 ms, whatever was made before.
//   BM_TextEditPageBackFloor/paged:P a stack of a blank page and the stock editor going back to the editor, with P
//                                  1 after paging through it.
// The song's mode, the keys and the frames all pass through the event loop, so these take the machine's load:
// read them beside their floors, run in the same process, and with the load average.
#include "Domain/Coding/Text.h"
#include "Domain/Projects/ZoduzeProject.h"
#include "Domain/Song/SongRecord.h"
#include "Foundation/AppInfo.h"
#include "Foundation/UserDefaults.h"
#include "LongestEvent.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Navigation/AppNavigationModel.h"
#include "Shell/AppShellView.h"
#include "Shell/ZazaduVodoroApp.h"
#include "ThreadTimes.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/LyricLineTextView.h"
#include "Views/Workspace/ManuscriptEditorView.h"
#include "Views/Workspace/ManuscriptSectionView.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "WorkspaceDevices.h"
#include "XTestKeyboard.h"
#include "common/MemoryNavigationStore.h"
#include "common/ModelTestAccess.h"
#include "common/PaintCounter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMainWindow>
#include <QMap>
#include <QProcess>
#include <QSaveFile>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include <unistd.h>

using namespace zoduze;

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr int songLines = 2000;
const QSize songWindowSize(1440, 900);
// A writer's steady pace: eight keys a second, so every pause between two keys is longer than the save's delay.
constexpr int steadyGapMs = 125;

bool within(const QWidget* widget, const std::function<bool(const QWidget*)>& wanted)
{
    for (; widget; widget = widget->parentWidget())
        if (wanted(widget)) return true;
    return false;
}

// Runs `action`, then the event loop until a widget `wanted` takes (or one inside it) is painted and that frame
// has ended: the paint happens inside the window's update, and the frame ends when that update, with the flush of
// the window's surface, returns (`millisecondsToFrame`); what the program does after it in the same turn is not
// the frame's. The zero timer the paint starts ends the wait. The action may run events itself, a frame among them.
// With `afterKey`, only a paint after the program has received a key press counts: a key sent through the X
// server arrives later, and a caret's blink must not pass for its frame. False when no such frame came within
// the limit.
class FrameWatch final : public QObject {
public:
    FrameWatch() { qApp->installEventFilter(this); }
    ~FrameWatch() override { qApp->removeEventFilter(this); }
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

    bool waitForFrame(std::function<bool(const QWidget*)> wanted, const std::function<void()>& action,
                      int limitMs = 60000, bool afterKey = false)
    {
        m_wanted = std::move(wanted);
        m_painted = false;
        m_ended = false;
        m_keyArrived = !afterKey;
        action();
        if (!m_ended) {
            QEventLoop loop;
            m_loop = &loop;
            QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
            loop.exec();
            m_loop = nullptr;
        }
        m_wanted = {};
        return m_ended;
    }
    // From `start` to the end of the last frame waited for.
    double millisecondsToFrame(SteadyClock::time_point start) const
    {
        return std::chrono::duration<double, std::milli>(m_frameEnd - start).count();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) m_keyArrived = true;
        if (event->type() == QEvent::Paint && m_wanted && m_keyArrived && !m_painted && watched->isWidgetType()
            && within(static_cast<QWidget*>(watched), m_wanted)) {
            m_painted = true;
            bench::TimedApplication::markFrame();
            QTimer::singleShot(0, this, [this] {
                m_frameEnd = bench::TimedApplication::frameEnd();
                m_ended = true;
                if (m_loop) m_loop->quit();
            });
        }
        return false;
    }

private:
    std::function<bool(const QWidget*)> m_wanted;
    QEventLoop* m_loop = nullptr;
    bool m_painted = false;
    bool m_ended = false;
    bool m_keyArrived = true;
    SteadyClock::time_point m_frameEnd;
};

// Runs the event loop for `milliseconds`: timers, saves and paints take their turns as they would.
void idle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntil(const std::function<bool()>& condition, int limitMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

bool isLyricLine(const QWidget* widget)
{
    return qobject_cast<const LyricLineTextView*>(widget) != nullptr;
}

bool isManuscript(const QWidget* widget)
{
    return qobject_cast<const ManuscriptEditorView*>(widget) != nullptr;
}

// The program over a HOME of its own, holding the long song as a project package in its catalogue: the
// application model with the device fakes of the tests and the real windows, the primary window as large as
// a song window. The HOME and what is in it go with it.
class Studio {
public:
    explicit Studio(int lines = songLines)
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QStandardPaths::setTestModeEnabled(true);
        // A writer who has been here before: the profile's welcome sheet does not stand over the window.
        UserDefaults().setBoolean(StudioAppModel::profileOnboardingSeenKey, true);
        m_model = std::make_unique<StudioAppModel>(environment());
        waitUntilLoaded();
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch(), Qt::UTC);
        const SongRecord song = SongRecord::make(Text::newUuid(), Text::newUuid(), QStringLiteral("Harbour Lights"),
                                                 SongStatus::writing, {}, SongRole::owner, now, now, now,
                                                 bench::keyedHarbourDocument(lines), 1);
        m_songID = song.id;
        QDir().mkpath(m_home.filePath(QStringLiteral("Projects")));
        const QString path = m_home.filePath(QStringLiteral("Projects/Harbour Lights.vtr"));
        TestAccess::projectStore(*m_model)
            ->write(ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, song.id, song, {}, {}),
                    TestAccess::audioStore(*m_model)->rootPath(), path)
            .waitForFinished();
        TestAccess::repository(*m_model)->saveSong(song, false).waitForFinished();
        TestAccess::repository(*m_model)->registerProjectLocation(song.id, path, std::nullopt).waitForFinished();
    }

    ~Studio()
    {
        m_app.reset();
        m_model.reset();
    }

    // The program as it starts again: a new model over the same HOME, its library listed, and the primary
    // window shown at the library.
    void restart()
    {
        m_app.reset();
        m_model.reset();
        m_model = std::make_unique<StudioAppModel>(environment());
        waitUntilLoaded();
        m_app = std::make_unique<ZazaduVodoroApp>(*m_model, QVariantMap(),
                                                  std::make_shared<testing::MemoryNavigationStore>());
        primary().resize(songWindowSize);
        primary().show();
        QApplication::setActiveWindow(&primary());
        idle(50);
    }

    QUuid songID() const { return m_songID; }
    PrimaryWindow& primary() const { return m_app->primaryWindow(); }
    AppShellView& shell() const { return primary().shell(); }
    bool showsSong() const { return shell().navigation().route().isProject(); }

private:
    StudioAppModel::Environment environment()
    {
        return StudioAppModel::Environment{
            .makeCaptureDevice = [this] { return std::make_unique<testing::FakeCaptureDevice>(m_microphone); },
            .makeTakePlayer = m_players.factory(),
            .makeToneOutput = [] { return std::make_unique<testing::FakeToneOutput>(); },
        };
    }

    void waitUntilLoaded()
    {
        waitUntil([this] { return !m_model->isLoading() && !m_model->isReconcilingProjects(); });
    }

    QTemporaryDir m_home;
    testing::FakeCaptureDevice::Controls m_microphone;
    testing::FakeTakePlayers m_players;
    std::unique_ptr<StudioAppModel> m_model;
    std::unique_ptr<ZazaduVodoroApp> m_app;
    QUuid m_songID;
};

// The song's text in a file, as a stock editor reads it.
bool writeSongText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    return file.write(bench::plainTextOf(bench::keyedHarbourDocument(songLines)).toUtf8()) > 0;
}

void BM_SongWindowOpenFromLibrary(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString text = folder.filePath(QStringLiteral("song.txt"));
    if (!writeSongText(text)) {
        state.SkipWithError("no text file");
        return;
    }
    // The floor: a whole process that shows the text in a stock editor, timed from its start to its end.
    const auto floor = [&state, &text] {
        QElapsedTimer clock;
        clock.start();
        QProcess process;
        process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/TextEditShowFloorProcess"), {text});
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            state.SkipWithError("the editor process failed");
        return double(clock.nsecsElapsed()) / 1e9;
    };
    Studio studio;
    FrameWatch frames;
    // The floor inside this process: a window shown at the song window's size takes a stock editor holding the
    // text, read from its file, as its page in place of a blank one.
    QMainWindow pageWindow;
    auto* pages = new QStackedWidget(&pageWindow);
    pages->addWidget(new QWidget(pages));
    pageWindow.setCentralWidget(pages);
    pageWindow.resize(songWindowSize);
    const auto pageFloor = [&] {
        pageWindow.show();
        idle(100);
        const SteadyClock::time_point start = SteadyClock::now();
        auto* editor = new QTextEdit(pages);
        bool painted = frames.waitForFrame([editor](const QWidget* widget) { return widget == editor->viewport(); },
                                           [&] {
                                               QFile file(text);
                                               if (!file.open(QIODevice::ReadOnly)) return;
                                               editor->setPlainText(QString::fromUtf8(file.readAll()));
                                               pages->addWidget(editor);
                                               pages->setCurrentWidget(editor);
                                           },
                                           5000);
        const double seconds = frames.millisecondsToFrame(start) / 1e3;
        if (!painted) state.SkipWithError("the editor's page was not painted");
        delete editor;
        pageWindow.hide();
        return seconds;
    };
    double oursSeconds = 0;
    double floorSeconds = 0;
    double pageSeconds = 0;
    double longestMs = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool floorFirst = runs % 2 == 1;
        if (floorFirst) {
            floorSeconds += floor();
            pageSeconds += pageFloor();
        }
        studio.restart();
        state.ResumeTiming();
        const SteadyClock::time_point start = SteadyClock::now();
        bench::TimedApplication::resetLongestEvent();
        if (!frames.waitForFrame(isLyricLine, [&studio] { studio.shell().openIndexedSong(studio.songID()); })) {
            state.SkipWithError("no lyric line was painted");
            return;
        }
        const double seconds = frames.millisecondsToFrame(start) / 1e3;
        state.PauseTiming();
        if (bench::TimedApplication::longestEventMs() > longestMs) {
            longestMs = bench::TimedApplication::longestEventMs();
            state.SetLabel(bench::TimedApplication::longestEvent().toStdString());
        }
        oursSeconds += seconds;
        state.SetIterationTime(seconds);
        if (!floorFirst) {
            floorSeconds += floor();
            pageSeconds += pageFloor();
        }
        ++runs;
        state.ResumeTiming();
    }
    state.counters["lines"] = songLines;
    if (runs == 0) return;
    state.counters["floor_ms"] = floorSeconds / runs * 1e3;
    state.counters["ratio"] = oursSeconds / floorSeconds;
    state.counters["page_floor_ms"] = pageSeconds / runs * 1e3;
    state.counters["page_ratio"] = oursSeconds / pageSeconds;
    state.counters["longest_event_ms"] = longestMs;
}

void BM_TextEditWindowOpenFloor(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("song.txt"));
    if (!writeSongText(path)) {
        state.SkipWithError("no text file");
        return;
    }
    FrameWatch frames;
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("no text file");
            return;
        }
        QMainWindow window;
        auto* editor = new QTextEdit(&window);
        editor->setPlainText(QString::fromUtf8(file.readAll()));
        window.setCentralWidget(editor);
        window.resize(songWindowSize);
        if (!frames.waitForFrame([editor](const QWidget* widget) { return widget == editor->viewport(); },
                                 [&window] { window.show(); })) {
            state.SkipWithError("the editor was not painted");
            return;
        }
        state.PauseTiming();
        window.hide();
        state.ResumeTiming();
    }
    state.counters["lines"] = songLines;
}

// The median, the 90th percentile and the worst of `times`, as the benchmark's counters.
void reportTimes(benchmark::State& state, std::vector<double> times)
{
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p90_ms"] = times[times.size() * 9 / 10];
    state.counters["worst_ms"] = times.back();
}

// With ZV_BENCH_PAINTS set, what was repainted per key, by widget, on the error stream: paint events and pixels.
void printPaints(const testing::PaintCounter& paints, double keys)
{
    QMap<QString, std::pair<double, double>> byName;
    for (const testing::PaintCounter::Painted& each : paints.painted()) {
        if (!each.widget) continue;
        auto& [events, pixels] = byName[testing::PaintCounter::nameOf(*each.widget)];
        events += each.events / keys;
        pixels += double(each.pixels) / keys;
    }
    for (auto each = byName.cbegin(); each != byName.cend(); ++each)
        std::fprintf(stderr, "%8.2f %10.0f  %s\n", each->first, each->second, qPrintable(each.key()));
}

// When each key of a run comes, counted from the previous key's press: a steady writer's eight keys a second,
// or bursts of eight keys 35 ms apart between pauses of 90 to 400 ms. Either way the save's delay runs out
// between keys often enough that the deferred saves run beside the typing.
enum class Pace { steady, bursts };

int gapBeforeKey(Pace pace, int key)
{
    if (pace == Pace::steady) return steadyGapMs;
    constexpr int burstKeys = 8;
    constexpr int burstGapMs = 35;
    static constexpr int pausesMs[] = {90, 400, 180, 300, 120, 250, 400, 150};
    if (key % burstKeys != 0) return burstGapMs;
    return pausesMs[(key / burstKeys) % std::size(pausesMs)];
}

// What the writer types at the end of the line and then takes back, one Backspace a letter: whole words, so
// that the line's words, its syllable count and its last word (its rhyme) change as it goes.
constexpr char typedSentence[] = " and the harbour lights are calling me home";
constexpr int sentenceLength = int(sizeof(typedSentence)) - 1;
// Three sentences typed and taken back: 258 keys.
constexpr int typedKeys = 3 * 2 * sentenceLength;

// Types the sentence and takes it back, again and again, at `pace`, each key sent through the X server and timed
// from its sending to the end of the frame that paints `painted`. Beside the times, per key with the pause after
// it (where the deferred save runs): the processor time, `ui_cpu_ms` on the window's thread, `package_cpu_ms`
// and `catalogue_cpu_ms` on the package store's and the catalogue's, and `cpu_ms` on every thread of the
// process; what was repainted, `paints` (paint events of any widget) and `paint_px` (the area of their regions,
// in pixels); and the longest event on the window's thread, `longest_event_ms`.
void typeAtPace(benchmark::State& state, QWindow* window, const std::function<bool(const QWidget*)>& painted, Pace pace)
{
    bench::XTestKeyboard keyboard;
    keyboard.focus(window);
    idle(200);
    FrameWatch frames;
    testing::PaintCounter paints;
    std::vector<double> times;
    bench::TimedApplication::resetLongestEvent();
    const double threadStart = bench::cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
    const double processStart = bench::cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
    const double packageStart = bench::threadsCpuMilliseconds(bench::packageThread);
    const double catalogueStart = bench::threadsCpuMilliseconds(bench::catalogueThread);
    SteadyClock::time_point previous = SteadyClock::now();
    for (auto _ : state) {
        state.PauseTiming();
        // The key comes when the writer presses it, whether or not the program has caught up.
        const SteadyClock::time_point due = previous + std::chrono::milliseconds(gapBeforeKey(pace, int(times.size())));
        const double wait = std::chrono::duration<double, std::milli>(due - SteadyClock::now()).count();
        if (wait >= 1) idle(int(wait));
        state.ResumeTiming();
        const SteadyClock::time_point start = SteadyClock::now();
        previous = start;
        const int place = int(times.size()) % (2 * sentenceLength);
        const auto key = [&] {
            if (place < sentenceLength) keyboard.type(window, typedSentence[place]);
            else keyboard.press(window, Qt::Key_Backspace);
        };
        if (!frames.waitForFrame(painted, key, 5000, true)) {
            state.SkipWithError("the key painted nothing");
            return;
        }
        times.push_back(frames.millisecondsToFrame(start));
        if (qEnvironmentVariableIntValue("ZV_BENCH_PAINTS") == 2) {
            idle(100);
            std::fprintf(stderr, "key %d '%c': %s\n", int(times.size()),
                         place < sentenceLength ? typedSentence[place] : '<', qPrintable(paints.names().join(u' ')));
            paints.reset();
        }
    }
    // The last key's pause, so that its save is counted as every other key's is.
    idle(steadyGapMs);
    if (!times.empty()) {
        const double keys = double(times.size());
        state.counters["ui_cpu_ms"] = (bench::cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - threadStart) / keys;
        state.counters["cpu_ms"] = (bench::cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - processStart) / keys;
        state.counters["package_cpu_ms"] = (bench::threadsCpuMilliseconds(bench::packageThread) - packageStart) / keys;
        state.counters["catalogue_cpu_ms"] = (bench::threadsCpuMilliseconds(bench::catalogueThread) - catalogueStart)
            / keys;
        state.counters["paints"] = double(paints.events()) / keys;
        state.counters["paint_px"] = double(paints.pixels()) / keys;
        if (qEnvironmentVariableIsSet("ZV_BENCH_PAINTS")) printPaints(paints, keys);
    }
    state.counters["longest_event_ms"] = bench::TimedApplication::longestEventMs();
    state.counters["xtest"] = keyboard.throughServer() ? 1 : 0;
    state.SetLabel(bench::TimedApplication::longestEvent().toStdString());
    reportTimes(state, std::move(times));
}

// The song open in Write in the primary window, from the library.
bool openSong(Studio& studio)
{
    studio.restart();
    FrameWatch frames;
    return frames.waitForFrame(isLyricLine, [&studio] { studio.shell().openIndexedSong(studio.songID()); })
        && studio.showsSong();
}

// The song open in the primary window with the caret at the end of the first line of section `section`, reached
// as a person reaches it: the caret is sent there and the page follows it. The focused line, or null with the
// benchmark skipped.
QWidget* openAtSection(benchmark::State& state, Studio& studio, int section)
{
    if (!openSong(studio)) {
        state.SkipWithError("the song did not open");
        return nullptr;
    }
    auto* workspace = studio.primary().findChild<SongWorkspaceView*>();
    if (!workspace || !workspace->model().song()) {
        state.SkipWithError("the song window shows no song");
        return nullptr;
    }
    const SongLine first = workspace->model().song()->document.sections().at(section).lines.first();
    if (!workspace->editingSession().focus(first.id, LyricTextSelection{first.inlineChordText().size(), 0})) {
        state.SkipWithError("the page does not show the line");
        return nullptr;
    }
    idle(300);
    QWidget* line = QApplication::focusWidget();
    if (!line || !within(line, isLyricLine)) {
        state.SkipWithError("the line has no caret");
        return nullptr;
    }
    return line;
}

// The section a key is typed in: the verse in the middle of the song (sections of ten lines, verse and chorus by
// turns), whose first line is line 1,000 of the 2,000-line song.
int middleSection(int lines)
{
    return lines / 40 * 2;
}

// The stock editor's block that holds the first line of section `section`: each section is its label's block
// and its ten lines'.
int stockBlockOf(int section)
{
    return section * 11 + 1;
}

// The typing rows: the sentences' keys into songs of 60, 200 and 2,000 lines.
void typingRows(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("lines")->Arg(60)->Arg(200)->Arg(songLines);
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(typedKeys);
}

void songWindowKeyToFrame(benchmark::State& state, Pace pace)
{
    const int lines = int(state.range(0));
    Studio studio(lines);
    QWidget* line = openAtSection(state, studio, middleSection(lines));
    if (!line) return;
    typeAtPace(
        state, studio.primary().windowHandle(),
        [line](const QWidget* widget) { return widget == line || line->isAncestorOf(widget); }, pace);
    state.counters["lines"] = lines;
}

// The stock editor holding the text of a song of `lines` lines in a window of the song window's size, the caret
// at the end of the first line of section `section`. `saving`: the editor writes its whole text to a file with
// QSaveFile, flushed to the disk, 75 ms after the last change, as the song's deferred save is timed.
class StockEditorWindow {
public:
    StockEditorWindow(int lines, int section, bool saving)
    {
        m_editor = new QTextEdit(&m_window);
        m_editor->setPlainText(bench::plainTextOf(bench::keyedHarbourDocument(lines)));
        m_window.setCentralWidget(m_editor);
        m_window.resize(songWindowSize);
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        m_editor->setFocus();
        QTextCursor cursor(m_editor->document()->findBlockByNumber(stockBlockOf(section)));
        cursor.movePosition(QTextCursor::EndOfBlock);
        m_editor->setTextCursor(cursor);
        m_editor->ensureCursorVisible();
        if (!saving) return;
        m_save.setSingleShot(true);
        m_save.setInterval(75);
        QObject::connect(m_editor, &QTextEdit::textChanged, &m_save, qOverload<>(&QTimer::start));
        QObject::connect(&m_save, &QTimer::timeout, &m_save, [this] { save(); });
    }

    QWindow* window() const { return m_window.windowHandle(); }
    QTextEdit* editor() const { return m_editor; }
    bool failed() const { return m_failed; }

private:
    void save()
    {
        QSaveFile file(m_folder.filePath(QStringLiteral("song.txt")));
        const QByteArray bytes = m_editor->toPlainText().toUtf8();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()
            || ::fsync(file.handle()) != 0 || !file.commit())
            m_failed = true;
    }

    QTemporaryDir m_folder;
    QMainWindow m_window;
    QTextEdit* m_editor = nullptr;
    QTimer m_save;
    bool m_failed = false;
};

void textEditWindowKeyToFrame(benchmark::State& state, Pace pace, bool saving)
{
    const int lines = int(state.range(0));
    StockEditorWindow stock(lines, middleSection(lines), saving);
    idle(300);
    QTextEdit* editor = stock.editor();
    typeAtPace(
        state, stock.window(), [editor](const QWidget* widget) { return widget == editor->viewport(); }, pace);
    if (stock.failed()) state.SkipWithError("the stock editor could not save");
    state.counters["lines"] = lines;
}

void BM_SongWindowKeyToFrame(benchmark::State& state)
{
    songWindowKeyToFrame(state, Pace::steady);
}

void BM_TextEditWindowKeyToFrameFloor(benchmark::State& state)
{
    textEditWindowKeyToFrame(state, Pace::steady, false);
}

void BM_SavingTextEditKeyToFrameFloor(benchmark::State& state)
{
    textEditWindowKeyToFrame(state, Pace::steady, true);
}

void BM_SongWindowKeyToFrameBursts(benchmark::State& state)
{
    songWindowKeyToFrame(state, Pace::bursts);
}

void BM_TextEditWindowKeyToFrameBurstsFloor(benchmark::State& state)
{
    textEditWindowKeyToFrame(state, Pace::bursts, false);
}

void BM_SavingTextEditKeyToFrameBurstsFloor(benchmark::State& state)
{
    textEditWindowKeyToFrame(state, Pace::bursts, true);
}

// Page Down ten times and Page Up ten times, by turns: where the page steps go from line 1,000.
Qt::Key downAndUp(int step)
{
    return (step / 10) % 2 == 0 ? Qt::Key_PageDown : Qt::Key_PageUp;
}

Qt::Key downOnly(int)
{
    return Qt::Key_PageDown;
}

// Page steps with the keys `keyOf` gives for each step, each key through the X server and timed to the end of
// the frame that paints inside `page`, at a reader's pace of four steps a second. Beside the times: `paints` and
// `paint_px` per step, as for a key; `after_frame_median_ms` and `after_frame_worst_ms`, the longest event on the
// window's thread after each step's frame, before the next key; with ZV_BENCH_PAINTS=2, the widgets each step
// repainted until its frame ended and after it (the counts then start again at each).
void pageThrough(benchmark::State& state, QWindow* window, const std::function<bool(const QWidget*)>& page,
                 Qt::Key (*keyOf)(int step))
{
    bench::XTestKeyboard keyboard;
    keyboard.focus(window);
    idle(200);
    FrameWatch frames;
    testing::PaintCounter paints;
    std::vector<double> times;
    std::vector<double> afterFrames;
    double worstAfterFrame = 0;
    const auto takeAfterFrame = [&] {
        const double ms = bench::TimedApplication::longestAfterFrameMs();
        afterFrames.push_back(ms);
        if (ms < worstAfterFrame) return;
        worstAfterFrame = ms;
        state.SetLabel(bench::TimedApplication::longestAfterFrame().toStdString());
    };
    bench::TimedApplication::resetLongestEvent();
    for (auto _ : state) {
        state.PauseTiming();
        idle(250);
        if (!times.empty()) takeAfterFrame();
        if (qEnvironmentVariableIntValue("ZV_BENCH_PAINTS") == 2 && !times.empty()) {
            std::fprintf(stderr, "  after the frame, %d paints, %lld px, longest event %.1f ms: %s\n", paints.events(),
                         paints.pixels(), afterFrames.back(), qPrintable(paints.names().join(u' ')));
            paints.reset();
        }
        state.ResumeTiming();
        const Qt::Key key = keyOf(int(times.size()));
        const SteadyClock::time_point start = SteadyClock::now();
        if (!frames.waitForFrame(
                page, [&] { keyboard.press(window, key); }, 5000, true)) {
            state.SkipWithError("the page step painted nothing");
            return;
        }
        times.push_back(frames.millisecondsToFrame(start));
        if (qEnvironmentVariableIntValue("ZV_BENCH_PAINTS") == 2) {
            std::fprintf(stderr, "step %d %.1f ms, %d paints, %lld px: %s\n", int(times.size()), times.back(),
                         paints.events(), paints.pixels(), qPrintable(paints.names().join(u' ')));
            paints.reset();
        }
    }
    idle(250);
    if (!times.empty()) {
        takeAfterFrame();
        const double steps = double(times.size());
        state.counters["paints"] = double(paints.events()) / steps;
        state.counters["paint_px"] = double(paints.pixels()) / steps;
        if (qEnvironmentVariableIsSet("ZV_BENCH_PAINTS")) printPaints(paints, steps);
        std::sort(afterFrames.begin(), afterFrames.end());
        state.counters["after_frame_median_ms"] = afterFrames[afterFrames.size() / 2];
        state.counters["after_frame_worst_ms"] = afterFrames.back();
    }
    state.counters["longest_event_ms"] = bench::TimedApplication::longestEventMs();
    state.counters["xtest"] = keyboard.throughServer() ? 1 : 0;
    reportTimes(state, std::move(times));
}

// How many section views the manuscript in `window` holds: it makes them as the page first comes near them.
int sectionsMade(const QWidget& window)
{
    return int(window.findChildren<ManuscriptSectionView*>().size());
}

// Page Down through the whole of what `area` scrolls, as a reader goes to the end, until three steps in a row move
// the page no further (the last line may stand above the page's bottom). False when the end was not reached.
bool pageToTheEnd(QWindow* window, const QAbstractScrollArea& area)
{
    bench::XTestKeyboard keyboard;
    keyboard.focus(window);
    idle(200);
    const QScrollBar& bar = *area.verticalScrollBar();
    int still = 0;
    for (int step = 0; step < 2000; ++step) {
        const int before = bar.value();
        keyboard.press(window, Qt::Key_PageDown);
        idle(80);
        still = bar.value() == before ? still + 1 : 0;
        if (still == 3) return bar.value() > 0;
    }
    return false;
}

void songWindowPageDown(benchmark::State& state, int section, Qt::Key (*keyOf)(int step))
{
    Studio studio;
    if (!openAtSection(state, studio, section)) return;
    pageThrough(state, studio.primary().windowHandle(), isManuscript, keyOf);
    state.counters["lines"] = songLines;
    state.counters["sections_made"] = sectionsMade(studio.primary());
}

void textEditWindowPageDown(benchmark::State& state, int section, Qt::Key (*keyOf)(int step))
{
    StockEditorWindow stock(songLines, section, false);
    idle(300);
    QTextEdit* editor = stock.editor();
    pageThrough(
        state, stock.window(), [editor](const QWidget* widget) { return widget == editor->viewport(); }, keyOf);
    state.counters["lines"] = songLines;
}

void BM_SongWindowPageDown(benchmark::State& state)
{
    songWindowPageDown(state, middleSection(songLines), downAndUp);
}

void BM_TextEditWindowPageDownFloor(benchmark::State& state)
{
    textEditWindowPageDown(state, middleSection(songLines), downAndUp);
}

void BM_SongWindowPageDownFromTop(benchmark::State& state)
{
    songWindowPageDown(state, 0, downOnly);
}

void BM_TextEditWindowPageDownFromTopFloor(benchmark::State& state)
{
    textEditWindowPageDown(state, 0, downOnly);
}

// Back to Write on a fresh page and after paging through the song.
void backToWriteRows(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("paged")->Arg(0)->Arg(1);
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
}

void BM_SongWindowBackToWrite(benchmark::State& state)
{
    const bool paged = state.range(0) != 0;
    Studio studio;
    if (paged ? !openAtSection(state, studio, 0) : !openSong(studio)) {
        state.SkipWithError("the song did not open");
        return;
    }
    if (paged) {
        auto* manuscript = studio.primary().findChild<ManuscriptEditorView*>();
        if (!manuscript || !pageToTheEnd(studio.primary().windowHandle(), *manuscript)) {
            state.SkipWithError("the page did not reach the song's end");
            return;
        }
        state.counters["sections_made"] = sectionsMade(studio.primary());
    }
    FrameWatch frames;
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        studio.shell().selectProjectRoute(ProjectRoute::takes);
        idle(200);
        state.ResumeTiming();
        const SteadyClock::time_point start = SteadyClock::now();
        if (!frames.waitForFrame(
                isManuscript, [&studio] { studio.shell().selectProjectRoute(ProjectRoute::write); }, 5000)) {
            state.SkipWithError("the manuscript was not painted");
            return;
        }
        times.push_back(frames.millisecondsToFrame(start));
    }
    reportTimes(state, std::move(times));
}

void BM_TextEditPageBackFloor(benchmark::State& state)
{
    const bool paged = state.range(0) != 0;
    QMainWindow window;
    auto* pages = new QStackedWidget(&window);
    auto* editor = new QTextEdit(pages);
    editor->setPlainText(bench::plainTextOf(bench::keyedHarbourDocument(songLines)));
    pages->addWidget(editor);
    pages->addWidget(new QWidget(pages));
    window.setCentralWidget(pages);
    window.resize(songWindowSize);
    window.show();
    idle(300);
    if (paged) {
        editor->setFocus();
        if (!pageToTheEnd(window.windowHandle(), *editor)) {
            state.SkipWithError("the editor did not reach the text's end");
            return;
        }
    }
    FrameWatch frames;
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        pages->setCurrentIndex(1);
        idle(200);
        state.ResumeTiming();
        const SteadyClock::time_point start = SteadyClock::now();
        if (!frames.waitForFrame([editor](const QWidget* widget) { return widget == editor->viewport(); },
                                 [pages] { pages->setCurrentIndex(0); }, 5000)) {
            state.SkipWithError("the editor was not painted");
            return;
        }
        times.push_back(frames.millisecondsToFrame(start));
    }
    reportTimes(state, std::move(times));
}

}  // namespace

BENCHMARK(BM_SongWindowOpenFromLibrary)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(BM_TextEditWindowOpenFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_SongWindowKeyToFrame)->Apply(typingRows);
BENCHMARK(BM_TextEditWindowKeyToFrameFloor)->Apply(typingRows);
BENCHMARK(BM_SavingTextEditKeyToFrameFloor)->Apply(typingRows);
BENCHMARK(BM_SongWindowKeyToFrameBursts)->Apply(typingRows);
BENCHMARK(BM_TextEditWindowKeyToFrameBurstsFloor)->Apply(typingRows);
BENCHMARK(BM_SavingTextEditKeyToFrameBurstsFloor)->Apply(typingRows);
BENCHMARK(BM_SongWindowPageDown)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(80);
BENCHMARK(BM_TextEditWindowPageDownFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(80);
// As many steps as the stock editor takes to page through most of the text from its top.
BENCHMARK(BM_SongWindowPageDownFromTop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
BENCHMARK(BM_TextEditWindowPageDownFromTopFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
BENCHMARK(BM_SongWindowBackToWrite)->Apply(backToWriteRows);
BENCHMARK(BM_TextEditPageBackFloor)->Apply(backToWriteRows);

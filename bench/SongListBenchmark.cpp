// The library's song list over 10,000 and 100,000 songs, as the primary window shows it at 1180 x 760, measured
// as the writer waits for it, through the event loop:
//   BM_LibraryAllSongsFromClick      "All Songs" chosen while Recent shows, to the painted frame of every song,
//                                    with the longest single piece of work on the window's thread meanwhile
//                                    (target: 1.5 times the floor, 50 ms); floor: the plain read of the same
//                                    columns of every song in the same order;
//   BM_SongListScrollStep            one scroll step (three lines of the scroll bar, or a page) with its
//                                    painted frame (target: 16 ms each); floor: a stock list view doing the
//                                    same visible work (BM_SongListScrollStepFloor);
//   BM_SongListSearchKeyToWholeList  a key typed into the search field to the painted frame of every song the
//                                    search finds, less the refresh delay (target: 300 ms); floor: the plain
//                                    FTS5 match of the same text;
//   BM_SongListPublishToFirstFrame   the part alone: the model's announcement of a new list (a change of
//                                    sort) to the first painted frame (target: 100 ms).
//
// The songs are the catalogue benchmark's (its catalogue file, linked into a temporary HOME that Qt's test
// locations sit under, so nothing of the user's own is read or changed).
#include "BenchmarkCatalogue.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Navigation/AppNavigationModel.h"
#include "Views/Common/RecyclingList.h"
#include "Views/Library/LibraryView.h"
#include "common/FakeCaptureDevice.h"
#include "common/FakeToneOutput.h"
#include "common/MemoryNavigationStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTimer>
#include <QtCore/qtestsupport_core.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

using namespace zoduze;

namespace {

// The seconds `work` takes; what it returns is kept from the optimiser.
template <typename Work>
double secondsOf(Work&& work)
{
    QElapsedTimer clock;
    clock.start();
    benchmark::DoNotOptimize(work());
    return double(clock.nsecsElapsed()) / 1e9;
}

// How far one step scrolls: three lines of the scroll bar (a wheel notch), or a page.
enum class Step { lines, page };

// One scroll step of `area` down, wrapping to the top at the end, and its painted frame. Seconds.
double scrollStepOf(QAbstractScrollArea& area, Step step)
{
    QScrollBar* bar = area.verticalScrollBar();
    QElapsedTimer clock;
    clock.start();
    const int next = bar->value() + (step == Step::lines ? 3 * bar->singleStep() : bar->pageStep());
    bar->setValue(next > bar->maximum() ? 0 : next);
    area.viewport()->repaint();
    return double(clock.nsecsElapsed()) / 1e9;
}

// Times a scroll step of `area` per iteration; counts their median, 90th percentile and worst.
void timeScrollSteps(benchmark::State& state, QAbstractScrollArea& area, Step step)
{
    std::vector<double> steps;
    for (auto _ : state) {
        steps.push_back(scrollStepOf(area, step));
        state.SetIterationTime(steps.back());
    }
    std::sort(steps.begin(), steps.end());
    if (!steps.empty()) {
        state.counters["median_ms"] = steps[steps.size() / 2] * 1e3;
        state.counters["p90_ms"] = steps[steps.size() * 9 / 10] * 1e3;
        state.counters["worst_ms"] = steps.back() * 1e3;
    }
}

// The longest the event loop was held while one lives: a timer asks to run every millisecond, and the longest
// wait between two of its runs, less that millisecond, is the longest single piece of work on the thread.
class EventLoopProbe {
public:
    EventLoopProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { note(); });
        m_sinceLast.start();
        m_timer.start();
    }

    double longestSeconds()
    {
        note();
        return m_longest;
    }

private:
    void note()
    {
        m_longest = std::max(m_longest, double(m_sinceLast.nsecsElapsed()) / 1e9 - 0.001);
        m_sinceLast.restart();
    }

    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    double m_longest = 0;
};

// The model over a copy of the catalogue of `songCount` songs, and the library showing All Songs. One at a
// time: asking for another size lets the previous one go first.
class ListedLibrary {
public:
    // The library of the benchmark's size (its first argument), or none after skipping the benchmark when
    // it could not be made.
    static ListedLibrary* forBenchmark(benchmark::State& state)
    {
        ListedLibrary& library = shared(int(state.range(0)));
        if (!library.failure()) return &library;
        state.SkipWithError(qPrintable(*library.failure()));
        return nullptr;
    }

    static ListedLibrary& shared(int songCount)
    {
        static std::unique_ptr<ListedLibrary> library;
        if (library && library->m_songCount != songCount) library.reset();
        if (!library) library.reset(new ListedLibrary(songCount));
        return *library;
    }

    // Publishes the list in the other order and waits until the library has painted it. The seconds from
    // the model's announcement to the painted frame, or a negative value when the list did not come.
    double publishAndPaint()
    {
        m_paintedSeconds = -1;
        m_navigation.setSort(m_navigation.sort() == SongLibrarySort::name ? SongLibrarySort::recentlyModified
                                                                          : SongLibrarySort::name);
        const bool painted = QTest::qWaitFor([&] { return m_paintedSeconds >= 0; }, 600'000);
        return painted ? m_paintedSeconds : -1;
    }

    // The model shows a first page of a long list at once and every song a moment later: waits for them.
    bool waitForEverySong()
    {
        return QTest::qWaitFor([&] { return listed() == m_songCount; }, 600'000);
    }

    RecyclingList& songList() const { return *m_view->songList(); }

    // What the writer waited for: the seconds from the command to the end of the painted frame that answers
    // it (negative when none came), and the longest single piece of work the event loop did meanwhile.
    struct Answer {
        double seconds = -1;
        double longestEvent = 0;
    };

    // Runs `command` (a click or a key, as the writer gives it) and the event loop until `answered` holds
    // when the list changes or the model's work ends; the library is painted then.
    Answer answer(const std::function<void()>& command, std::function<bool(double seconds)> answered)
    {
        m_answered = std::move(answered);
        m_answerSeconds = -1;
        QEventLoop loop;
        m_answerLoop = &loop;
        QTimer::singleShot(600'000, &loop, &QEventLoop::quit);
        EventLoopProbe probe;
        m_commandClock.start();
        command();
        if (m_answerSeconds < 0) loop.exec();
        m_answerLoop = nullptr;
        m_answered = {};
        return {m_answerSeconds, probe.longestSeconds()};
    }

    // Selects `route` in the sidebar and waits for the library to paint `count` songs.
    Answer showRoute(const LibraryRoute& route, qsizetype count)
    {
        return answer([&] { m_navigation.selectLibrary(route); }, [this, count](double) { return listed() == count; });
    }

    // Types `key` into the search field and waits for every song the search finds to be painted (the model's
    // refresh waits for a pause in typing first). The refresh has ended when the model is idle: its timer may
    // fire a few milliseconds before the delay, so the clock cannot say it.
    Answer typeSearchKey(QChar key, qsizetype found)
    {
        return answer(
            [&] {
                // As the keyboard delivers it to the focused field.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(key));
                QApplication::sendEvent(m_view->searchField(), &press);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(key));
                QApplication::sendEvent(m_view->searchField(), &release);
            },
            [this, found](double) { return listed() == found && m_model->isIdle(); });
    }

    // Lists the songs in `sort` and waits until every song is painted in it.
    void sortBy(SongLibrarySort sort)
    {
        if (m_navigation.sort() == sort) return;
        answer([&] { m_navigation.setSort(sort); },
               [this](double) { return listed() == m_songCount && m_model->isIdle(); });
    }

    void clearSearch()
    {
        m_navigation.setSearch(QString());
        waitForEverySong();
    }

    const QString& catalogueFile() const { return m_cataloguePath; }

    // Writes the model's catalogue through a connection of its own, changing no value, so that the next
    // listing cannot take what the catalogue kept from the last one.
    void touchCatalogue()
    {
        if (!m_touch) {
            m_touch = std::make_unique<SQLite::Database>(bench::text(LocalStudioRepository::defaultDatabasePath()),
                                                         SQLite::OPEN_READWRITE);
            m_touch->setBusyTimeout(5000);
        }
        m_touch->exec("UPDATE songs SET title = title WHERE rowid = (SELECT min(rowid) FROM songs)");
    }

    ~ListedLibrary()
    {
        // Destroyed at exit, after the application: its widgets, and the model they watch, can no longer be
        // taken down, so they are left to the end of the process.
        if (!QCoreApplication::instance()) {
            static_cast<void>(m_view.release());
            static_cast<void>(m_model.release());
        }
    }

    qsizetype listed() const { return m_view->songList()->keys().size(); }
    const std::optional<QString>& failure() const { return m_failure; }

private:
    explicit ListedLibrary(int songCount)
        : m_songCount(songCount)
    {
        bench::Catalogue& catalogue = bench::Catalogue::ofSize(songCount);
        m_cataloguePath = catalogue.path;
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QStandardPaths::setTestModeEnabled(true);
        const QString database = LocalStudioRepository::defaultDatabasePath();
        QDir().mkpath(QFileInfo(database).absolutePath());
        // Linked, not copied: the file of a large catalogue takes gigabytes, and no value in it changes here.
        // The catalogue's journal stays beside the file itself.
        if (!QFile::link(catalogue.path, database)) {
            m_failure = QStringLiteral("the catalogue could not be linked");
            return;
        }
        m_model = std::make_unique<StudioAppModel>(StudioAppModel::Environment{
            .makeCaptureDevice = [this] { return std::make_unique<testing::FakeCaptureDevice>(m_microphone); },
            .makeToneOutput = [] { return std::make_unique<testing::FakeToneOutput>(); },
        });
        if (!QTest::qWaitFor([&] { return !m_model->isLoading() && !m_model->isReconcilingProjects(); }, 600'000)) {
            m_failure = QStringLiteral("start-up did not end");
            return;
        }

        // Before the view's own handlers: the clock starts when the model announces the list.
        QObject::connect(m_model.get(), &StudioAppModel::songsChanged, [this] { m_clock.start(); });
        m_navigation.selectLibrary(LibraryRoute::allSongs());
        m_view = std::make_unique<LibraryView>(*m_model, m_navigation, LibraryActions{});
        // After them: the list has taken the new songs; the frame is painted now.
        QObject::connect(m_model.get(), &StudioAppModel::songsChanged, m_view.get(), [this] {
            m_view->repaint();
            m_paintedSeconds = double(m_clock.nsecsElapsed()) / 1e9;
            noteAnswer(true);
        });
        // A refresh whose songs are those already shown changes nothing on screen: its end is the answer.
        // The rest of a long list follows its first page a slice at a time.
        QObject::connect(m_model.get(), &StudioAppModel::songsExtended, m_view.get(), [this] {
            m_view->repaint();
            noteAnswer(true);
        });
        QObject::connect(m_model.get(), &StudioAppModel::idle, m_view.get(), [this] { noteAnswer(false); });
        m_view->resize(1180, 760);
        m_view->show();
        if (!QTest::qWaitFor([&] { return m_view->songList()->keys().size() == songCount; }, 600'000))
            m_failure = QStringLiteral("the library listed %1 songs").arg(m_view->songList()->keys().size());
        else if (m_model->errorMessage()) m_failure = m_model->errorMessage();
    }

    int m_songCount;
    void noteAnswer(bool painted)
    {
        if (!m_answered || m_answerSeconds >= 0) return;
        const double seconds = double(m_commandClock.nsecsElapsed()) / 1e9;
        if (!m_answered(seconds)) return;
        if (!painted) m_view->repaint();
        m_answerSeconds = double(m_commandClock.nsecsElapsed()) / 1e9;
        if (m_answerLoop) m_answerLoop->quit();
    }

    QString m_cataloguePath;
    std::function<bool(double)> m_answered;
    QElapsedTimer m_commandClock;
    double m_answerSeconds = -1;
    QEventLoop* m_answerLoop = nullptr;
    QTemporaryDir m_home;
    testing::FakeCaptureDevice::Controls m_microphone;
    std::unique_ptr<StudioAppModel> m_model;
    AppNavigationModel m_navigation{std::make_shared<testing::MemoryNavigationStore>()};
    std::unique_ptr<LibraryView> m_view;
    std::unique_ptr<SQLite::Database> m_touch;
    QElapsedTimer m_clock;
    double m_paintedSeconds = -1;
    std::optional<QString> m_failure;
};

void BM_SongListPublishToFirstFrame(benchmark::State& state)
{
    ListedLibrary* const shared = ListedLibrary::forBenchmark(state);
    if (!shared) return;
    ListedLibrary& library = *shared;
    for (auto _ : state) {
        const double seconds = library.publishAndPaint();
        if (seconds < 0) {
            state.SkipWithError("the list was not published");
            break;
        }
        state.SetIterationTime(seconds);
        // The next change starts from the whole list, as a person's would.
        if (!library.waitForEverySong()) {
            state.SkipWithError("the list did not fill");
            break;
        }
    }
    state.counters["songs"] = double(library.listed());
}
BENCHMARK(BM_SongListPublishToFirstFrame)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

void BM_SongListScrollStep(benchmark::State& state)
{
    ListedLibrary* const shared = ListedLibrary::forBenchmark(state);
    if (!shared) return;
    ListedLibrary& library = *shared;
    if (!library.waitForEverySong()) {
        state.SkipWithError("the list did not fill");
        return;
    }
    timeScrollSteps(state, library.songList(), Step(state.range(1)));
    state.counters["songs"] = double(library.listed());
}
BENCHMARK(BM_SongListScrollStep)
    ->ArgNames({"songs", "page"})
    ->Args({10'000, 0})
    ->Args({100'000, 0})
    ->Args({100'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(300);

// The floor for the scroll step: a stock list view over the same number of songs, at the same size and row
// pitch, whose delegate draws each card as ours shows it (a rounded, outlined card, the title, a facts line, a
// next-step line and the date), scrolled by the same step and painted. Nothing of ours runs.
class FloorCardDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(option.rect).adjusted(8, 0, -8, -10);
        QPainterPath shape;
        shape.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter->fillPath(shape, QColor(0x22, 0x1d, 0x18));
        painter->strokePath(shape, QPen(QColor(255, 255, 255, 30), 1));
        const QString title = index.data().toString();
        const QRectF text = card.adjusted(82, 14, -180, -14);
        painter->setPen(QColor(0xf1, 0xe9, 0xd8));
        painter->setFont(m_title);
        const QFontMetrics titleMetrics(m_title);
        painter->drawText(QRectF(text.left(), text.top(), text.width(), titleMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          titleMetrics.elidedText(title, Qt::ElideRight, int(text.width())));
        painter->setPen(QColor(0xb0, 0xa8, 0x98));
        painter->setFont(m_facts);
        painter->drawText(QRectF(text.left(), text.top() + titleMetrics.height() + 6, text.width(), 14),
                          Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Writing   KEY G   92 BPM"));
        painter->setFont(m_caption);
        const QFontMetrics captionMetrics(m_caption);
        painter->drawText(
            QRectF(text.left(), text.bottom() - captionMetrics.height(), text.width(), captionMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            captionMetrics.elidedText(QStringLiteral("NEXT  Continue the current draft"), Qt::ElideRight,
                                      int(text.width())));
        painter->drawText(card.adjusted(0, 0, -16, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("3 days ago"));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {1100, m_pitch}; }

    void setPitch(int pitch) { m_pitch = pitch; }

private:
    QFont m_title{QStringLiteral("serif"), 20};
    QFont m_facts{QStringLiteral("monospace"), 10};
    QFont m_caption{QStringLiteral("sans-serif"), 11};
    int m_pitch = 100;
};

void BM_SongListScrollStepFloor(benchmark::State& state)
{
    // The pitch of our cards (a row and the space below it) as the library lays them out.
    constexpr int pitch = 106;
    QStringList titles;
    titles.reserve(int(state.range(0)));
    for (int i = 0; i < state.range(0); ++i) titles.append(QStringLiteral("Harbour Lights %1").arg(i));
    QStringListModel model(titles);
    QListView view;
    auto* delegate = new FloorCardDelegate(&view);
    delegate->setPitch(pitch);
    view.setItemDelegate(delegate);
    view.setUniformItemSizes(true);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setModel(&model);
    view.resize(1180, 760);
    view.show();
    QCoreApplication::processEvents();
    view.verticalScrollBar()->setSingleStep(pitch / 3);
    timeScrollSteps(state, view, Step(state.range(1)));
}
BENCHMARK(BM_SongListScrollStepFloor)
    ->ArgNames({"songs", "page"})
    ->Args({10'000, 0})
    ->Args({100'000, 0})
    ->Args({100'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(300);

// "All Songs" chosen in the sidebar while Recent shows: the time from the click to the painted frame of every
// song (every wait of the model's and the catalogue's reads included), and the longest single piece of work
// on the window's thread meanwhile (longest_event_ms). Beside it the floor: the plain read of the same
// columns of every song in the same order, straight from SQLite (floor_ms), and the ratio. With `written`,
// another connection writes the catalogue before each click, so the songs are read from the file again
// rather than taken from the listing the catalogue kept.
void BM_LibraryAllSongsFromClick(benchmark::State& state)
{
    ListedLibrary* const shared = ListedLibrary::forBenchmark(state);
    if (!shared) return;
    ListedLibrary& library = *shared;
    bench::Catalogue& catalogue = bench::Catalogue::ofSize(int(state.range(0)));
    library.sortBy(SongLibrarySort::recentlyModified);
    double longest = 0;
    double total = 0;
    double floor = 0;
    int runs = 0;
    for (auto _ : state) {
        if (library.showRoute(LibraryRoute::recent(), bench::recentSongs).seconds < 0) {
            state.SkipWithError("Recent did not list");
            break;
        }
        if (state.range(1) != 0) library.touchCatalogue();
        const ListedLibrary::Answer answer = library.showRoute(LibraryRoute::allSongs(), state.range(0));
        if (answer.seconds < 0) {
            state.SkipWithError("All Songs did not list");
            break;
        }
        state.SetIterationTime(answer.seconds);
        total += answer.seconds;
        longest = std::max(longest, answer.longestEvent);
        floor += secondsOf([&] { return catalogue.bareColumns(bench::listingRows(), std::nullopt); });
        ++runs;
    }
    if (runs > 0) {
        state.counters["longest_event_ms"] = longest * 1e3;
        state.counters["floor_ms"] = floor / runs * 1e3;
        state.counters["ratio"] = total / floor;
    }
}
BENCHMARK(BM_LibraryAllSongsFromClick)
    ->ArgNames({"songs", "written"})
    ->Args({10'000, 0})
    ->Args({100'000, 0})
    ->Args({100'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    // Enough clicks that one slow one, or one slow read of the floor, does not decide the ratio on a busy
    // machine.
    ->Iterations(15);

// Search as you type on All Songs, for a word every song holds: each iteration types the next letter of it
// into the search field (from the first letter again, on an empty search, after the whole word) and waits for
// the library to paint every song found; each letter still finds every song. The time from the key to that
// frame less the model's refresh delay, which waits for a pause in typing. Beside it the floor: the plain
// FTS5 match of the same text, every row id of it (floor_ms).
void BM_SongListSearchKeyToWholeList(benchmark::State& state)
{
    ListedLibrary* const shared = ListedLibrary::forBenchmark(state);
    if (!shared) return;
    ListedLibrary& library = *shared;
    bench::Catalogue& catalogue = bench::Catalogue::ofSize(int(state.range(0)));
    const double delay = std::chrono::duration<double>(StudioAppModel::libraryRefreshDelay).count();
    const QString word = bench::everySong;
    const auto floorMatch = [&](qsizetype letters) {
        return catalogue.bareColumns(QStringLiteral("SELECT rowid FROM songs_fts WHERE songs_fts MATCH ?"),
                                     u'"' + word.left(letters) + QStringLiteral("\"*"));
    };
    // Ours and the floor read the same index from files of their own: each is searched for every prefix once
    // first, so that neither waits for the disk to fill the cache.
    for (qsizetype letters = 1; letters <= word.size(); ++letters) {
        if (letters == 1) library.clearSearch();
        if (library.typeSearchKey(word.at(letters - 1), state.range(0)).seconds < 0) {
            state.SkipWithError("the search did not list every song");
            return;
        }
        benchmark::DoNotOptimize(floorMatch(letters));
    }
    qsizetype typed = 0;
    std::vector<double> keys;
    double floor = 0;
    double longest = 0;
    for (auto _ : state) {
        typed = typed % word.size() + 1;
        if (typed == 1) library.clearSearch();
        const ListedLibrary::Answer answer = library.typeSearchKey(word.at(typed - 1), state.range(0));
        if (answer.seconds < 0) {
            state.SkipWithError("the search did not list every song");
            break;
        }
        keys.push_back(answer.seconds - delay);
        longest = std::max(longest, answer.longestEvent);
        state.SetIterationTime(std::max(keys.back(), 0.0));
        floor += secondsOf([&] { return floorMatch(typed); });
    }
    std::sort(keys.begin(), keys.end());
    if (!keys.empty()) {
        state.counters["median_ms"] = keys[keys.size() / 2] * 1e3;
        state.counters["worst_ms"] = keys.back() * 1e3;
        state.counters["floor_ms"] = floor / double(keys.size()) * 1e3;
        state.counters["longest_event_ms"] = longest * 1e3;
    }
    library.clearSearch();
}
BENCHMARK(BM_SongListSearchKeyToWholeList)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(14);

}  // namespace

// The library's song list over 10,000 and 100,000 songs, as the primary window shows it at 1180 × 760: the time from the
// application model publishing a new list (a change of sort on All Songs; the model publishes the first page
// of a long list before the whole) to the first painted frame of the library, and the time of one scroll step (three lines of the scroll bar) with its painted frame. The
// targets are 100 ms and 16 ms on one core. The scroll step stands beside its floor, a stock list view doing
// the same visible work.
//
// The songs are the catalogue benchmark's 10,000 (its catalogue file, copied into a temporary HOME that
// Qt's test locations sit under, so nothing of the user's own is read or changed). Listing the songs is
// the model's work and not timed here.
#include "BenchmarkCatalogue.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Navigation/AppNavigationModel.h"
#include "Views/Library/LibraryView.h"
#include "Views/Library/RecyclingList.h"
#include "common/FakeCaptureDevice.h"
#include "common/FakeToneOutput.h"
#include "common/MemoryNavigationStore.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace zoduze;

namespace {

// One scroll step of `area` down (three lines of its scroll bar), wrapping to the top at the end, and its
// painted frame. Seconds.
double scrollStepOf(QAbstractScrollArea& area)
{
    QScrollBar* bar = area.verticalScrollBar();
    QElapsedTimer clock;
    clock.start();
    const int next = bar->value() + 3 * bar->singleStep();
    bar->setValue(next > bar->maximum() ? 0 : next);
    area.viewport()->repaint();
    return double(clock.nsecsElapsed()) / 1e9;
}

// Times a scroll step of `area` per iteration; counts their median, 90th percentile and worst.
void timeScrollSteps(benchmark::State& state, QAbstractScrollArea& area)
{
    std::vector<double> steps;
    for (auto _ : state) {
        steps.push_back(scrollStepOf(area));
        state.SetIterationTime(steps.back());
    }
    std::sort(steps.begin(), steps.end());
    if (!steps.empty()) {
        state.counters["median_ms"] = steps[steps.size() / 2] * 1e3;
        state.counters["p90_ms"] = steps[steps.size() * 9 / 10] * 1e3;
        state.counters["worst_ms"] = steps.back() * 1e3;
    }
}

// The model over a copy of the catalogue of `songCount` songs, and the library showing All Songs. One at a
// time: asking for another size lets the previous one go first.
class ListedLibrary {
public:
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

    // Types `text` into the search field and waits for the library to paint the songs it finds: the seconds
    // from the key to that frame less the model's refresh delay, or a negative value when no list came.
    double searchAndPaint(const QString& text)
    {
        m_keySeconds = -1;
        m_keyClock.start();
        m_navigation.setSearch(text);
        const bool painted = QTest::qWaitFor([&] { return m_keySeconds >= 0; }, 600'000);
        return painted ? m_keySeconds - std::chrono::duration<double>(StudioAppModel::libraryRefreshDelay).count() : -1;
    }

    // The model shows a first page of a long list at once and every song a moment later: waits for them.
    bool waitForEverySong()
    {
        return QTest::qWaitFor([&] { return listed() == m_songCount; }, 600'000);
    }

    RecyclingList& songList() const { return *m_view->songList(); }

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
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QStandardPaths::setTestModeEnabled(true);
        const QString database = LocalStudioRepository::defaultDatabasePath();
        QDir().mkpath(QFileInfo(database).absolutePath());
        for (const char* suffix : {"", "-wal"}) {
            const QString from = catalogue.path + QString::fromLatin1(suffix);
            if (QFile::exists(from)) QFile::copy(from, database + QString::fromLatin1(suffix));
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
            noteKeyAnswered();
        });
        // A refresh whose songs are those already shown changes nothing on screen: its end is the answer.
        QObject::connect(m_model.get(), &StudioAppModel::idle, m_view.get(), [this] { noteKeyAnswered(); });
        m_view->resize(1180, 760);
        m_view->show();
        if (!QTest::qWaitFor([&] { return m_view->songList()->keys().size() == songCount; }, 600'000))
            m_failure = QStringLiteral("the library listed %1 songs").arg(m_view->songList()->keys().size());
        else if (m_model->errorMessage()) m_failure = m_model->errorMessage();
    }

    int m_songCount;
    // The key's answer: a list (or the end of a refresh) that comes after the refresh delay; what comes
    // sooner is the answer to an earlier key.
    void noteKeyAnswered()
    {
        if (!m_keyClock.isValid() || m_keySeconds >= 0) return;
        const double seconds = double(m_keyClock.nsecsElapsed()) / 1e9;
        if (seconds >= std::chrono::duration<double>(StudioAppModel::libraryRefreshDelay).count())
            m_keySeconds = seconds;
    }

    QTemporaryDir m_home;
    testing::FakeCaptureDevice::Controls m_microphone;
    std::unique_ptr<StudioAppModel> m_model;
    AppNavigationModel m_navigation{std::make_shared<testing::MemoryNavigationStore>()};
    std::unique_ptr<LibraryView> m_view;
    QElapsedTimer m_clock;
    double m_paintedSeconds = -1;
    QElapsedTimer m_keyClock;
    double m_keySeconds = -1;
    std::optional<QString> m_failure;
};

void BM_SongListPublishToFirstFrame(benchmark::State& state)
{
    ListedLibrary& library = ListedLibrary::shared(int(state.range(0)));
    if (library.failure()) {
        state.SkipWithError(qPrintable(*library.failure()));
        return;
    }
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
    ListedLibrary& library = ListedLibrary::shared(int(state.range(0)));
    if (library.failure()) {
        state.SkipWithError(qPrintable(*library.failure()));
        return;
    }
    if (!library.waitForEverySong()) {
        state.SkipWithError("the list did not fill");
        return;
    }
    timeScrollSteps(state, library.songList());
    state.counters["songs"] = double(library.listed());
}
BENCHMARK(BM_SongListScrollStep)
    ->Arg(10'000)
    ->Arg(100'000)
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
    timeScrollSteps(state, view);
}
BENCHMARK(BM_SongListScrollStepFloor)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(300);

// Search as you type on All Songs: each iteration types the next letter of a word every song holds (from the
// first letter again after the whole word), as a person would, without waiting for more than the songs'
// first frame. The time from each key to the painted list, less the model's refresh delay. The search is
// cleared afterwards.
void BM_SongListSearchKeyToList(benchmark::State& state)
{
    ListedLibrary& library = ListedLibrary::shared(int(state.range(0)));
    if (library.failure()) {
        state.SkipWithError(qPrintable(*library.failure()));
        return;
    }
    const QString word = QStringLiteral("harbour");
    qsizetype typed = 0;
    std::vector<double> keys;
    for (auto _ : state) {
        typed = typed % word.size() + 1;
        const double seconds = library.searchAndPaint(word.left(typed));
        if (seconds < 0) {
            state.SkipWithError("the list was not published");
            break;
        }
        keys.push_back(seconds);
        state.SetIterationTime(std::max(seconds, 0.0));
    }
    std::sort(keys.begin(), keys.end());
    if (!keys.empty()) {
        state.counters["median_ms"] = keys[keys.size() / 2] * 1e3;
        state.counters["worst_ms"] = keys.back() * 1e3;
    }
    library.searchAndPaint(QString());
    library.waitForEverySong();
}
BENCHMARK(BM_SongListSearchKeyToList)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(14);

}  // namespace

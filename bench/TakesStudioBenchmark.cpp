// The Takes mode with 40 takes on screen, one of them playing:
//   BM_TakesModeTick            one 80 ms tick of the playback controller: the playhead moves, the playing
//                               take's card and waveform follow and the window repaints what changed. Target:
//                               under 2 ms on one core.
#include "Audio/AudioFileStore.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Views/Takes/TakesStudioView.h"
#include "WorkspaceDevices.h"

#include "common/AudioFixtures.h"
#include "common/FakeToneOutput.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace zoduze;

namespace {

constexpr int takeCount = 40;
constexpr int peaks = 256;

// A song of 40 catalogued takes of three minutes, each with a full waveform, two markers and a loop region,
// opened in a workspace and shown in the Takes mode.
struct TakesOnScreen : bench::WorkspaceDevices {
    std::shared_ptr<LocalStudioRepository> repository = std::make_shared<LocalStudioRepository>(
        folder.filePath("studio.sqlite"));
    std::shared_ptr<AudioFileStore> audioStore = std::make_shared<AudioFileStore>(folder.filePath("Audio"));
    std::unique_ptr<SongWorkspaceModel> model;
    std::unique_ptr<TakesStudioView> view;

    explicit TakesOnScreen(int count = takeCount)
    {
        const QUuid songID = QUuid::createUuid();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const SongRecord song = SongRecord::make(songID, QUuid::createUuid(), QStringLiteral("Harbour Lights"),
                                                 SongStatus::writing, {}, SongRole::owner, now, now, now,
                                                 ZoduzeSongDocumentV1::blank(), 1);
        repository->saveSong(song, false).waitForFinished();
        QDir().mkpath(audioStore->rootPath());
        for (int i = 0; i < count; ++i) {
            SongTake take;
            take.id = QUuid::createUuid();
            take.songID = songID;
            take.createdBy = song.ownerID;
            take.fileName = QStringLiteral("Take %1.m4a").arg(i + 1);
            take.label = take.fileName;
            take.relativeLocalPath = take.fileName;
            take.mimeType = QStringLiteral("audio/mp4");
            take.byteCount = 2'800'000;
            take.durationSeconds = 180;
            take.source = i % 2 ? TakeSource::imported : TakeSource::recording;
            for (int p = 0; p < peaks; ++p) take.waveform.append(float(0.5 + 0.5 * std::sin(p * 0.21 + i)));
            take.markers = {{QUuid::createUuid(), 12, QStringLiteral("Verse"), std::nullopt, std::nullopt},
                            {QUuid::createUuid(), 64, QStringLiteral("Chorus"), std::nullopt, std::nullopt}};
            take.loopRegions = {{QUuid::createUuid(), 30, 45, QStringLiteral("Loop 1")}};
            take.createdAt = now.addSecs(i);
            testing::writeFile(audioStore->rootPath() + u'/' + take.relativeLocalPath, "original");
            repository->saveTake(take, false).waitForFinished();
        }
        model = std::make_unique<SongWorkspaceModel>(
            songID, repository, audioStore, recorder, playback, std::make_shared<ZoduzeProjectPackageStore>(),
            StudioSession{QUuid::createUuid(), {}, QStringLiteral("Writer"), true}, std::nullopt,
            QStringLiteral("Writer"), QStringLiteral("Songwriter"), std::nullopt, nullptr,
            [] { return std::make_unique<testing::FakeToneOutput>(); });
        QCoro::waitFor(model->load());
        view = std::make_unique<TakesStudioView>(*model);
        view->resize(1200, 900);
        view->show();
        QApplication::processEvents();
        const QFuture<void> playing = playback.toggle(model->takes().constFirst(), *audioStore);
        while (!playing.isFinished()) QApplication::processEvents();
        QApplication::processEvents();
    }
};

void BM_TakesModeTick(benchmark::State& state)
{
    TakesOnScreen screen;
    if (screen.model->takes().size() != takeCount || !screen.playback.activeTakeID()) {
        state.SkipWithError("the takes did not load or play");
        return;
    }
    testing::PlayerLog& player = *screen.players.players.last();
    for (auto _ : state) {
        player.time += 0.08;
        if (player.time > 170) player.time = 0;
        screen.playback.tick();
        QApplication::processEvents();
    }
    state.counters["takes"] = takeCount;
}

// Switching to the Takes mode of a song with 50 takes: the view is made and shown, and its cards come in
// slices. The timed figure is the longest single event (the making and first showing, then each turn of the
// event loop until every card is there); "events" counts those that did some work. Target: no event over 50 ms. Beside it, its
// floor (BM_TakesModeSwitchFloor).
void BM_TakesModeSwitchLongestEvent(benchmark::State& state)
{
    constexpr int manyTakes = 50;
    TakesOnScreen screen(manyTakes);
    if (screen.model->takes().size() != manyTakes) {
        state.SkipWithError("the takes did not load");
        return;
    }
    const auto allCards = [&] {
        for (const SongTake& take : screen.model->takes())
            if (!screen.view->card(take.id)) return false;
        return true;
    };
    double events = 0;
    double first = 0;
    double made = 0;
    double shown = 0;
    for (auto _ : state) {
        screen.view.reset();
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        screen.view = std::make_unique<TakesStudioView>(*screen.model);
        made += double(clock.nsecsElapsed());
        screen.view->resize(1200, 900);
        screen.view->show();
        shown += double(clock.nsecsElapsed());
        QApplication::processEvents();
        qint64 longest = clock.nsecsElapsed();
        first += double(longest);
        // Turns of the loop with nothing to do (while a slice waits for its timer) are not counted.
        int count = 1;
        QElapsedTimer waited;
        waited.start();
        while (!allCards() && waited.elapsed() < 60'000) {
            clock.restart();
            QApplication::processEvents();
            longest = std::max(longest, clock.nsecsElapsed());
            if (clock.nsecsElapsed() > 100'000) ++count;
        }
        if (!allCards()) {
            state.SkipWithError("the cards did not all come");
            break;
        }
        events += count;
        state.SetIterationTime(double(longest) / 1e9);
    }
    state.counters["events"] = events / double(state.iterations());
    state.counters["first_ms"] = first / double(state.iterations()) / 1e6;
    state.counters["made_ms"] = made / double(state.iterations()) / 1e6;
    state.counters["shown_ms"] = shown / double(state.iterations()) / 1e6;
    state.counters["takes"] = manyTakes;
}

// The floor for the switch: stock widgets showing 50 takes as our cards do (a play button, the title and its
// facts, a decision and a menu button, 256 painted bars, two marker rows and a loop row, a label field and two
// buttons), made at once in a scroll area of the same size and shown. The timed figure is the one event that
// makes and paints them. Nothing of ours runs.
class FloorBars final : public QWidget {
public:
    explicit FloorBars(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(72);
        for (int p = 0; p < peaks; ++p) m_peaks.append(float(0.5 + 0.5 * std::sin(p * 0.21)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 46));
        const qreal step = width() / qreal(m_peaks.size());
        for (qsizetype i = 0; i < m_peaks.size(); ++i) {
            const qreal h = std::max(height() * m_peaks[i] * 0.9, 2.0);
            painter.drawRoundedRect(QRectF(step * qreal(i), (height() - h) / 2, step * 0.6, h), 1, 1);
        }
    }

private:
    QList<float> m_peaks;
};

QWidget* floorTakeCard(int index, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(18);
    auto* header = new QHBoxLayout;
    header->addWidget(new QToolButton(card));
    auto* titles = new QVBoxLayout;
    titles->addWidget(new QLabel(QStringLiteral("Take %1.m4a").arg(index + 1), card));
    titles->addWidget(new QLabel(QStringLiteral("RECORDING \u00B7 3:00 \u00B7 2.8 MB"), card));
    header->addLayout(titles, 1);
    header->addWidget(new QLabel(QStringLiteral("QUEUED"), card));
    header->addWidget(new QToolButton(card));
    header->addWidget(new QToolButton(card));
    column->addLayout(header);
    column->addWidget(new FloorBars(card));
    for (const char* marker : {"0:12 Verse", "1:04 Chorus", "0:30\u20130:45 Loop 1"}) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QPushButton(QString::fromUtf8(marker).section(u' ', 0, 0), card));
        row->addWidget(new QLabel(QString::fromUtf8(marker).section(u' ', 1), card), 1);
        row->addWidget(new QToolButton(card));
        column->addLayout(row);
    }
    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLineEdit(card), 1);
    controls->addWidget(new QPushButton(QStringLiteral("Mark Current Time"), card));
    controls->addWidget(new QPushButton(QStringLiteral("Set Loop Start"), card));
    column->addLayout(controls);
    return card;
}

void BM_TakesModeSwitchFloor(benchmark::State& state)
{
    constexpr int manyTakes = 50;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto scroll = std::make_unique<QScrollArea>();
        scroll->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setSpacing(26);
        for (int i = 0; i < manyTakes; ++i) column->addWidget(floorTakeCard(i, content));
        scroll->setWidget(content);
        scroll->resize(1200, 900);
        scroll->show();
        QApplication::processEvents();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        scroll.reset();
        QApplication::processEvents();
    }
    state.counters["takes"] = manyTakes;
}

}  // namespace

BENCHMARK(BM_TakesModeSwitchFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_TakesModeSwitchLongestEvent)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_TakesModeTick)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

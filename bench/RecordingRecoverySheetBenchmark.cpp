// The recording recovery sheet over 10,000 leftover recordings in "Incoming": the time from making the sheet
// until its first frame is painted. Only the rows in view are made, so the time should stay close to that of
// a short list.
//
// The recordings lie in a temporary HOME (Qt's test locations below it), written once per process; each is a
// few bytes with a journal, which is all the listing reads.
#include "Audio/AudioFileStore.h"
#include "Domain/Coding/Text.h"
#include "Domain/Projects/PendingRecording.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Views/Capture/RecordingRecoverySheet.h"
#include "common/FakeCaptureDevice.h"
#include "common/FakeToneOutput.h"
#include "common/ModelTestAccess.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPaintEvent>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>

#include <memory>

using namespace zoduze;

namespace {

// Counts the paint events of the sheet.
class PaintProbe final : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) painted = true;
        return QObject::eventFilter(watched, event);
    }
};

void BM_RecordingRecoverySheetFirstFrame(benchmark::State& state)
{
    static QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    testing::FakeCaptureDevice::Controls microphone;
    StudioAppModel model({
        .makeCaptureDevice = [&] { return std::make_unique<testing::FakeCaptureDevice>(microphone); },
        .makeToneOutput = [] { return std::make_unique<testing::FakeToneOutput>(); },
    });
    if (!QTest::qWaitFor([&] { return !model.isLoading() && !model.isReconcilingProjects(); }, 600'000)) {
        state.SkipWithError("start-up did not end");
        return;
    }
    const QString folder = TestAccess::audioStore(model)->incomingPath();
    QDir().mkpath(folder);
    const int count = int(state.range(0));
    if (QDir(folder).entryList({QStringLiteral("*.m4a")}, QDir::Files).size() != count) {
        for (int index = 0; index < count; ++index) {
            const QString name = QStringLiteral("Voice Sketch %1.m4a").arg(index, 5, 10, QLatin1Char('0'));
            QFile file(folder + u'/' + name);
            if (!file.open(QIODevice::WriteOnly) || file.write("audio") != 5) {
                state.SkipWithError("could not write a recording");
                return;
            }
            PendingRecording::write(
                PendingRecording{Text::newUuid(), std::nullopt, QDateTime::currentDateTimeUtc(), name},
                file.fileName());
        }
    }
    model.refreshRecoveryCandidates();
    if (model.pendingRecordings().size() != count) {
        state.SkipWithError("the recordings are not listed");
        return;
    }

    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        RecordingRecoverySheet sheet(model);
        PaintProbe probe;
        sheet.installEventFilter(&probe);
        sheet.show();
        if (!QTest::qWaitFor([&] { return probe.painted; }, 60'000)) {
            state.SkipWithError("the sheet was never painted");
            return;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["recordings"] = double(count);
}

}  // namespace

BENCHMARK(BM_RecordingRecoverySheetFirstFrame)->Arg(100)->Arg(10'000)->UseManualTime()->Unit(benchmark::kMillisecond);

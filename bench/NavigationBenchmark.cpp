// One keystroke in the library's search field: the navigation model encodes its snapshot and writes the whole
// of it to the user's settings, synchronously, on every change of the text. Measured with 10,000 songs
// remembered in "projectRoutes", the part of the snapshot that grows with the library (the model keeps its
// coded form until a song's mode changes); a keystroke should stay within one frame (16 ms). The settings
// file lives under a temporary HOME, so the user's own is never touched.
#include "Domain/Coding/Text.h"
#include "Foundation/UserDefaults.h"
#include "Navigation/AppNavigationModel.h"

#include <benchmark/benchmark.h>

#include <QStandardPaths>
#include <QTemporaryDir>

using namespace zoduze;

namespace {

// HOME pointed at a fresh folder for the benchmark's lifetime; Qt's test mode keeps every location under it.
class TemporaryHome {
public:
    TemporaryHome()
        : m_previous(qgetenv("HOME"))
    {
        QStandardPaths::setTestModeEnabled(true);
        qputenv("HOME", QFile::encodeName(m_folder.path()));
    }
    ~TemporaryHome()
    {
        qputenv("HOME", m_previous);
        QStandardPaths::setTestModeEnabled(false);
    }

private:
    QByteArray m_previous;
    QTemporaryDir m_folder;
};

void BM_SearchKeystroke(benchmark::State& state)
{
    const TemporaryHome home;
    const auto routes = allCases<ProjectRoute>();
    AppNavigationSnapshot stored;
    for (int i = 0; i < state.range(0); ++i)
        stored.projectRoutes.insert(Text::uuidText(Text::newUuid()), routes[i % 6]);
    auto store = UserDefaultsNavigationStateStore::primaryWindow();
    store->save(stored.encoded());

    AppNavigationModel model(store);
    const QString typed = QStringLiteral("harbour lights");
    qsizetype length = 0;
    for (auto _ : state) {
        length = length % typed.size() + 1;
        model.setSearch(typed.left(length));
    }
    state.counters["snapshot_bytes"] = double(model.snapshot().encoded().size());
}
BENCHMARK(BM_SearchKeystroke)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

// Entry point of the benchmarks: a QApplication, so that model and view benchmarks can run timers,
// coroutines and widgets, then every benchmark the command line selects. The application times each event of
// its thread, so that a benchmark can report the longest one.
#include "LongestEvent.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    // Headless unless the caller chose a platform, so the benchmarks run anywhere without opening windows.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    zoduze::bench::TimedApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

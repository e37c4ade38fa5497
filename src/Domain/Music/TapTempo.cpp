#include "Domain/Music/TapTempo.h"

#include <algorithm>
#include <cmath>

namespace zoduze {

TapTempoReading TapTempoCalculator::tap(double time)
{
    // A time that is not finite would otherwise become the reference for every later gap and lock
    // the calculator until it is reset.
    if (!std::isfinite(time)) return reading();
    if (m_acceptedTaps.isEmpty()) {
        m_acceptedTaps = {time};
        return reading();
    }
    const double gap = time - m_acceptedTaps.last();
    if (std::isnan(gap) || gap < 0) {
        // ignored
    } else if (gap >= pauseResetInterval) {
        m_acceptedTaps = {time};
    } else if (gap < minimumInterval) {
        // a bounce or a double tap
    } else if (gap > maximumInterval) {
        m_acceptedTaps = {time};
    } else {
        m_acceptedTaps.append(time);
        if (m_acceptedTaps.size() > maximumTapCount) m_acceptedTaps.remove(0, m_acceptedTaps.size() - maximumTapCount);
    }
    return reading();
}

TapTempoReading TapTempoCalculator::reading() const
{
    TapTempoReading result{std::nullopt, int(m_acceptedTaps.size()), 0};
    QList<double> intervals;
    for (qsizetype i = 1; i < m_acceptedTaps.size(); ++i) intervals.append(m_acceptedTaps[i] - m_acceptedTaps[i - 1]);
    if (intervals.isEmpty()) return result;

    QList<double> sorted = intervals;
    std::sort(sorted.begin(), sorted.end());
    const qsizetype middle = sorted.size() / 2;
    const double median = sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;

    // A missed or doubled beat lies far from the median and would drag the tempo away.
    QList<double> retained;
    for (double interval : intervals) {
        if (interval >= 0.6 * median && interval <= 1.6 * median) retained.append(interval);
    }
    if (retained.isEmpty()) retained = intervals;

    double mean = 0;
    for (double interval : retained) mean += interval;
    mean /= double(retained.size());
    double spread = 0;
    for (double interval : retained) spread += std::abs(interval - mean);
    spread /= double(retained.size());

    if (!(mean > 0)) return result;
    result.bpm = 60 / mean;
    const double stability = std::min(1 - 4 * spread / mean, 1.0);
    result.stability = std::isnan(stability) || stability < 0 ? 0 : stability;
    return result;
}

}  // namespace zoduze

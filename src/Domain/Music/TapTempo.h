#pragma once

#include <QList>

#include <optional>

namespace zoduze {

struct TapTempoReading {
    std::optional<double> bpm;  // none below two taps
    int tapCount = 0;           // accepted taps, not intervals
    double stability = 0;       // 0...1; 1 is perfectly even

    friend bool operator==(const TapTempoReading&, const TapTempoReading&) = default;
};

// Turns taps into a tempo. It keeps no clock: the caller passes each tap's time in seconds.
class TapTempoCalculator {
public:
    static constexpr qsizetype maximumTapCount = 9;

    TapTempoCalculator(double pauseResetInterval, double minimumInterval, double maximumInterval)
        : pauseResetInterval(pauseResetInterval)
        , minimumInterval(minimumInterval)
        , maximumInterval(maximumInterval)
    {
    }

    // Offers a tap and answers the reading after it.
    TapTempoReading tap(double time);
    TapTempoReading reading() const;
    void reset() { m_acceptedTaps.clear(); }

    // Oldest first.
    const QList<double>& acceptedTaps() const { return m_acceptedTaps; }

    double pauseResetInterval;  // a gap at least this long starts a new series
    double minimumInterval;     // a shorter gap is a bounce and is ignored
    double maximumInterval;     // a longer gap (below the pause reset) starts a new series

private:
    QList<double> m_acceptedTaps;
};

}  // namespace zoduze

#pragma once

#include <QList>

namespace zoduze {

// What one decoding pass learns about an audio file.
struct AudioAnalysis {
    // Frames divided by the sample rate; 0 when the sample rate is not positive.
    double duration = 0;
    // One peak per bucket in time order, each within 0...1; empty when nothing could be measured.
    QList<float> waveform;
    double sampleRate = 0;
    int channelCount = 0;
};

}  // namespace zoduze

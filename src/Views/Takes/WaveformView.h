#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <tuple>

namespace zoduze {

// A take's stored peaks as a row of vertical bars, the played ones in bronze, with the played percentage in the
// bottom trailing corner. A tap seeks to its fraction of the width; with the keyboard focus, Left and Right
// (or Down and Up) step the playhead by twentieths. It keeps no state: the take card gives it the peaks, the
// played fraction and what to call to seek, and its size.
class WaveformView final : public QWidget {
    Q_OBJECT
public:
    using Seek = std::function<void(double fraction)>;

    struct Bar {
        QRectF rect;
        bool played = false;
    };

    // The bars when `samples` is empty: this many, each this tall a share of the peak.
    static constexpr int placeholderCount = 96;
    static constexpr float placeholderValue = 0.12F;
    // How far one adjustment moves the playhead.
    static constexpr double step = 0.05;

    WaveformView(QList<float> samples, double progress, Seek onSeek, QWidget* parent = nullptr);

    const QList<float>& samples() const { return m_samples; }
    void setSamples(QList<float> samples);
    double progress() const { return m_progress; }
    // Repaints only when the played fraction, or what it shows, changes.
    void setProgress(double progress);

    // The bars drawn into `size` for these peaks and this played fraction.
    static QList<Bar> bars(const QList<float>& samples, double progress, const QSizeF& size);
    // The whole percent played, cut toward zero: "33%" for 0.337.
    static QString percentText(double progress);
    // What assistive technologies read as the value: "33 percent played".
    static QString accessibleValue(double progress);

    // What a tap at `x` or an adjustment seeks to; nothing happens for a view without width.
    void tap(double x);
    void increment();
    void decrement();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<float> m_samples;
    double m_progress;
    Seek m_onSeek;
    // Where the press landed, so that a drag across the waveform seeks nowhere.
    std::optional<QPointF> m_pressedAt;
    // The bars in either colouring, and the size, pixel ratio and colours they were drawn for.
    QPixmap m_playedBars;
    QPixmap m_unplayedBars;
    std::optional<std::tuple<QSize, qreal, QRgb, QRgb>> m_barsDrawnFor;
};

}  // namespace zoduze

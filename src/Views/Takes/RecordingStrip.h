#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace zoduze {

// The bar shown while a recording runs: a red dot, "RECORDING", the time so far, the input level as a meter and,
// when there is a cancel action, "Cancel".
class RecordingStrip final : public QWidget {
    Q_OBJECT
public:
    static constexpr int stripHeight = 48;

    // Without `cancel` the strip shows no "Cancel".
    RecordingStrip(double elapsed, float level, std::function<void()> cancel, QWidget* parent = nullptr);

    void setElapsed(double elapsed);
    void setLevel(float level);
    void setCancel(std::function<void()> cancel);
    double elapsed() const { return m_elapsed; }
    float level() const { return m_level; }
    // The width of the meter's red capsule in a meter `width` wide: the level's share, at least 3.
    static double meterFill(double width, float level);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_elapsed;
    float m_level;
    std::function<void()> m_cancel;
    QLabel* m_time;               // objectName "recording-time"
    QWidget* m_meter;             // objectName "recording-level"
    QPushButton* m_cancelButton;  // objectName "recording-cancel"
};

}  // namespace zoduze

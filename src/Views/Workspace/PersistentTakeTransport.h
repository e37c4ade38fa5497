#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

namespace zoduze {

class SongWorkspaceModel;

// The bar along the bottom of a song window while a take of that song is loaded in the application's take
// player: play or pause, the take's name and loop, the position and the times, and stop. While it is shown it
// ticks the player, which publishes the position and wraps a loop that has reached its end.
class PersistentTakeTransport final : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 48;

    explicit PersistentTakeTransport(SongWorkspaceModel& model, QWidget* parent = nullptr);

    // Whole seconds as minutes and two-digit seconds, "62:05"; a negative or unusable time shows "0:00".
    static QString transportTime(double seconds);

    bool isTicking() const { return m_timer.isActive(); }
    QString readout() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    SongWorkspaceModel& m_model;
    QTimer m_timer;
    QToolButton* m_play;  // objectName "take-transport-play"
    QLabel* m_name;       // objectName "take-transport-name"
    QLabel* m_loop;       // objectName "take-transport-loop"
    QSlider* m_position;  // objectName "take-transport-position", in milliseconds
    QLabel* m_time;       // objectName "take-transport-time"
    QToolButton* m_stop;  // objectName "take-transport-stop"
    bool m_refreshing = false;
};

}  // namespace zoduze

#pragma once

#include <QWidget>

#include <functional>

namespace zoduze {

// What the library shows a writer whose room is still empty: the four ways in, each a button that only calls
// its callback. It keeps no state; the library decides when it shows.
class FirstWritingRoomGuide final : public QWidget {
    Q_OBJECT
public:
    FirstWritingRoomGuide(std::function<void()> onCreateSong, std::function<void()> onQuickCapture,
                          std::function<void()> onOpenProject, std::function<void()> onCreateDemoSong,
                          QWidget* parent = nullptr);
};

}  // namespace zoduze

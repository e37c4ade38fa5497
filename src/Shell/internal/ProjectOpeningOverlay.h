#pragma once

#include <QWidget>

namespace zoduze::internal {

// Dims what lies under it and shows that a song is being opened; it covers its parent whole and takes the
// clicks meant for the content beneath.
class ProjectOpeningOverlay final : public QWidget {
    Q_OBJECT
public:
    explicit ProjectOpeningOverlay(QWidget* parent);

    static constexpr double dimming = 0.28;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace zoduze::internal

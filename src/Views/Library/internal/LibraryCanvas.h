#pragma once

#include <QPixmap>
#include <QStackedWidget>

namespace zoduze::internal {

// The library's content column and its backdrop: score black under a faint bronze wash from the top-left corner.
class LibraryCanvas final : public QStackedWidget {
public:
    explicit LibraryCanvas(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_backdrop;
};

}  // namespace zoduze::internal

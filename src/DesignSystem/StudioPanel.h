#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace zoduze {

// A panel for grouped content: the content inset by `padding` on every side, on a tape-brown fill inside a
// continuous rounded rectangle of radius 12, edged by a hairline that shows only inside the edge, all drawn
// antialiased. Content that reaches the corners (a padding under the radius) ends along the same curve.
class StudioPanel final : public QWidget {
    Q_OBJECT
public:
    explicit StudioPanel(int padding, QWidget* parent = nullptr);

    int padding() const { return m_padding; }
    void setPadding(int padding);

    // Where the content goes; its margins are the padding.
    QVBoxLayout* contentLayout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void placeCover();

    int m_padding;
    // Before the layout: making the layout already tells the panel of a new child.
    QPointer<QWidget> m_cover;
    QVBoxLayout* m_layout;
};

}  // namespace zoduze

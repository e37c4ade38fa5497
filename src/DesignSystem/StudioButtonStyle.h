#pragma once

#include <QColor>
#include <QProxyStyle>

#include <optional>

class QPushButton;

namespace zoduze {

// The two looks of the application's action buttons. Either can be given to any QPushButton with `apply`:
// the button gets the style's font, a fixed size policy (its width follows its label) and a style object that
// draws it and lives as long as the button. A disabled button keeps the same look.
class StudioButtonStyle : public QProxyStyle {
    Q_OBJECT
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget = nullptr) const override;

protected:
    struct Look {
        int fontWeight;
        int horizontalPadding;
        int minimumHeight;
        bool primary;
    };
    explicit StudioButtonStyle(Look look);
    static void apply(QPushButton* button, StudioButtonStyle* style);

    Look m_look;
    // The fill of a primary button in place of patina bronze bright, when one is set.
    std::optional<QColor> m_tint;
};

// Score-black 13-px semibold text on patina bronze bright, patina bronze while pressed; 16 px each side, at
// least 38 high, corner radius 8.
class StudioPrimaryButtonStyle final : public StudioButtonStyle {
    Q_OBJECT
public:
    StudioPrimaryButtonStyle();
    static void apply(QPushButton* button);
    // Fills the button, which has this style, with `tint` (a slightly darker tint while pressed); the text
    // stays score black, so the tint must be a light palette colour.
    static void setTint(QPushButton* button, const QColor& tint);
};

// 13-px medium text in the window's text colour on white at 0.025 (0.08 while pressed), edged by the
// control outline (3:1 against the window) inside a corner radius of 8; 13 px each side, at least 36 high.
class StudioSecondaryButtonStyle final : public StudioButtonStyle {
    Q_OBJECT
public:
    StudioSecondaryButtonStyle();
    static void apply(QPushButton* button);
};

}  // namespace zoduze

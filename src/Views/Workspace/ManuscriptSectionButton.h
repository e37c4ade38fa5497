#pragma once

#include "DesignSystem/StudioMeasures.h"

#include <QPushButton>

namespace zoduze {

// A borderless button of the manuscript page: a symbol, with or without its text beside it, drawn in score
// black at a given strength straight on the ivory page. A faint wash shows under the pointer and while it is
// pressed; disabled it fades. With a menu it opens the menu on a click, as any push button with a menu does.
class ManuscriptSectionButton final : public QPushButton {
    Q_OBJECT
public:
    static constexpr int symbolSize = StudioSymbolSize::regular;
    // Between the symbol and the button's edge.
    static constexpr int inset = 5;

    // `symbol` names a StudioSymbols drawing; `inkAlpha` is the opacity of the score-black ink.
    ManuscriptSectionButton(const QString& symbol, qreal inkAlpha, QWidget* parent = nullptr);

    // Whether the text is drawn beside the symbol; an icon-only button keeps its text as its title.
    void setShowsText(bool shows);
    bool showsText() const { return m_showsText; }

    QColor ink() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_symbol;
    qreal m_inkAlpha;
    bool m_showsText = false;
};

}  // namespace zoduze

#pragma once

#include <QIcon>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QSvgRenderer;

namespace zoduze {

// The product's logo: the artwork for the widget's colour scheme ("zoduze-studio-drk.svg" on a dark palette,
// "zoduze-studio-lte.svg" otherwise), scaled to fit and centred keeping its proportions; without the artwork,
// the name "Zazadu Vodoro" in 17-px semibold, white on a dark palette. Callers give it its size. Each scheme's
// artwork is read once, when it is first shown, and kept; a palette change switches between them.
class StudioBrandLogo final : public QWidget {
    Q_OBJECT
public:
    explicit StudioBrandLogo(QWidget* parent = nullptr);
    ~StudioBrandLogo() override;

    QSize sizeHint() const override;

    // The square application icon ("zoduze-studio-icon.svg") at each size a desktop asks for, drawn on a thread
    // of its own and handed to `done` on `context`'s thread once drawn; nothing is handed over if `context` has
    // gone by then.
    static void drawApplicationIcon(QObject* context, std::function<void(const QIcon&)> done);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The artwork of the current scheme, or nullptr when it is missing or unreadable.
    QSvgRenderer* artwork() const;
    QFont fallbackFont() const;

    mutable std::array<std::unique_ptr<QSvgRenderer>, 2> m_artwork;  // light, dark
    mutable std::array<bool, 2> m_looked{};
};

}  // namespace zoduze

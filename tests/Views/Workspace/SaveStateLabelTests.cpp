#include "DesignSystem/StudioAppearance.h"
#include "DesignSystem/StudioPalette.h"
#include "Views/Workspace/SaveStateLabel.h"

#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QToolBar>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

// Whether any pixel of the label's drawing is close to `colour`: its words, not only its symbol.
bool drawsIn(QLabel* label, const QColor& colour)
{
    const QImage image = label->grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                    + std::abs(pixel.blue() - colour.blue())
                < 24)
                return true;
        }
    }
    return false;
}

TEST(SaveStateLabel, ItsWordsTakeTheStatesColourAlsoInAToolbar)
{
    StudioAppearance::applyDark();
    QMainWindow window;
    QToolBar* toolbar = window.addToolBar(QStringLiteral("Song"));
    auto* label = new SaveStateLabel(LocalSaveState::saved(3));
    toolbar->addWidget(label);
    window.resize(400, 120);
    window.show();

    const struct {
        const char* name;
        LocalSaveState state;
        QColor colour;
    } rows[] = {
        {"saved", LocalSaveState::saved(12), StudioPalette::signalMoss()},
        {"failed", LocalSaveState::failed(QStringLiteral("The disk is full.")), StudioPalette::signalRed()},
        {"edited", LocalSaveState::unsaved(), StudioPalette::signalAmber()},
        {"saving", LocalSaveState::saving(), StudioPalette::signalAmber()},
    };
    auto* text = label->findChild<QLabel*>(QStringLiteral("save-state-text"));
    ASSERT_NE(text, nullptr);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        label->setState(row.state);
        EXPECT_EQ(text->palette().color(text->foregroundRole()), row.colour);
        EXPECT_TRUE(drawsIn(text, row.colour));
    }
}

}  // namespace
}  // namespace zoduze

/*
 * Builds a panel in two parts split by a hairline: a heading with two buttons side by side, then
 * two rows that each pair a symbol tile and texts with a button. The constructor adds the parts
 * from top to bottom, using guideButton and guideRow as helpers, and passes each callback on to
 * the button that runs it. Clicks go straight to those callbacks.
 */
#include "Views/Library/FirstWritingRoomGuide.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Common/Hairline.h"
#include "Views/Common/StudioLabels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace zoduze {

namespace {

// The guide's own measures: its padding, its heading, and each row's symbol tile and title.
constexpr int guidePadding = 26;
constexpr int guideHeadingSize = 31;
// Used for both sides of the tile, so it has to stay at least StudioSymbolSize::regular for the
// symbol to fit inside.
constexpr int guideTileSize = 24;

// The symbol of a guide row on a faint bronze tile.
class SymbolTile final : public QWidget {
public:
    SymbolTile(QString symbol, QWidget* parent)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
    {
        setFixedSize(guideTileSize, guideTileSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tile = StudioPalette::patinaBronze();
        // Only the background is thinned, to a tenth of full opacity; the symbol drawn later uses
        // the same bronze as the palette gives it.
        tile.setAlphaF(0.1f);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), StudioRadius::chip, StudioRadius::chip);
        painter.fillPath(shape, tile);
        const QSize glyph(StudioSymbolSize::regular, StudioSymbolSize::regular);
        // Half the space left over goes on each side: a symbol 14 wide in a tile of 24 would start
        // at 5. The device pixel ratio goes along so that the pixmap can match the screen's
        // density.
        painter.drawPixmap(
            QRect(QPoint((width() - StudioSymbolSize::regular) / 2, (height() - StudioSymbolSize::regular) / 2), glyph),
            StudioSymbols::pixmap(m_symbol, glyph, StudioPalette::patinaBronze(), devicePixelRatioF()));
    }

private:
    QString m_symbol;
};

// Makes a styled button whose click runs the action, or does nothing if the action is empty.
QPushButton* guideButton(const QString& text, const QString& objectName, const std::function<void()>& action,
                         bool primary, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    if (primary) StudioPrimaryButtonStyle::apply(button);
    else StudioSecondaryButtonStyle::apply(button);
    // The button is also the context object, so the connection ends with it, and the lambda's copy
    // of the action outlives the constructor's parameters.
    QObject::connect(button, &QPushButton::clicked, button, [action] {
        if (action) action();
    });
    return button;
}

// Sets tile, texts and button from left to right, with tile and button aligned to the top so that
// they stay level with the title if the detail runs to several lines.
QWidget* guideRow(const QString& title, const QString& detail, const QString& symbol, QPushButton* accessory,
                  QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::field);
    layout->addWidget(new SymbolTile(symbol, row), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(StudioSpacing::caption);
    texts->addWidget(makeText(title, StudioTypography::headline(), StudioPalette::manuscriptIvory(), row));
    texts->addWidget(makeText(detail, StudioTypography::caption(), StudioPalette::manuscriptMuted(), row));
    // The texts alone stretch, so they take the spare width and push the button to the row's right
    // edge.
    layout->addLayout(texts, 1);
    layout->addSpacing(StudioSpacing::field);
    // The caller makes the button before the row exists and so parents it to the panel; from here
    // the row owns it and deletes it with itself.
    accessory->setParent(row);
    layout->addWidget(accessory, 0, Qt::AlignTop);
    return row;
}

}  // namespace

FirstWritingRoomGuide::FirstWritingRoomGuide(std::function<void()> onCreateSong, std::function<void()> onQuickCapture,
                                             std::function<void()> onOpenProject,
                                             std::function<void()> onCreateDemoSong, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("first-writing-room-guide"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    auto* panel = new StudioPanel(guidePadding, this);
    panel->setAccessibleName(QStringLiteral("Start in Zazadu Vodoro"));
    outer->addWidget(panel);
    QVBoxLayout* column = panel->contentLayout();
    column->setSpacing(StudioSpacing::section);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(StudioSpacing::row);
    heading->addWidget(makeEyebrow(QStringLiteral("THE WRITING ROOM"), panel));
    heading->addWidget(makeText(QStringLiteral("Begin with the moment you have."),
                                StudioTypography::manuscript(guideHeadingSize, QFont::Medium),
                                StudioPalette::manuscriptIvory(), panel));
    heading->addWidget(
        makeText(QStringLiteral("Start a song, catch a fragment, or open a project you already own. Local work stays "
                                "editable without an account."),
                 StudioTypography::callout(), StudioPalette::manuscriptMuted(), panel));
    column->addLayout(heading);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(StudioSpacing::controls);
    buttons->addWidget(
        guideButton(QStringLiteral("New Song"), QStringLiteral("guide-new-song"), onCreateSong, true, panel));
    buttons->addWidget(guideButton(QStringLiteral("Quick Capture"), QStringLiteral("guide-quick-capture"),
                                   onQuickCapture, false, panel));
    // The stretch takes up the spare width, which keeps both buttons together on the left.
    buttons->addStretch(1);
    column->addLayout(buttons);

    column->addWidget(makeHairline(panel));

    column->addWidget(
        guideRow(QStringLiteral("Open a project you already own"),
                 QStringLiteral("Choose a .vtr project from the file manager; older .zoduze projects remain readable."),
                 QStringLiteral("folder"),
                 guideButton(QStringLiteral("Open Project\u2026"), QStringLiteral("guide-open-project"), onOpenProject,
                             false, panel),
                 panel));
    // This text tells the writer what the demo project contains, so it has to change together with
    // what onCreateDemoSong creates.
    column->addWidget(guideRow(
        QStringLiteral("See the core writing workflow"),
        QStringLiteral("Create Northbound (Demo), a normal local project with lyrics, chords, a version, and credits. "
                       "It contains no fabricated take or review data."),
        QStringLiteral("music.note.list"),
        guideButton(QStringLiteral("Create Demo Project\u2026"), QStringLiteral("guide-create-demo"), onCreateDemoSong,
                    false, panel),
        panel));
}

}  // namespace zoduze

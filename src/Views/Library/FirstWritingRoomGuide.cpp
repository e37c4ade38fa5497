#include "Views/Library/FirstWritingRoomGuide.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioEyebrow.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "DesignSystem/StudioSymbols.h"
#include "Views/Common/Hairline.h"
#include "Views/Library/internal/LibraryPanelParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace zoduze {

namespace {

// The symbol of a guide row on a faint bronze tile.
class SymbolTile final : public QWidget {
public:
    SymbolTile(QString symbol, QWidget* parent)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
    {
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tile = StudioPalette::patinaBronze();
        tile.setAlphaF(0.1f);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, tile);
        const QSize glyph(15, 15);
        painter.drawPixmap(QRect(QPoint((width() - 15) / 2, (height() - 15) / 2), glyph),
                           StudioSymbols::pixmap(m_symbol, glyph, StudioPalette::patinaBronze(), devicePixelRatioF()));
    }

private:
    QString m_symbol;
};

QPushButton* guideButton(const QString& text, const QString& objectName, const std::function<void()>& action,
                         bool primary, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    if (primary) StudioPrimaryButtonStyle::apply(button);
    else StudioSecondaryButtonStyle::apply(button);
    QObject::connect(button, &QPushButton::clicked, button, [action] {
        if (action) action();
    });
    return button;
}

QWidget* guideRow(const QString& title, const QString& detail, const QString& symbol, QPushButton* accessory,
                  QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(13);
    layout->addWidget(new SymbolTile(symbol, row), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* heading = new QLabel(title, row);
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    QFont font = heading->font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    QPalette palette = heading->palette();
    palette.setColor(QPalette::WindowText, StudioPalette::manuscriptIvory());
    heading->setPalette(palette);
    texts->addWidget(heading);
    texts->addWidget(LibraryPanelParts::secondaryText(detail, 11, row));
    layout->addLayout(texts, 1);
    layout->addSpacing(12);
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
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new StudioPanel(26, this);
    panel->setAccessibleName(QStringLiteral("Start in Zazadu Vodoro"));
    outer->addWidget(panel);
    QVBoxLayout* column = panel->contentLayout();
    column->setSpacing(22);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(8);
    auto* eyebrow = new QLabel(QStringLiteral("THE WRITING ROOM"), panel);
    studioEyebrow(eyebrow);
    heading->addWidget(eyebrow);
    heading->addWidget(
        LibraryPanelParts::manuscriptHeading(QStringLiteral("Begin with the moment you have."), 31, panel));
    heading->addWidget(LibraryPanelParts::secondaryText(
        QStringLiteral("Start a song, catch a fragment, or open a project you already own. Local work stays editable "
                       "without an account."),
        12, panel));
    column->addLayout(heading);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(
        guideButton(QStringLiteral("New Song"), QStringLiteral("guide-new-song"), onCreateSong, true, panel));
    buttons->addWidget(guideButton(QStringLiteral("Quick Capture"), QStringLiteral("guide-quick-capture"),
                                   onQuickCapture, false, panel));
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

#pragma once

#include "Domain/Song/SongListingRow.h"
#include "Views/Library/LibraryCard.h"
#include "Views/Library/SongCardText.h"

#include <QColor>
#include <QFont>
#include <QPixmap>

#include <optional>

namespace zoduze {

// One song's card in the library: the note tile, the title, the facts line (status, key, tempo, role), the
// next step, up to three tag chips and how long ago the song changed, all drawn by the card itself. The whole
// card is its hit area. A click selects it (`clicked`), a double click or Return opens it (`opened`), and a
// secondary click or the menu key asks for its menu (`menuRequested`). Assistive technology reads it as one
// element whose name is a sentence of what it shows.
class SongLibraryRow final : public LibraryCard {
    Q_OBJECT
public:
    // The card's fill, outline and shadow for its state; selection wins over hover. `increased` is the
    // desktop's increased contrast.
    struct Look {
        QColor fill;
        QColor stroke;
        qreal strokeWidth;
        qreal shadowOpacity;

        friend bool operator==(const Look&, const Look&) = default;
    };
    static Look look(bool isSelected, bool isHovered, bool increased);

    // The room below and beside the card that its shadow draws into, inside the row's own rectangle.
    static constexpr int shadowSide = 8;
    static constexpr int shadowBelow = 10;
    // The height of a row: the card and the room for its shadow.
    static int rowHeight();

    explicit SongLibraryRow(QWidget* parent = nullptr);

    void setSong(const SongListingRow& song);
    const SongListingRow& song() const { return m_song; }
    // The look the card draws now.
    Look currentLook() const;
    QRect cardRect() const override;
    QString title() const override;

    // What the card shows, worked out when the song was set.
    const SongCardText::Facts& facts() const { return m_facts; }
    const QString& nextAction() const { return m_nextAction; }
    const QStringList& chips() const { return m_chips; }
    // The time of the last change as the card shows it now.
    QString dateText() const;
    // The sentence assistive technology reads for the card.
    QString accessibleSentence() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void selectionChanged() override;

private:
    // Everything the drawing depends on besides the song itself.
    struct Drawn {
        QSize size;
        qreal ratio;
        Look look;
        bool focused;
        QString date;
        QFont font;

        friend bool operator==(const Drawn&, const Drawn&) = default;
    };
    void draw(QPainter& painter, const QString& date);

    SongListingRow m_song;
    // The card as last drawn, and what it was drawn for: a card that only moves while the list scrolls is
    // painted from here, and is drawn again when the song or any of these changes.
    QPixmap m_drawn;
    std::optional<Drawn> m_drawnFor;
    SongCardText::Facts m_facts;
    QString m_nextAction;
    QStringList m_chips;
};

}  // namespace zoduze

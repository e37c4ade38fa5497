#pragma once

#include "Domain/Ideas/IdeaRecord.h"
#include "Views/Library/LibraryCard.h"

#include <QStringList>

#include <optional>

namespace zoduze {

// One Idea's card in the inbox: the kind tile, the title, the fact line (kind, duration, tempo and the SONG,
// REVIEW and ARCHIVED badges), up to three tag chips and how long ago the Idea changed. It looks and behaves
// as a song's card: a click selects it (`clicked`), a double click or Return opens it (`opened`), a secondary
// click or the menu key asks for its menu (`menuRequested`).
class IdeaLibraryRow final : public LibraryCard {
    Q_OBJECT
public:
    // The fact line's duration: whole seconds, never below zero, as minutes and seconds ("62:05").
    static QString duration(double seconds);
    // The fact line's items in order, as the card shows them.
    static QStringList facts(const IdeaRecordV1& idea);
    static int rowHeight();

    explicit IdeaLibraryRow(QWidget* parent = nullptr);

    void setIdea(const IdeaRecordV1& idea);
    const IdeaRecordV1& idea() const { return m_idea; }
    const QStringList& chips() const { return m_chips; }
    QString dateText() const;
    QRect cardRect() const override;
    QString title() const override { return m_idea.displayTitle(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IdeaRecordV1 m_idea;
    QStringList m_facts;
    QStringList m_chips;
};

}  // namespace zoduze

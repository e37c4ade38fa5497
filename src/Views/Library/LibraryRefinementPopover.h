#pragma once

#include "Domain/Projects/LibraryQuery.h"

#include <QFrame>
#include <QList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zoduze {

// The refinements of the library's query in a pop-up panel: the writing context, the statuses and take
// purposes (each applied at once), the keys and the collaborator (applied together by Return or "Apply"), and
// "Clear". Every change hands a whole new query to `onChange`; the panel never keeps a query of its own
// beyond the one it was last given. The typed texts start from the query when the panel is made and are the
// panel's until it closes: text never applied goes with it. A click outside it or Escape closes it.
class LibraryRefinementPopover final : public QFrame {
    Q_OBJECT
public:
    using OnChange = std::function<void(const SongLibraryQuery&)>;

    LibraryRefinementPopover(SongLibraryQuery query, OnChange onChange, QWidget* parent = nullptr);

    // The query as it stands now: the picker and the boxes follow it, the typed texts stay.
    void setQuery(const SongLibraryQuery& query);
    const SongLibraryQuery& query() const { return m_query; }

    // Opens the panel under `anchor`, its right edge at the anchor's, kept on the anchor's screen.
    void showBelow(QWidget* anchor);

    // The keys the text lists: split at commas, trimmed, empty pieces dropped; order, case and repeats kept.
    static QStringList keysFromText(const QString& text);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The panel's parts, made into `layout` in the order they are read.
    void addPickers(QVBoxLayout* layout);
    void addTextFilters(QVBoxLayout* layout);
    void addButtons(QVBoxLayout* layout);
    // Makes the change on a copy of the query, puts statuses and purposes in case order and hands it on.
    void update(const std::function<void(SongLibraryQuery&)>& change);
    void applyTextFilters();
    void clear();

    SongLibraryQuery m_query;
    OnChange m_onChange;
    QWidget* m_anchor = nullptr;
    QComboBox* m_context;             // objectName "refine-context"
    QList<QCheckBox*> m_statusBoxes;  // "refine-status-<raw value>"
    QList<QCheckBox*> m_intentBoxes;  // "refine-intent-<raw value>"
    QLineEdit* m_keys;                // "refine-keys"
    QLineEdit* m_collaborator;        // "refine-collaborator"
};

}  // namespace zoduze

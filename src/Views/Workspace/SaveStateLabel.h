#pragma once

#include "Models/Workspace/LocalSaveState.h"

#include <QHash>
#include <QPixmap>
#include <QWidget>

class QLabel;

namespace zoduze {

// How far the song is saved, in a small caption: the saved revision ("r12"), "Edited", "Saving" or "Save
// failed", each with its symbol and signal colour. The tooltip says that local edits come first, or gives the
// failed save's sentence.
class SaveStateLabel final : public QWidget {
    Q_OBJECT
public:
    explicit SaveStateLabel(const LocalSaveState& state, QWidget* parent = nullptr);

    const LocalSaveState& state() const { return m_state; }
    void setState(const LocalSaveState& state);
    QString text() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The state's symbol, drawn once for each kind of state and pixel ratio: every edit and save passes three.
    QPixmap symbolOf(LocalSaveState::Kind kind, const QString& name, const QColor& color);

    LocalSaveState m_state;
    bool m_presented = false;
    QLabel* m_symbol;  // objectName "save-state-symbol"
    QLabel* m_text;    // objectName "save-state-text"
    QHash<int, QPixmap> m_symbols;
    qreal m_symbolsRatio = 0;
    // The longest revision's words measured to fit the room: the digits keep one width, so any as long fits too.
    qsizetype m_fittingRevisionLength = 0;
};

}  // namespace zoduze

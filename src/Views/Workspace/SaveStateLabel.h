#pragma once

#include "Models/Workspace/LocalSaveState.h"

#include <QHash>
#include <QPixmap>
#include <QStaticText>
#include <QTimer>
#include <QWidget>

namespace zoduze {

// How far the song is saved, in a small caption: the saved revision ("r12"), "Edited", "Saving" or "Save
// failed", each with its symbol and signal colour. The tooltip says that local edits come first, or gives the
// failed save's sentence. Assistive technology reads it as static text: the state in words, with the tooltip's
// sentence as its description.
class SaveStateLabel final : public QWidget {
    Q_OBJECT
public:
    explicit SaveStateLabel(const LocalSaveState& state, QWidget* parent = nullptr);

    const LocalSaveState& state() const { return m_state; }
    void setState(const LocalSaveState& state);
    // The words shown ("r12", "Edited", ...).
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The state's symbol, drawn once for each kind of state and pixel ratio.
    QPixmap symbolOf(LocalSaveState::Kind kind, qreal ratio);
    // The room the widest of `texts` takes in the label's font.
    QSize wordsRoom(const QStringList& texts) const;
    // The words of a state other than saved, laid out once in the label's font.
    const QStaticText& laidOutWords();

    LocalSaveState m_state;
    bool m_presented = false;
    // "Saving" is drawn a frame's time after it begins, so that a save that ends within it draws its outcome
    // alone, in one frame instead of two.
    QTimer m_savingDrawn;
    QString m_text;
    // Per text: "Edited", "Saving", "Save failed".
    QHash<QString, QStaticText> m_laidOutWords;
    QString m_symbolName;
    QHash<int, QPixmap> m_symbols;
    qreal m_symbolsRatio = 0;
    // Room for the widest words the label was given: the digits keep one width, so any revision as long fits too.
    QSize m_wordsRoom;
    qsizetype m_fittingRevisionLength = 0;
};

}  // namespace zoduze

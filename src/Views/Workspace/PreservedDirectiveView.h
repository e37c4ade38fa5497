#pragma once

#include "Domain/Song/ZoduzeSongDocument.h"

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace zoduze {

// ChordPro directives the song keeps verbatim, on the manuscript page: a disclosure titled "Preserved ChordPro
// directives", collapsed when first shown, that opens onto the text as stored, selectable and read-only. It
// has no actions; whether it is open belongs to the view alone.
class PreservedDirectiveView final : public QWidget {
    Q_OBJECT
public:
    explicit PreservedDirectiveView(const RawChordProBlock& raw, QWidget* parent = nullptr);

    const RawChordProBlock& raw() const { return m_raw; }
    void setRaw(const RawChordProBlock& raw);

    bool isExpanded() const;
    void setExpanded(bool expanded);

    QAbstractButton* disclosure() const { return m_disclosure; }
    QLabel* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    RawChordProBlock m_raw;
    QAbstractButton* m_disclosure;  // objectName "manuscript-directives-disclosure"
    QLabel* m_content;              // "manuscript-directives-text"
};

}  // namespace zoduze

#pragma once

#include <QLineEdit>

namespace zoduze {

// The song's title on the manuscript's header, centred. While it is not being edited a title wider than the
// field is shown from its start and cut at the end with an ellipsis; editing shows and scrolls the whole text.
class ManuscriptTitleField final : public QLineEdit {
    Q_OBJECT
public:
    explicit ManuscriptTitleField(QWidget* parent = nullptr);

    // What the field shows while it is not being edited: the title, or its start and an ellipsis.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QRect textArea() const;
};

}  // namespace zoduze

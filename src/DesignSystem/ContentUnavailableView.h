#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QEvent;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace zoduze {

// What fills a window or a pane when there is nothing to show: a symbol, a title, an optional description
// and optional buttons, centred. It draws in its own palette, so it follows whatever palette its window has.
class ContentUnavailableView final : public QWidget {
    Q_OBJECT
public:
    ContentUnavailableView(const QString& symbol, const QString& title,
                           std::optional<QString> description = std::nullopt, QWidget* parent = nullptr);

    QString symbol() const { return m_symbolName; }
    QString title() const;
    std::optional<QString> description() const { return m_descriptionText; }
    // Shown verbatim; nothing hides the description.
    void setDescription(std::optional<QString> description);

    // A button under the texts, in the order added; the caller connects it and names it.
    QPushButton* addAction(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    // The symbol and description are drawn fainter than the title, in the palette's text colour.
    void applyPalette();
    void fitDescription();

    QString m_symbolName;
    std::optional<QString> m_descriptionText;
    QLabel* m_symbol;       // objectName "content-unavailable-symbol"
    QLabel* m_title;        // objectName "content-unavailable-title"
    QLabel* m_description;  // objectName "content-unavailable-description"
    QWidget* m_actions;     // objectName "content-unavailable-actions"
    QHBoxLayout* m_actionsLayout;
};

}  // namespace zoduze

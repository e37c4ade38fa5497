#pragma once

#include "Domain/Writing/WritingAids.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace zoduze {

class SongWorkspaceModel;

// A field's two ways: what the line stores, and storing what the writer typed.
struct TextBinding {
    std::function<QString()> get;
    std::function<void(const QString&)> set;
};

// What a typed manual value stores. The outer optional is absent when the text is refused (nothing is stored);
// an absent inner value removes the manual value.
std::optional<std::optional<long long>> syllableOverride(const QString& text);
std::optional<QString> rhymeLabelOverride(const QString& text);
std::optional<QString> rhymeEndingOverride(const QString& text);

// The line's stored manual values, read from and written through the model.
TextBinding syllableOverrideBinding(SongWorkspaceModel& model, QUuid lineID);
TextBinding rhymeLabelBinding(SongWorkspaceModel& model, QUuid lineID);
TextBinding rhymeEndingBinding(SongWorkspaceModel& model, QUuid lineID);

// The folded panel of the focused line's manual corrections: syllable count, rhyme label and rhyme ending, each
// stored as it is typed, and a reset to the automatic values. A field being edited keeps what was typed; it
// shows the stored value once editing ends.
class WritingAidAdjustmentsView final : public QWidget {
    Q_OBJECT
public:
    explicit WritingAidAdjustmentsView(SongWorkspaceModel& model, QWidget* parent = nullptr);

    void refresh(const SongLineAnalysis& line);

    bool isOpen() const;
    void setOpen(bool open);

private:
    struct Field {
        QLineEdit* edit;
        std::function<TextBinding(SongWorkspaceModel&, QUuid)> binding;
    };
    void showStored(const Field& field, bool evenWhileEditing);

    SongWorkspaceModel& m_model;
    QPushButton* m_toggle;  // objectName "manual-adjustments-toggle"
    // The toggle's chevron: down while closed, up while open.
    QWidget* m_chevronDown;
    QWidget* m_chevronUp;
    QWidget* m_content;     // "manual-adjustments-content"
    QList<Field> m_fields;  // syllables, rhyme label, rhyme ending
    QPushButton* m_reset;   // "reset-automatic-values"
    std::optional<QUuid> m_lineID;
};

}  // namespace zoduze

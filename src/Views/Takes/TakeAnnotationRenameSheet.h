#pragma once

#include "Views/Common/StudioLabels.h"

#include <QDialog>
#include <QString>
#include <QUuid>

#include <functional>

class QLineEdit;
class QPushButton;

namespace zoduze {

// Which annotation of a take a rename is for: one of its markers or one of its loop regions, by id.
struct TakeAnnotationKind {
    enum class Kind { marker, loop };

    Kind kind = Kind::marker;
    QUuid id;

    static TakeAnnotationKind marker(const QUuid& markerID) { return {Kind::marker, markerID}; }
    static TakeAnnotationKind loop(const QUuid& regionID) { return {Kind::loop, regionID}; }

    friend bool operator==(const TakeAnnotationKind&, const TakeAnnotationKind&) = default;
};

// The pending rename of one annotation; every request has an id of its own, so two renames of the same
// annotation are two presentations.
struct TakeAnnotationRenameRequest {
    QUuid id;
    TakeAnnotationKind kind;
    // The annotation's label when the rename was asked for.
    QString label;

    friend bool operator==(const TakeAnnotationRenameRequest&, const TakeAnnotationRenameRequest&) = default;
};

// Edits the name of a marker or loop region and hands it back: "Save" gives the text as typed (the caller
// trims it) and is enabled only while it holds more than white space; "Cancel" hands back nothing. The
// sheet closes itself either way.
class TakeAnnotationRenameSheet final : public StudioSheet {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 380;
    // Tells the sheet whether the name it handed on was stored.
    using Stored = std::function<void(bool stored)>;

    TakeAnnotationRenameSheet(TakeAnnotationRenameRequest request, std::function<void(const QString&)> onSave,
                              QWidget* parent = nullptr);
    // For a caller that stores the name before the sheet closes: "Save" hands the text on and waits, disabled,
    // for `stored`. The sheet closes on `stored(true)`; on `stored(false)` it stays open with the text as typed,
    // for another try or "Cancel".
    TakeAnnotationRenameSheet(TakeAnnotationRenameRequest request, std::function<void(const QString&, Stored)> onSave,
                              QWidget* parent = nullptr);

    const TakeAnnotationRenameRequest& request() const { return m_request; }
    QString label() const;

private:
    void refreshSave();

    TakeAnnotationRenameRequest m_request;
    std::function<void(const QString&, Stored)> m_onSave;
    bool m_isSaving = false;
    QLineEdit* m_field;   // objectName "rename-annotation-name"
    QPushButton* m_save;  // objectName "rename-annotation-save"
};

}  // namespace zoduze

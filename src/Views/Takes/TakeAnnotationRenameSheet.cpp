/*
 * Asks for a new name for one annotation and hands the typed text to a save function. Both
 * constructors end in the same flow: Save sets m_isSaving, calls m_onSave with the text and a
 * `stored` callback, and the answer either closes the sheet or makes it usable again.
 * refreshSave() alone decides whether Save is enabled, from that flag and the field's text, so it
 * has to run after either changes.
 */
#include "Views/Takes/TakeAnnotationRenameSheet.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/Text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace zoduze {

// Adapts a save function that gives no answer to the one that does: the name is handed on and
// `stored(true)` follows at once, so the sheet closes within the click. An empty `onSave` is
// skipped and the sheet still closes.
TakeAnnotationRenameSheet::TakeAnnotationRenameSheet(TakeAnnotationRenameRequest request,
                                                     std::function<void(const QString&)> onSave, QWidget* parent)
    : TakeAnnotationRenameSheet(
        std::move(request),
        [onSave = std::move(onSave)](const QString& name, const Stored& stored) {
            if (onSave) onSave(name);
            stored(true);
        },
        parent)
{
}

TakeAnnotationRenameSheet::TakeAnnotationRenameSheet(TakeAnnotationRenameRequest request,
                                                     std::function<void(const QString&, Stored)> onSave,
                                                     QWidget* parent)
    : StudioSheet(QStringLiteral("Rename annotation"), QStringLiteral("rename-annotation-sheet"), parent,
                  StudioPalette::consoleGraphite())
    , m_request(std::move(request))
    , m_onSave(std::move(onSave))
    , m_field(new QLineEdit(this))
    , m_save(new QPushButton(QStringLiteral("Save"), this))
{
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);

    auto* title = new QLabel(QStringLiteral("Rename annotation"), this);
    title->setObjectName(QStringLiteral("rename-annotation-title"));
    title->setFont(StudioTypography::headline());

    m_field->setObjectName(QStringLiteral("rename-annotation-name"));
    m_field->setPlaceholderText(QStringLiteral("Name"));
    m_field->setAccessibleName(QStringLiteral("Name"));
    m_field->setClearButtonEnabled(false);
    m_field->setText(m_request.label);
    // The sheet opens on the name, selected, so that a new one is simply typed over it.
    m_field->selectAll();
    m_field->setFocus(Qt::OtherFocusReason);

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("rename-annotation-cancel"));
    m_save->setObjectName(QStringLiteral("rename-annotation-save"));
    StudioPrimaryButtonStyle::apply(m_save);
    StudioSecondaryButtonStyle::apply(cancel);
    // Return in the field only ends the edit: neither button is the dialog's default.
    for (QPushButton* button : {cancel, m_save}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // Tab follows the row as it reads, Cancel before Save, whatever order the buttons were made in.
    setTabOrder(m_field, cancel);
    setTabOrder(cancel, m_save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!m_save->isEnabled() || !m_onSave) return;
        // The flag is set before m_onSave runs, because the answer may come within that call. Set
        // afterwards, it would undo the reset made by an immediate `stored(false)` and leave Save
        // disabled.
        m_isSaving = true;
        refreshSave();
        // Cancel stays usable during a save, so the sheet may be gone when the answer comes; the
        // guarded pointer then reads null and the answer is dropped.
        m_onSave(label(), [sheet = QPointer<TakeAnnotationRenameSheet>(this)](bool stored) {
            if (!sheet) return;
            if (stored) {
                sheet->accept();
                return;
            }
            sheet->m_isSaving = false;
            sheet->refreshSave();
        });
    });
    // Typing during a save runs this too, but m_isSaving keeps the button disabled until the
    // answer.
    connect(m_field, &QLineEdit::textChanged, this, &TakeAnnotationRenameSheet::refreshSave);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(StudioSpacing::row);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(StudioInsets::sheet, StudioInsets::sheet, StudioInsets::sheet, StudioInsets::sheet);
    layout->setSpacing(StudioSpacing::card);
    layout->addWidget(title);
    layout->addWidget(m_field);
    layout->addLayout(buttons);
    // The label was put in the field before textChanged was connected, so the button's first state
    // has to be set by hand.
    refreshSave();
}

QString TakeAnnotationRenameSheet::label() const
{
    return m_field->text();
}

void TakeAnnotationRenameSheet::refreshSave()
{
    m_save->setEnabled(!m_isSaving && !Text::isBlank(m_field->text()));
}

}  // namespace zoduze

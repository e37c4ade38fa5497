/*
 * Gives chosen combo boxes an accessible name that tells their purpose, while their current choice
 * stays readable as the value. namePicker() marks a picker with a dynamic property and, on its
 * first call, installs a factory with Qt. Qt asks that factory for an object's accessible
 * interface, and it answers only for marked combo boxes. The interface keeps no copy of the
 * picker's state but reads the live widget on each query.
 */
#include "Views/Common/PickerNames.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace zoduze {

namespace {

// Marks the pickers named for their purpose.
const char* const purposeProperty = "pickerPurpose";

// The picker as Qt's own describes it (its list, and its field when it takes typing, as children; it opens and
// closes its list when pressed), with its purpose for a name and its chosen row for a value.
class PickerAccessible final : public QAccessibleWidget {
public:
    explicit PickerAccessible(QComboBox* picker)
        : QAccessibleWidget(picker, QAccessible::ComboBox)
    {
    }

    int childCount() const override { return picker()->isEditable() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override
    {
        if (index == 0) return QAccessible::queryAccessibleInterface(picker()->view());
        if (index == 1 && picker()->isEditable()) return QAccessible::queryAccessibleInterface(picker()->lineEdit());
        return nullptr;
    }

    // Must agree with child(): the list is 0, and the field is 1 only while the picker is
    // editable.
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child) return -1;
        if (child->object() == picker()->view()) return 0;
        if (picker()->isEditable() && child->object() == picker()->lineEdit()) return 1;
        return -1;
    }

    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    // With the purpose "Key" and the row "C major" chosen, Name gives "Key" and Value "C major";
    // an empty purpose makes Name fall back to the row. An editable picker gives its typed text,
    // which may match no row.
    QString text(QAccessible::Text kind) const override
    {
        const QString purpose = picker()->property(purposeProperty).toString();
        if (kind == QAccessible::Name && !purpose.isEmpty()) return purpose;
        if (kind == QAccessible::Name || kind == QAccessible::Value)
            return picker()->isEditable() ? picker()->lineEdit()->text() : picker()->currentText();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = picker()->view()->isVisible();
        return state;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    // Both actions toggle the list, so a second press closes it.
    void doAction(const QString& action) override
    {
        if (action != showMenuAction() && action != pressAction()) return;
        if (picker()->view()->isVisible()) picker()->hidePopup();
        else picker()->showPopup();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QComboBox* picker() const { return static_cast<QComboBox*>(object()); }
};

// Qt tries an object's own class name and then its base classes', so a subclass of QComboBox can
// match here too. Null leaves the object to Qt's other factories.
QAccessibleInterface* pickerAccessible(const QString& className, QObject* object)
{
    if (className != QLatin1String("QComboBox") || !object || !object->property(purposeProperty).isValid())
        return nullptr;
    auto* picker = qobject_cast<QComboBox*>(object);
    return picker ? new PickerAccessible(picker) : nullptr;
}

}  // namespace

void namePicker(QComboBox& picker, const QString& purpose)
{
    // The static's initialiser runs once, so later calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(pickerAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    // Set before the accessible name, since announcing that change can make Qt create and cache
    // the interface, and the factory declines an unmarked picker.
    picker.setProperty(purposeProperty, purpose);
    picker.setAccessibleName(purpose);
}

}  // namespace zoduze

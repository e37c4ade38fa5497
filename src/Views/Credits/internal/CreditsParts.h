#pragma once

#include <QFont>
#include <QString>

#include <optional>

class QLineEdit;
class QWidget;

// What the credits page and its approvals panel both make.
namespace zoduze::internal {

QFont panelTitleFont();
QLineEdit* makeField(const QString& placeholder, const QString& objectName, QWidget* parent);
std::optional<QString> emptyToNil(const QString& text);

}  // namespace zoduze::internal

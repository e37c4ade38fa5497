#pragma once

class QString;
class QWidget;

namespace zoduze::internal {

// Holds the place of a part of the song workspace whose screen is not written yet: a panel with its name, so
// the workspace can already be laid out, switched through and looked at.
QWidget* makeWorkspaceStandIn(const QString& objectName, const QString& title, QWidget* parent);

}  // namespace zoduze::internal

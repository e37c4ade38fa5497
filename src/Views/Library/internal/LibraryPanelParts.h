#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <utility>

class QWidget;

namespace zoduze::LibraryPanelParts {

// The library's cards: at most this wide, this far apart (the room their shadows draw into).
inline constexpr int widestCard = 1540;
inline constexpr int cardGap = 10;

// A transparent host holding `panel` centred, `canvasMargin` from every edge and at most `maximumWidth` wide.
inline constexpr int canvasMargin = 32;
QWidget* centredOnCanvas(QWidget* panel, int maximumWidth, QWidget* parent);

// Starts a model operation whose outcome the model shows itself; it ends with `owner`.
template <typename Result>
void start(QObject* owner, QCoro::Task<Result> operation)
{
    QCoro::connect(std::move(operation), owner, [] {});
}

}  // namespace zoduze::LibraryPanelParts

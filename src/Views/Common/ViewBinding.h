// src/Views/Common/ViewBinding.h
#pragma once
#include <QObject>
#include <utility>
namespace zoduze {
// Applies a model value to a view at once and again on each change signal; the connection ends with the view.
template <typename Model, typename Signal, typename Apply>
QMetaObject::Connection bind(Model* model, Signal signal, QObject* view, Apply&& apply)
{
    apply();
    return QObject::connect(model, signal, view, std::forward<Apply>(apply));
}
}  // namespace zoduze

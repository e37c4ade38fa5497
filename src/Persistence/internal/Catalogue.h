#pragma once

#include "Persistence/internal/Database.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace zoduze {

// What every topic of the catalogue works on: its one connection and its clock. LocalStudioRepository
// owns it and touches it only on its executor's thread, so each topic is plain synchronous code.
struct Catalogue {
    std::unique_ptr<DatabaseConnection> database;
    // The present, as every operation that stamps or compares with the current time sees it.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
};

}  // namespace zoduze

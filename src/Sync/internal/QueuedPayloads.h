#pragma once

#include "Domain/Coding/JsonCoding.h"

#include <QByteArray>

namespace zoduze::internal {

// Outbox payloads were written by this application at different times, so a date in them is a number of
// seconds since 1970 or ISO 8601 internet date-time text, with or without a fraction.
inline constexpr Json::DateCoding queuedDates{Json::DateForm::SecondsSince1970, true, false};

// Reads one queued payload as T. A text that is no date fails as "Invalid queued date"; any other misfit
// fails as the JSON layer reports it.
template <typename T>
T decodeQueuedPayload(const QByteArray& payload)
{
    try {
        return Json::decode<T>(payload, queuedDates);
    } catch (const Json::DecodingError& error) {
        static const QString invalidDate = QStringLiteral("Invalid date");
        if (!error.detail().endsWith(invalidDate)) throw;
        throw Json::DecodingError(error.detail().chopped(invalidDate.size()) + QStringLiteral("Invalid queued date"));
    }
}

}  // namespace zoduze::internal

#pragma once

#include "Domain/Coding/Text.h"

#include <QDateTime>
#include <QUuid>

// Small builders shared by the idea tests.
namespace zoduze::IdeaTestSupport {

inline QUuid uuid(const char* text)
{
    return *Text::parseUuid(QString::fromLatin1(text));
}

inline QDateTime at(qint64 secondsSince1970)
{
    return QDateTime::fromSecsSinceEpoch(secondsSince1970, Qt::UTC);
}

}  // namespace zoduze::IdeaTestSupport

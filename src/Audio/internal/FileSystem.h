#pragma once

#include <QString>
#include <QUrl>

namespace zoduze::internal {

// The local path of a file URL; throws AudioFileError for any other URL.
QString localPath(const QUrl& url);

// Creates the folder and every missing parent; an existing folder is fine. Throws AudioFileError.
void makeFolder(const QString& path);

} // namespace zoduze::internal

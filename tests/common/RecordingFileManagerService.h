#pragma once

#include "Foundation/FileManagerService.h"

#include <QStringList>

namespace zoduze::testing {

// A file manager that keeps what it was asked to show, in order.
class RecordingFileManagerService final : public FileManagerService {
public:
    void reveal(const QString& path) override { revealed.append(path); }

    QStringList revealed;
};

}  // namespace zoduze::testing

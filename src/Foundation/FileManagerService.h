#pragma once

#include <QString>

#include <memory>

namespace zoduze {

// Shows a file or folder in the desktop's file manager. A recording fake stands in for it in tests.
class FileManagerService {
public:
    virtual ~FileManagerService() = default;

    // Returns at once; the file manager opens when it answers.
    virtual void reveal(const QString& path) = 0;
};

// The desktop's file manager, asked over the session bus; without one, the folder that holds the item is
// opened by the desktop's URL handler.
std::unique_ptr<FileManagerService> makeSystemFileManagerService();

}  // namespace zoduze

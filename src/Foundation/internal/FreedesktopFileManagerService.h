#pragma once

#include "Foundation/FileManagerService.h"

#include <QUrl>

#include <functional>
#include <memory>

class QDBusConnection;

namespace zoduze::internal {

// Asks the file manager on the session bus to show the item (org.freedesktop.FileManager1.ShowItems).
// When no file manager answers, or there is no bus, the folder that holds the item is opened with
// `openFolder` instead.
class FreedesktopFileManagerService final : public FileManagerService {
public:
    using FolderOpener = std::function<void(const QUrl& folder)>;

    // How long a file manager may take to answer, its start by the bus included.
    static constexpr int replyTimeoutMilliseconds = 10'000;

    // The session bus as it is when an item is revealed, and the desktop's URL handler.
    FreedesktopFileManagerService();
    FreedesktopFileManagerService(const QDBusConnection& bus, FolderOpener openFolder);
    ~FreedesktopFileManagerService() override;

    void reveal(const QString& path) override;

private:
    std::unique_ptr<QDBusConnection> m_bus;
    FolderOpener m_openFolder;
};

}  // namespace zoduze::internal

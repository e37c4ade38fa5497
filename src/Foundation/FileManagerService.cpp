/*
 * Asks the desktop's file manager over D-Bus to show an item, and opens the item's parent folder
 * instead when the bus is not connected or the call fails. The request is sent without waiting, so
 * the fallback after a failed call runs later, from the event loop.
 */
#include "Foundation/FileManagerService.h"

#include "Foundation/internal/FreedesktopFileManagerService.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>

namespace zoduze {

std::unique_ptr<FileManagerService> makeSystemFileManagerService()
{
    return std::make_unique<internal::FreedesktopFileManagerService>();
}

namespace internal {

// Leaves m_bus empty, so reveal() takes the session bus at each call.
FreedesktopFileManagerService::FreedesktopFileManagerService()
    : m_openFolder([](const QUrl& folder) { QDesktopServices::openUrl(folder); })
{
}

FreedesktopFileManagerService::FreedesktopFileManagerService(const QDBusConnection& bus, FolderOpener openFolder)
    : m_bus(std::make_unique<QDBusConnection>(bus))
    , m_openFolder(std::move(openFolder))
{
}

FreedesktopFileManagerService::~FreedesktopFileManagerService() = default;

void FreedesktopFileManagerService::reveal(const QString& path)
{
    const QFileInfo item(path);
    const QUrl folder = QUrl::fromLocalFile(item.absolutePath());
    const QDBusConnection bus = m_bus ? *m_bus : QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        m_openFolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The items as file URIs, and no start-up notification to hand on.
    call << QStringList{QUrl::fromLocalFile(item.absoluteFilePath()).toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, replyTimeoutMilliseconds));
    // The watcher outlives this service if it must: the answer may come after whoever asked is gone.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, folder, openFolder = m_openFolder] {
                         // Works on captured copies, not on the service's members, which may be
                         // gone by now. A reply timeout counts as an error too.
                         if (watcher->isError()) openFolder(folder);
                         // Deferred because the watcher is still emitting this signal; it has no
                         // parent to free it.
                         watcher->deleteLater();
                     });
}

}  // namespace internal

}  // namespace zoduze

#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace zoduze {

// The names of process-wide notifications. Menu commands post most of them; every observer in every window
// receives each one. Only `studioSelectWorkspace` carries an object: the chosen mode's raw value as text.
namespace NotificationName {
inline constexpr auto studioNewSong = "com.zoduze.studio.new-song";
inline constexpr auto studioQuickCapture = "com.zoduze.studio.quick-capture";
inline constexpr auto studioOpenProject = "com.zoduze.studio.open-project";
inline constexpr auto studioImportSong = "com.zoduze.studio.import-song";
inline constexpr auto studioImportCaptureIdea = "com.zoduze.studio.import-capture-idea";
inline constexpr auto studioImportArchive = "com.zoduze.studio.import-archive";
inline constexpr auto studioSelectWorkspace = "com.zoduze.studio.select-workspace";
inline constexpr auto studioToggleFocus = "com.zoduze.studio.toggle-focus";
// A cloud-only operation was tried without a cloud account; the shell offers the account sheet.
inline constexpr auto studioRequestCloudAccount = "com.zoduze.studio.request-cloud-account";
inline constexpr auto studioBackToLibrary = "com.zoduze.studio.back-to-library";
inline constexpr auto studioBetaFeedback = "com.zoduze.studio.beta-feedback";
inline constexpr auto studioFindInSong = "com.zoduze.studio.find-in-song";
inline constexpr auto studioMoveSectionEarlier = "com.zoduze.studio.move-section-earlier";
inline constexpr auto studioMoveSectionLater = "com.zoduze.studio.move-section-later";
inline constexpr auto studioDuplicateSection = "com.zoduze.studio.duplicate-section";
inline constexpr auto studioPreserveLineAlternate = "com.zoduze.studio.preserve-line-alternate";
inline constexpr auto studioProfessionalSession = "com.zoduze.studio.professional-session";
}  // namespace NotificationName

// The process-wide notification centre: menu commands and models post a name, with an optional object,
// and whoever listens for that name reacts. Delivery is on the main thread: a post there reaches every
// listener before `post` returns, a post from another thread is handed to the main thread in order.
class NotificationCenter final : public QObject {
    Q_OBJECT
public:
    // The centre of the process, made on first use and living on the main thread.
    static NotificationCenter& defaultCenter();

    void post(const QString& name, const QVariant& object = {});
    void post(const char* name, const QVariant& object = {}) { post(QString::fromLatin1(name), object); }

    // Calls `handler` with the object of every notification named `name` until `context` is destroyed or
    // the returned connection is disconnected.
    QMetaObject::Connection observe(const QString& name, const QObject* context,
                                    std::function<void(const QVariant& object)> handler);

signals:
    void posted(const QString& name, const QVariant& object);

private:
    NotificationCenter() = default;
};

}  // namespace zoduze

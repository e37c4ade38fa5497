#include "Models/AppModel/StudioAppModel.h"

#include "Audio/ArchiveIntakeStore.h"
#include "Domain/Coding/Text.h"
#include "Foundation/AppPaths.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/UserDefaults.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/internal/ContextAwait.h"
#include "Models/internal/ErrorText.h"
#include "Persistence/LocalStudioRepository.h"
#include "Persistence/LocalWriterProfileStore.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Sync/StudioCloudConfiguration.h"
#include "Sync/StudioCloudServices.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace zoduze {

StudioAppModel::StudioAppModel()
    : StudioAppModel(Environment{})
{
}

StudioAppModel::StudioAppModel(Environment environment)
    : m_environment(std::move(environment))
    , m_recorder(m_environment->makeCaptureDevice())
    , m_playback(m_environment->makeTakePlayer)
    , m_projectStore(std::make_shared<ZoduzeProjectPackageStore>(m_environment->projectWriteCheckpoint))
{
    m_cloudServices = m_environment->cloudServices ? m_environment->cloudServices : makeSystemCloudServiceFactory();
    m_loadTask.setSingleShot(true);
    m_loadTask.setInterval(libraryRefreshDelay);
    connect(&m_loadTask, &QTimer::timeout, this, [this] { refreshLibrary(); });
    // Settings are written from many places; whichever first finds them unsaved is told to the writer here.
    NotificationCenter::defaultCenter().observe(
        QString::fromLatin1(NotificationName::settingsNotSaved), this,
        [this](const QVariant& reason) { settingsNotSaved(reason.toString()); });
    if (const auto reason = UserDefaults().unsavedReason()) settingsNotSaved(*reason);

    openStorage();

    // The build never configures the cloud; only a test hands the model a configuration.
    m_cloudConfiguration = m_environment->cloudConfiguration;
    m_authService = nullptr;
    m_session = m_environment->session ? m_environment->session : localSession(localWriterName);

    if (m_environment->sessionReplacement)
        connect(m_environment->sessionReplacement.get(), &StudioSessionReplacement::replaced, this,
                [this](const StudioSession& session) { assign(m_session, session, &StudioAppModel::sessionChanged); });

    if (m_storageIsBlocked) {
        m_isLoading = false;
        m_isReconcilingProjects = false;
        return;
    }
    // From the event loop, so that the model is complete and connected before the first step publishes.
    QTimer::singleShot(0, this, [this] { startUp(); });
}

QCoro::Task<> StudioAppModel::startUp()
{
    QCoro::Task<> registering = registerRecoveredProjects();
    co_await registering;
    QCoro::Task<> restoring = restoreSession();
    co_await restoring;
}

QCoro::Task<> StudioAppModel::registerRecoveredProjects()
{
    const QList<LocalProjectLocation> locations = std::exchange(*m_recoveredProjectLocations, {});
    if (locations.isEmpty() || !m_repository) co_return;
    std::optional<QString> failure;
    for (const LocalProjectLocation& location : locations) {
        // A package that is gone has nothing to register again; the library never lists it now.
        if (!QFileInfo::exists(location.packagePath)) continue;
        try {
            // Only the song the location was registered for: another song's package there is not it.
            ZoduzeMarkedProject read = co_await internal::awaitWhileAlive(
                this, m_projectStore->readMarked(location.packagePath, location.songID));
            ZoduzeProjectV1& project = read.project;
            project.song.currentRole = SongRole::owner;
            QList<SongTake> restoredTakes = co_await internal::awaitWhileAlive(
                this, m_audioStore->restoreProjectOriginals(location.packagePath, project.takes));
            QCoro::Task<std::optional<SongAdoption>> adopting = adoptPackage(std::move(project),
                                                                             std::move(restoredTakes), read.mark);
            co_await adopting;
            co_await internal::awaitWhileAlive(
                this, m_repository->registerProjectLocation(location.songID, location.packagePath, location.isPinned));
        } catch (...) {
            // One package that does not read keeps none of the others out.
            if (!failure) failure = internal::currentErrorText();
        }
    }
    if (failure)
        setErrorMessage(QStringLiteral("Some projects could not be added to the rebuilt catalogue: ") + *failure);
}

const std::optional<StudioCloudConfiguration>& StudioAppModel::cloudConfiguration() const
{
    return m_cloudConfiguration;
}

bool StudioAppModel::isCloudConfigured() const
{
    return m_cloudConfiguration.has_value();
}

StudioAppModel::~StudioAppModel() = default;

// ---- Storage ----

void StudioAppModel::openStorage()
{
    try {
        const QString databasePath = LocalStudioRepository::defaultDatabasePath();
        LocalRepositoryOpenResult opened = LocalStudioRepository::openRecoveringCache(databasePath);
        auto audioStore = std::make_shared<AudioFileStore>(AudioFileStore::defaultRootPath());
        auto ideaStore = std::make_shared<ZoduzeIdeaPackageStore>(ZoduzeIdeaPackageStore::defaultRootPath(),
                                                                  m_environment->ideaWriteCheckpoint);
        auto archiveIntakeStore = std::make_shared<ArchiveIntakeStore>(ArchiveIntakeStore::defaultRootPath());
        auto profileStore = std::make_shared<LocalWriterProfileStore>(LocalWriterProfileStore::defaultRootPath());

        m_repository = std::move(opened.repository);
        m_audioStore = std::move(audioStore);
        m_ideaStore = std::move(ideaStore);
        m_archiveIntakeStore = std::move(archiveIntakeStore);
        m_profileStore = std::move(profileStore);
        m_storageIsBlocked = false;
        *m_recoveredProjectLocations = std::move(opened.recoveredProjectLocations);
        if (opened.quarantinedCacheDirectory)
            m_storageRecoveryMessage = QStringLiteral(
                "Zoduze rebuilt its local catalogue after the cache could not be opened. Your project and "
                "Idea packages were not changed.");
        return;
    } catch (...) {
        // The store's sentence ends with its own full stop, and the message puts one after it.
        QString reason = internal::currentErrorText();
        if (reason.endsWith(u'.')) reason.chop(1);
        m_storageRecoveryMessage =
            QStringLiteral("Zoduze could not open %1: ").arg(QLatin1StringView(AppPaths::folderDescription)) + reason
            + QStringLiteral(". Local editing is blocked until this storage problem is resolved.");
    }
    m_storageIsBlocked = true;
    if (!openSandbox()) {
        // Nothing to work on at all: every operation checks for the missing stores and does nothing, and the
        // blocked message stays the one the writer sees.
        m_repository.reset();
        m_audioStore.reset();
        m_ideaStore.reset();
        m_archiveIntakeStore.reset();
        m_profileStore.reset();
    }
}

bool StudioAppModel::openSandbox()
{
    // Left in the temporary folder afterwards: the writer may still want what was made in it.
    const QString sandbox = QDir::tempPath() + QStringLiteral("/Zazadu Vodoro Recovery-")
        + Text::uuidText(Text::newUuid());
    try {
        m_repository = std::make_shared<LocalStudioRepository>(LocalStudioRepository::InMemory{});
        m_audioStore = std::make_shared<AudioFileStore>(sandbox + QStringLiteral("/Audio"));
        m_ideaStore = std::make_shared<ZoduzeIdeaPackageStore>(sandbox + QStringLiteral("/Ideas"),
                                                               m_environment->ideaWriteCheckpoint);
        m_archiveIntakeStore = std::make_shared<ArchiveIntakeStore>(sandbox + QStringLiteral("/Archive Intake"));
        m_profileStore = std::make_shared<LocalWriterProfileStore>(sandbox + QStringLiteral("/Profile"));
        return true;
    } catch (...) {
        qWarning("The recovery sandbox could not be set up: %s", qUtf8Printable(internal::currentErrorText()));
        return false;
    }
}

// ---- Published values the views set ----

void StudioAppModel::setQuery(SongLibraryQuery query)
{
    assign(m_query, std::move(query), &StudioAppModel::queryChanged);
}

void StudioAppModel::setIncludeArchivedIdeas(bool include)
{
    assign(m_includeArchivedIdeas, include, &StudioAppModel::includeArchivedIdeasChanged);
}

void StudioAppModel::setErrorMessage(std::optional<QString> message)
{
    if (!message) message = std::exchange(m_settingsFailureWaiting, std::nullopt);
    assign(m_errorMessage, std::move(message), &StudioAppModel::errorMessageChanged);
}

void StudioAppModel::settingsNotSaved(const QString& reason)
{
    if (std::exchange(m_settingsFailureTold, true)) return;
    QString message = QStringLiteral("Zoduze could not save its settings: %1. Settings changed now last until Zoduze "
                                     "quits.")
                          .arg(reason);
    if (m_errorMessage) m_settingsFailureWaiting = std::move(message);
    else setErrorMessage(std::move(message));
}

void StudioAppModel::setStorageRecoveryMessage(std::optional<QString> message)
{
    assign(m_storageRecoveryMessage, std::move(message), &StudioAppModel::storageRecoveryMessageChanged);
}

void StudioAppModel::reportFailure()
{
    setErrorMessage(internal::currentErrorText());
}

// ---- Idle ----

bool StudioAppModel::isIdle() const
{
    return m_runningOperations == 0 && !m_isLoading && !m_loadTask.isActive();
}

void StudioAppModel::operationEnded()
{
    if (--m_runningOperations == 0 && isIdle()) emit idle();
}

// ---- The local writer ----

QUuid StudioAppModel::localWriterIdentifier()
{
    UserDefaults defaults;
    if (const auto stored = defaults.string(localWriterIdentifierKey)) {
        if (const auto id = Text::parseUuid(*stored)) return *id;
    }
    const QUuid id = Text::newUuid();
    defaults.setString(localWriterIdentifierKey, Text::uuidText(id));
    return id;
}

StudioSession StudioAppModel::localSession(const QString& displayName) const
{
    return StudioSession{localWriterIdentifier(), QString(), displayName, true};
}

QUuid StudioAppModel::localWriterID() const
{
    return m_localProfile ? m_localProfile->id : localWriterIdentifier();
}

QString StudioAppModel::localWriterDisplayName() const
{
    if (m_localProfile) return m_localProfile->displayName;
    if (m_session) return m_session->displayName;
    return localWriterName;
}

QString StudioAppModel::localWriterCreditName() const
{
    return m_localProfile ? m_localProfile->preferredCreditName() : localWriterDisplayName();
}

QString StudioAppModel::localWriterRole() const
{
    return creditRole(m_localProfile ? m_localProfile->primaryRole : WriterPrimaryRole::songwriter);
}

}  // namespace zoduze

/*
 * Gathers the version, system and cloud state into one record and writes it as JSON. `current`
 * reads the live sources and passes them to `make`, which takes its inputs as arguments, so fixed
 * arguments give a predictable record; `encoded` turns a finished record into bytes.
 */
#include "Views/Accounts/StudioBetaDiagnostics.h"

#include "Domain/Coding/Json.h"
#include "Domain/Coding/JsonCoding.h"
#include "Foundation/AppInfo.h"

#include <QSysInfo>

namespace zoduze {

namespace {

QString textEntry(const QVariantMap& values, const char* key)
{
    // A missing key gives an invalid variant, whose type is not a string either, so one test
    // covers both cases. An empty string is still text and is returned as it is.
    const QVariant value = values.value(QString::fromLatin1(key));
    if (value.typeId() != QMetaType::QString) return QStringLiteral("development");
    return value.toString();
}

}  // namespace

QString StudioBetaDiagnostics::featureState(bool isCloudConfigured, bool isCloudSignedIn)
{
    if (isCloudSignedIn) return QStringLiteral("connected");
    if (isCloudConfigured) return QStringLiteral("configured, not signed in");
    return QStringLiteral("local only");
}

StudioBetaDiagnostics StudioBetaDiagnostics::make(bool isCloudConfigured, bool isCloudSignedIn, const QDateTime& now,
                                                  const QVariantMap& bundleValues, const QString& systemVersion)
{
    StudioBetaDiagnostics record;
    record.createdAt = now;
    record.appVersion = textEntry(bundleValues, AppInfo::versionKey);
    record.buildNumber = textEntry(bundleValues, AppInfo::buildKey);
    record.macOSVersion = systemVersion;
    record.cloudFeatureState = featureState(isCloudConfigured, isCloudSignedIn);
    // This sentence describes the members that `encoded` writes, so a member added there has to
    // keep it true.
    record.privacy = QStringLiteral("This diagnostic contains no song titles, lyrics, chords, contributor details, "
                                    "file paths, audio, review comments, or account identifiers.");
    return record;
}

StudioBetaDiagnostics StudioBetaDiagnostics::current(bool isCloudConfigured, bool isCloudSignedIn)
{
    return make(isCloudConfigured, isCloudSignedIn, QDateTime::currentDateTimeUtc(), AppInfo::bundleValues(),
                systemVersionText());
}

QString StudioBetaDiagnostics::systemVersionText()
{
    return QSysInfo::prettyProductName() + QLatin1Char(' ') + QSysInfo::kernelVersion();
}

QByteArray StudioBetaDiagnostics::encoded() const
{
    Json::Object object;
    object.set(QStringLiteral("schemaVersion"), Json::Value::integer(schemaVersion));
    object.set(QStringLiteral("createdAt"), Json::formatIso8601(createdAt, false));
    object.set(QStringLiteral("appVersion"), appVersion);
    object.set(QStringLiteral("buildNumber"), buildNumber);
    object.set(QStringLiteral("macOSVersion"), macOSVersion);
    object.set(QStringLiteral("cloudFeatureState"), cloudFeatureState);
    object.set(QStringLiteral("privacy"), privacy);
    // The keys are sorted on writing, so the order of the calls above does not show: `appVersion`
    // comes first and `schemaVersion` last.
    return Json::write(object, Json::WriteOptions{.sortedKeys = true, .escapeSlashes = true, .indented = true});
}

}  // namespace zoduze

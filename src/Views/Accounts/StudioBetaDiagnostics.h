#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

namespace zoduze {

// The local diagnostics file a beta tester may attach to feedback by hand: the installation and the cloud
// state, and nothing of a song, profile, account, path or user name.
struct StudioBetaDiagnostics {
    qint64 schemaVersion = 1;
    QDateTime createdAt;
    QString appVersion;
    QString buildNumber;
    // The file format's key for the system's human-readable version text.
    QString macOSVersion;
    QString cloudFeatureState;
    QString privacy;

    // "connected" when signed in whatever the configuration, else "configured, not signed in" or "local only".
    static QString featureState(bool isCloudConfigured, bool isCloudSignedIn);
    // A record from the given sources: the bundle's version entries ("development" when missing or not text)
    // and the system's version text, stored as it comes.
    static StudioBetaDiagnostics make(bool isCloudConfigured, bool isCloudSignedIn, const QDateTime& now,
                                      const QVariantMap& bundleValues, const QString& systemVersion);
    // A record of this moment, this build and this system.
    static StudioBetaDiagnostics current(bool isCloudConfigured, bool isCloudSignedIn);
    // The system's name and kernel version, such as "Debian GNU/Linux 12 (bookworm) 6.1.0".
    static QString systemVersionText();

    // The file's bytes: the seven members sorted and indented, slashes escaped, `createdAt` in whole seconds UTC.
    QByteArray encoded() const;
};

}  // namespace zoduze

#pragma once

#include "Foundation/KindedError.h"

#include <QString>
#include <QUuid>

namespace zoduze {

// The project package store's own error; `message()` is the sentence a person sees.
class ZoduzeProjectPackageError : public KindedError<ZoduzeProjectPackageError> {
public:
    enum class Kind {
        invalidPackage,            // text()
        unsupportedFormatVersion,  // number()
        unsupportedSchemaVersion,  // number()
        unsafePath,                // text(): the offending path
        missingSourceFile,         // text(): the path
        sourceChecksumMismatch,    // id(): the take
        checksumMismatch,          // text(): the path
        coordinationFailed,        // text(): the system's description
        unexpectedSongID,          // id(): expected, actualID()
        invalidExtension,
        missingAudioRoot,
        fileInventoryMismatch,
        manifestContentMismatch,
        unsupportedAttachments,
        newerRevisionInPackage,  // number(): the package's revision
        packageChanged,          // another copy took the package's place
        packageMissing,          // text(): the package's path
        readFailed,              // text(): what the failure that stopped the read says of itself
    };

    static ZoduzeProjectPackageError invalidPackage(QString text);
    static ZoduzeProjectPackageError unsupportedFormatVersion(long long version);
    static ZoduzeProjectPackageError unsupportedSchemaVersion(long long version);
    static ZoduzeProjectPackageError unsafePath(QString path);
    static ZoduzeProjectPackageError missingSourceFile(QString path);
    static ZoduzeProjectPackageError sourceChecksumMismatch(QUuid takeID);
    static ZoduzeProjectPackageError checksumMismatch(QString path);
    static ZoduzeProjectPackageError coordinationFailed(QString description);
    static ZoduzeProjectPackageError unexpectedSongID(QUuid expected, QUuid actual);
    static ZoduzeProjectPackageError invalidExtension();
    static ZoduzeProjectPackageError missingAudioRoot();
    static ZoduzeProjectPackageError fileInventoryMismatch();
    static ZoduzeProjectPackageError manifestContentMismatch();
    static ZoduzeProjectPackageError unsupportedAttachments();
    static ZoduzeProjectPackageError newerRevisionInPackage(long long revision);
    static ZoduzeProjectPackageError packageChanged();
    static ZoduzeProjectPackageError packageMissing(QString path);
    static ZoduzeProjectPackageError readFailed(QString sentence);

    // The same refusal, naming the package it was about; a refusal that names its package already (one that
    // is not there, or holds another song than the one asked for) is left as it is.
    ZoduzeProjectPackageError inPackage(const QString& packagePath) const;
    // The package a refusal names; empty when it names none.
    const QString& packagePath() const { return m_packagePath; }
    // What the refusal says without naming its package.
    QString reason() const;

    const QString& text() const { return m_text; }
    long long number() const { return m_number; }
    QUuid id() const { return m_id; }
    QUuid actualID() const { return m_actualID; }

    QString message() const override;

    friend bool operator==(const ZoduzeProjectPackageError&, const ZoduzeProjectPackageError&);

private:
    explicit ZoduzeProjectPackageError(Kind kind)
        : KindedError(kind)
    {
    }

    QString m_text;
    long long m_number = 0;
    QUuid m_id;
    QUuid m_actualID;
    QString m_packagePath;
};

}  // namespace zoduze

#pragma once

#include "Foundation/KindedError.h"

#include <QString>
#include <QUuid>

namespace zoduze {

// The idea package store's own error; `message()` is the sentence a person sees.
class ZoduzeIdeaPackageError : public KindedError<ZoduzeIdeaPackageError> {
public:
    enum class Kind {
        invalidPackage,              // text()
        unsupportedFormatVersion,    // number()
        unsupportedSchemaVersion,    // number()
        missingAudioSource,          // id(): the asset
        missingSourceFile,           // id(): the asset
        audioChecksumMismatch,       // id(): the asset
        sourceFileChecksumMismatch,  // id(): the asset
        unsafePath,                  // text(): the offending path
        checksumMismatch,            // text(): the path
        fileInventoryMismatch,
        manifestContentMismatch,
    };

    static ZoduzeIdeaPackageError invalidPackage(QString text);
    static ZoduzeIdeaPackageError unsupportedFormatVersion(long long version);
    static ZoduzeIdeaPackageError unsupportedSchemaVersion(long long version);
    static ZoduzeIdeaPackageError missingAudioSource(QUuid assetID);
    static ZoduzeIdeaPackageError missingSourceFile(QUuid assetID);
    static ZoduzeIdeaPackageError audioChecksumMismatch(QUuid assetID);
    static ZoduzeIdeaPackageError sourceFileChecksumMismatch(QUuid assetID);
    static ZoduzeIdeaPackageError unsafePath(QString path);
    static ZoduzeIdeaPackageError checksumMismatch(QString path);
    static ZoduzeIdeaPackageError fileInventoryMismatch();
    static ZoduzeIdeaPackageError manifestContentMismatch();

    const QString& text() const { return m_text; }
    long long number() const { return m_number; }
    QUuid id() const { return m_id; }

    QString message() const override;

    // Same case and equal payload.
    friend bool operator==(const ZoduzeIdeaPackageError&, const ZoduzeIdeaPackageError&);

private:
    explicit ZoduzeIdeaPackageError(Kind kind, QString text = {}, long long number = 0, QUuid id = {})
        : KindedError(kind)
        , m_text(std::move(text))
        , m_number(number)
        , m_id(id)
    {
    }

    QString m_text;
    long long m_number;
    QUuid m_id;
};

}  // namespace zoduze

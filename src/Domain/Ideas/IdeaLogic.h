#pragma once

#include "Domain/Ideas/IdeaRecord.h"
#include "Foundation/KindedError.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace zoduze {

// Why an idea may not be stored, written or used; message() is the sentence a person sees.
class IdeaValidationError : public KindedError<IdeaValidationError> {
public:
    enum class Kind {
        unsupportedSchemaVersion,  // carries schemaVersion()
        invalidAudioPath,          // carries path(), as stored
        invalidChecksum,           // carries assetID()
        empty,
        duplicateAudioIdentifier,
        duplicateChordIdentifier,
        duplicateSourceAssetIdentifier,
    };

    static IdeaValidationError unsupportedSchemaVersion(long long schemaVersion);
    static IdeaValidationError invalidAudioPath(QString path);
    static IdeaValidationError invalidChecksum(QUuid assetID);
    static IdeaValidationError empty();
    static IdeaValidationError duplicateAudioIdentifier();
    static IdeaValidationError duplicateChordIdentifier();
    static IdeaValidationError duplicateSourceAssetIdentifier();

    long long schemaVersion() const { return m_schemaVersion; }
    const QString& path() const { return m_path; }
    const QUuid& assetID() const { return m_assetID; }

    QString message() const override;
    QString errorDescription() const { return message(); }

    // Same case and equal carried value.
    friend bool operator==(const IdeaValidationError&, const IdeaValidationError&);

private:
    explicit IdeaValidationError(Kind kind)
        : KindedError(kind)
    {
    }

    long long m_schemaVersion = 0;
    QString m_path;
    QUuid m_assetID;
};

namespace IdeaLogic {

// The stored shape of an idea: title trimmed or absent, tags trimmed, lower-cased, de-duplicated and
// sorted, empty lists absent, attached songs de-duplicated and sorted, modifiedAt = now; then validated.
// Throws IdeaValidationError; the argument is never changed.
IdeaRecordV1 normalised(const IdeaRecordV1& idea, const QDateTime& now);

// Tags as an idea stores them: trimmed, lower-cased, blank ones dropped, de-duplicated by their composed
// form and sorted by its code points.
QList<QString> normalisedTags(const QList<QString>& tags);

// Throws the first IdeaValidationError found; changes nothing.
void validate(const IdeaRecordV1& idea);

// Whether two records of an idea hold the same words: title, text, chords, tempo and tags. Its sketches, files and
// where it went (archived, attached, converted) aside.
bool holdSameWords(const IdeaRecordV1& one, const IdeaRecordV1& other);

}  // namespace IdeaLogic

}  // namespace zoduze

#pragma once

#include "Domain/Review/Credits.h"
#include "Domain/Review/ReviewRecords.h"
#include "Domain/Song/SongRecord.h"
#include "Domain/Song/SongTake.h"
#include "Domain/Song/SongVersion.h"
#include "Exports/StudioExportFormat.h"
#include "Foundation/KindedError.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace zoduze {

// What every export is made from. Arrays are carried in the order the builder gives.
struct StudioHandoff {
    SongRecord song;
    QList<SongVersion> versions;
    QList<SongTake> takes;
    QList<Contributor> contributors;
    QList<SplitProposal> splitProposals;
    QList<ReviewFeedback> feedback;
};

namespace StudioExportService {

class ExportError final : public KindedError<ExportError> {
public:
    enum class Kind {
        checksumMismatch,
        requiresFileURL,
        invalidPackage,
        pdfCreationFailed,
        docxCreationFailed,
        unsupportedPackageVersion,
        // Original takes were asked for and one of them has no audio under the audio root.
        missingOriginalTake,
    };

    static ExportError checksumMismatch(QString relativePath)
    {
        return {Kind::checksumMismatch, std::move(relativePath)};
    }
    static ExportError requiresFileURL() { return {Kind::requiresFileURL, {}}; }
    static ExportError invalidPackage() { return {Kind::invalidPackage, {}}; }
    static ExportError pdfCreationFailed() { return {Kind::pdfCreationFailed, {}}; }
    static ExportError docxCreationFailed() { return {Kind::docxCreationFailed, {}}; }
    static ExportError unsupportedPackageVersion() { return {Kind::unsupportedPackageVersion, {}}; }
    static ExportError missingOriginalTake(QString takeFileName)
    {
        return {Kind::missingOriginalTake, std::move(takeFileName)};
    }

    // The package-relative path of `checksumMismatch`, the take's file name of `missingOriginalTake`.
    const QString& detail() const { return m_detail; }
    QString message() const override;

    friend bool operator==(const ExportError& a, const ExportError& b)
    {
        return a.kind() == b.kind() && a.m_detail == b.m_detail;
    }

private:
    ExportError(Kind kind, QString detail)
        : KindedError(kind)
        , m_detail(std::move(detail))
    {
    }

    QString m_detail;
};

extern const QString rightsDisclaimer;

// Bytes of a single-file format. `zoduzeSong` and `docx` need a destination and are refused with
// `requiresFileURL`.
QByteArray data(StudioExportFormat format, const StudioHandoff& handoff, bool includePrivateFeedback);

// Writes one export at `destinationPath`; single-file formats replace an existing file in one atomic
// step. `audioRootPath` and `includeOriginalTakes` matter only for the song package.
void write(StudioExportFormat format, const StudioHandoff& handoff, const QString& audioRootPath,
           const QString& destinationPath, bool includeOriginalTakes, bool includePrivateFeedback);

QString suggestedFileName(const QString& title, StudioExportFormat format);

// Reads and verifies a song package folder. Only plain files inside the package that its checksum record
// covers are read, each within a size limit; a package without a checksum record, or with a link, pipe
// or oversized file where a record belongs, is `invalidPackage`.
StudioHandoff readZoduzeSongPackage(const QString& packagePath);

// The writers of the document formats.
QByteArray metadataJSON(const StudioHandoff& handoff, bool includePrivateFeedback);
QString creditsCSV(const StudioHandoff& handoff);
QByteArray pdfData(const SongRecord& song);
void writeDOCX(const SongRecord& song, const QString& destinationPath);

// Dates as seconds since 1970, indented, keys sorted, "/" unescaped.
Json::DateCoding dateCoding();
Json::WriteOptions writeOptions();

}  // namespace StudioExportService
}  // namespace zoduze

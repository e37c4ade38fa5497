/*
 * Gives the export formats' writers and checks shared signatures, so that formats of the same kind
 * can be called alike. Writers of single-file formats turn the handoff into bytes and leave the
 * saving to their caller, while the DOCX writer puts its file at the destination itself. Checks
 * take either the bytes or, for the song package and the DOCX archive, a path, together with the
 * title the export should carry.
 */
#pragma once

#include "Exports/StudioExportService.h"

#include <QByteArray>
#include <QString>

// The writers and checks that the rows of the export format table point at (the song package has its own
// writer in SongPackage.h).
namespace zoduze {

namespace ExportWriters {
QByteArray chordPro(const StudioHandoff& handoff, bool includePrivateFeedback);
QByteArray pdf(const StudioHandoff& handoff, bool includePrivateFeedback);
QByteArray plainText(const StudioHandoff& handoff, bool includePrivateFeedback);
QByteArray markdown(const StudioHandoff& handoff, bool includePrivateFeedback);
QByteArray songJSON(const StudioHandoff& handoff, bool includePrivateFeedback);
QByteArray metadataJSON(const StudioHandoff& handoff, bool includePrivateFeedback);
QByteArray creditsCSV(const StudioHandoff& handoff, bool includePrivateFeedback);
void docx(const StudioHandoff& handoff, const QString& audioRootPath, const QString& destinationPath,
          bool includeOriginalTakes, bool includePrivateFeedback);
}  // namespace ExportWriters

namespace ExportChecks {
// The checks return nothing, so a failure can reach the caller only as an exception.
void chordPro(const QByteArray& data, const QString& expectedTitle);
void pdf(const QByteArray& data, const QString& expectedTitle);
void plainText(const QByteArray& data, const QString& expectedTitle);
void markdown(const QByteArray& data, const QString& expectedTitle);
void songJSON(const QByteArray& data, const QString& expectedTitle);
void metadataJSON(const QByteArray& data, const QString& expectedTitle);
void creditsCSV(const QByteArray& data, const QString& expectedTitle);
void songPackage(const QString& path, const QString& expectedTitle);
void docx(const QString& path, const QString& expectedTitle);
}  // namespace ExportChecks

}  // namespace zoduze

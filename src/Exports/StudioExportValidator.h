#pragma once

#include "Exports/StudioExportFormat.h"
#include "Foundation/KindedError.h"

#include <QByteArray>
#include <QString>

namespace zoduze {

class ExportValidationError final : public KindedError<ExportValidationError> {
public:
    enum class Kind { invalidContent, invalidDOCX, invalidUTF8, invalidPDF, requiresFileURL };

    static ExportValidationError invalidContent(QString reason) { return {Kind::invalidContent, std::move(reason)}; }
    static ExportValidationError invalidDOCX(QString reason) { return {Kind::invalidDOCX, std::move(reason)}; }
    static ExportValidationError invalidUTF8() { return {Kind::invalidUTF8, {}}; }
    static ExportValidationError invalidPDF() { return {Kind::invalidPDF, {}}; }
    static ExportValidationError requiresFileURL() { return {Kind::requiresFileURL, {}}; }

    const QString& reason() const { return m_reason; }
    QString message() const override;

    friend bool operator==(const ExportValidationError& a, const ExportValidationError& b)
    {
        return a.kind() == b.kind() && a.m_reason == b.m_reason;
    }

private:
    ExportValidationError(Kind kind, QString reason)
        : KindedError(kind)
        , m_reason(std::move(reason))
    {
    }

    QString m_reason;
};

// A part of a DOCX archive is not well-formed XML.
class XmlPartError final : public StudioError {
public:
    XmlPartError(QString part, QString reason, qint64 line)
        : m_part(std::move(part))
        , m_reason(std::move(reason))
        , m_line(line)
    {
    }
    QString message() const override;

private:
    QString m_part;
    QString m_reason;
    qint64 m_line;
};

// Reads a written export back the way a receiver would and checks that it still belongs to the song.
// Each check throws at its first failure and changes nothing on disk.
namespace StudioExportValidator {

// Checks the export at `path`: a song package folder, a DOCX archive or any single file.
void validate(StudioExportFormat format, const QString& path, const QString& expectedTitle);
// Checks export bytes; the folder and archive formats need a file and are refused with `requiresFileURL`.
void validate(StudioExportFormat format, const QByteArray& data, const QString& expectedTitle);

}  // namespace StudioExportValidator
}  // namespace zoduze

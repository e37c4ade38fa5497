#pragma once

#include "Domain/Projects/ZoduzeProject.h"
#include "Exports/StudioExportFormat.h"
#include "Foundation/SerialExecutor.h"

#include <QFuture>
#include <QString>

namespace zoduze {

struct SongExportResult {
    StudioExportFormat format = StudioExportFormat::zoduzeSong;
    QString destinationPath;
    // Bytes of the written file; 0 for the song package folder and when the size cannot be read.
    long long byteCount = 0;

    friend bool operator==(const SongExportResult&, const SongExportResult&) = default;
};

// Exports one song project in one format, so an exporter can be handed around by what it does.
class SongExporter {
public:
    virtual ~SongExporter() = default;

    virtual StudioExportFormat format() const = 0;
    // Throws when the project cannot be exported; writes nothing.
    virtual void validate(const ZoduzeProjectV1& project) const = 0;
    // Checks the project, writes the export at `destinationPath`, reads it back and reports its size. Runs off
    // the calling thread; the future carries the typed error of a failed step. An export that fails the
    // read-back is not left at `destinationPath`, and whatever was there before stays.
    virtual QFuture<SongExportResult> exportProject(const ZoduzeProjectV1& project, const QString& audioRootPath,
                                                    const QString& destinationPath, bool includeOriginalTakes,
                                                    bool includePrivateFeedback) const = 0;
};

// Exports run on `worker`, which whoever makes the exporters owns: every exporter of the application is
// handed the same one, so layout and archive work stays off the main thread and exports queue behind one
// another instead of competing for fonts and disk. A job its owner runs on the worker, or the worker's
// destruction, waits for every export handed in before. The exporter itself is a small value that can be
// copied freely; the worker must outlive the exports it runs.
class DefaultSongExporter final : public SongExporter {
public:
    DefaultSongExporter(StudioExportFormat format, SerialExecutor& worker)
        : m_format(format)
        , m_worker(&worker)
    {
    }

    StudioExportFormat format() const override { return m_format; }
    SerialExecutor& worker() const { return *m_worker; }
    void validate(const ZoduzeProjectV1& project) const override;
    QFuture<SongExportResult> exportProject(const ZoduzeProjectV1& project, const QString& audioRootPath,
                                            const QString& destinationPath, bool includeOriginalTakes,
                                            bool includePrivateFeedback) const override;

    // The whole export on the calling thread, for callers that are already off the main thread.
    SongExportResult exportNow(const ZoduzeProjectV1& project, const QString& audioRootPath,
                               const QString& destinationPath, bool includeOriginalTakes,
                               bool includePrivateFeedback) const;

private:
    StudioExportFormat m_format;
    SerialExecutor* m_worker;
};

}  // namespace zoduze

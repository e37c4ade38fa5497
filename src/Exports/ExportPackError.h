#pragma once

#include "Foundation/KindedError.h"

#include <QString>

#include <utility>

namespace zoduze {

// What goes wrong making or checking a review pack or a producer pack. The two packs fail in the same
// ways, so they share one error; it knows which pack it came from, so that a person reads the sentence
// of the pack they exported.
class ExportPackError final : public KindedError<ExportPackError> {
public:
    enum class Pack { review, producer };
    enum class Kind {
        missingOriginal,
        originalChecksumMismatch,
        outputChecksumMismatch,
        versionNotFound,
        // A review pack's takes belong to its named version, and to the song.
        takeNotInVersion,
        takeUnavailable,
        invalidManifest,
    };

    static ExportPackError missingOriginal(Pack pack, QString fileName)
    {
        return {pack, Kind::missingOriginal, std::move(fileName)};
    }
    static ExportPackError originalChecksumMismatch(Pack pack, QString fileName)
    {
        return {pack, Kind::originalChecksumMismatch, std::move(fileName)};
    }
    static ExportPackError outputChecksumMismatch(Pack pack, QString path)
    {
        return {pack, Kind::outputChecksumMismatch, std::move(path)};
    }
    static ExportPackError versionNotFound(Pack pack) { return {pack, Kind::versionNotFound, {}}; }
    static ExportPackError takeNotInVersion() { return {Pack::review, Kind::takeNotInVersion, {}}; }
    static ExportPackError takeUnavailable() { return {Pack::review, Kind::takeUnavailable, {}}; }
    static ExportPackError invalidManifest(Pack pack) { return {pack, Kind::invalidManifest, {}}; }

    Pack pack() const { return m_pack; }
    // The take's file name or the pack-relative path of the cases that carry one.
    const QString& detail() const { return m_detail; }
    QString message() const override;

    friend bool operator==(const ExportPackError& a, const ExportPackError& b)
    {
        return a.m_pack == b.m_pack && a.kind() == b.kind() && a.m_detail == b.m_detail;
    }

private:
    ExportPackError(Pack pack, Kind kind, QString detail)
        : KindedError(kind)
        , m_pack(pack)
        , m_detail(std::move(detail))
    {
    }

    Pack m_pack;
    QString m_detail;
};

}  // namespace zoduze

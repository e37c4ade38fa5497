#pragma once

#include "Domain/Coding/JsonCoding.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <tuple>
#include <variant>

namespace zoduze {

inline constexpr long long zoduzeSongDocumentSchemaVersion = 1;

struct SongProperties {
    std::optional<QString> key;
    std::optional<long long> capo;
    std::optional<double> tempoBPM;
    std::optional<QString> timeSignature;
    std::optional<QString> copyright;

    friend bool operator==(const SongProperties&, const SongProperties&);
};

enum class SongSectionType { intro, verse, preChorus, chorus, postChorus, bridge, instrumental, outro, custom };

template <>
struct EnumTexts<SongSectionType> {
    static constexpr std::array names{"intro",  "verse",        "preChorus", "chorus", "postChorus",
                                      "bridge", "instrumental", "outro",     "custom"};
};

QString displayName(SongSectionType type);

struct RawChordProBlock {
    QUuid id;
    QString content;

    friend bool operator==(const RawChordProBlock&, const RawChordProBlock&);
};

struct SongSegment {
    QUuid id;
    std::optional<QString> chord;
    QString lyric;

    friend bool operator==(const SongSegment&, const SongSegment&);
};

struct SongLineAlternative {
    QUuid id;
    QString inlineChordText;
    QDateTime createdAt;

    friend bool operator==(const SongLineAlternative&, const SongLineAlternative&);
};

struct SongLineWritingAidOverrides {
    std::optional<long long> syllableCount;
    std::optional<QString> rhymeLabel;
    std::optional<QString> rhymeEnding;

    // Corrects nothing: no syllable count, and rhyme label and ending absent or only white space.
    bool isEmpty() const;

    friend bool operator==(const SongLineWritingAidOverrides&, const SongLineWritingAidOverrides&);
};

struct SongLine {
    QUuid id;
    QList<SongSegment> segments;
    std::optional<SongLineWritingAidOverrides> writingAidOverrides;
    std::optional<QList<SongLineAlternative>> alternatives;

    // The normalising initialiser: at least one segment, no empty overrides, no empty alternatives list.
    static SongLine make(QUuid id, QList<SongSegment> segments = {},
                         std::optional<SongLineWritingAidOverrides> writingAidOverrides = std::nullopt,
                         std::optional<QList<SongLineAlternative>> alternatives = std::nullopt);
    // A new line with fresh identifiers and one empty segment without a chord.
    static SongLine empty();

    // The lyrics joined, chords dropped.
    QString plainText() const;
    // Each chord in square brackets before its lyric ("[]" for an empty chord).
    QString inlineChordText() const;

    friend bool operator==(const SongLine&, const SongLine&);
};

// ---- The fields of a lyric line ----
// Each field of a line, and of what a line holds, once, with its JSON key: the line's equality, its coding and the
// song file's coder (which tells a line left as it was since its last coding) all walk these lists, so that a field
// added here is compared, written and coded again alike.

template <typename Record, typename Value>
struct RecordField {
    const char* key;
    Value Record::*member;
};

template <typename Record>
struct RecordFields;

template <typename Record>
concept HasFieldList = requires
{
    RecordFields<Record>::list;
};

template <>
struct RecordFields<SongSegment> {
    static constexpr std::tuple list{RecordField<SongSegment, QUuid>{"id", &SongSegment::id},
                                     RecordField<SongSegment, std::optional<QString>>{"chord", &SongSegment::chord},
                                     RecordField<SongSegment, QString>{"lyric", &SongSegment::lyric}};
};

template <>
struct RecordFields<SongLineAlternative> {
    static constexpr std::tuple list{
        RecordField<SongLineAlternative, QUuid>{"id", &SongLineAlternative::id},
        RecordField<SongLineAlternative, QString>{"inlineChordText", &SongLineAlternative::inlineChordText},
        RecordField<SongLineAlternative, QDateTime>{"createdAt", &SongLineAlternative::createdAt}};
};

template <>
struct RecordFields<SongLineWritingAidOverrides> {
    using R = SongLineWritingAidOverrides;
    static constexpr std::tuple list{RecordField<R, std::optional<long long>>{"syllableCount", &R::syllableCount},
                                     RecordField<R, std::optional<QString>>{"rhymeLabel", &R::rhymeLabel},
                                     RecordField<R, std::optional<QString>>{"rhymeEnding", &R::rhymeEnding}};
};

template <>
struct RecordFields<SongLine> {
    static constexpr std::tuple list{
        RecordField<SongLine, QUuid>{"id", &SongLine::id},
        RecordField<SongLine, QList<SongSegment>>{"segments", &SongLine::segments},
        RecordField<SongLine, std::optional<SongLineWritingAidOverrides>>{"writingAidOverrides",
                                                                          &SongLine::writingAidOverrides},
        RecordField<SongLine, std::optional<QList<SongLineAlternative>>>{"alternatives", &SongLine::alternatives}};
};

// Whether `holds` holds for every field of the record, in the list's order, stopping at the first that does not.
template <HasFieldList Record, typename Holds>
bool everyField(Holds&& holds)
{
    return std::apply([&](const auto&... field) { return (holds(field) && ...); }, RecordFields<Record>::list);
}

struct SongSection {
    QUuid id;
    SongSectionType sectionType = SongSectionType::verse;
    QString label;
    QList<SongLine> lines;

    // The normalising initialiser: an absent label becomes the type's display name; omitted lines give
    // four empty lines, an empty list one.
    static SongSection make(QUuid id, SongSectionType sectionType, std::optional<QString> label = std::nullopt,
                            std::optional<QList<SongLine>> lines = std::nullopt);

    friend bool operator==(const SongSection&, const SongSection&);
};

// One block of a document: a section, or ChordPro text kept verbatim.
struct SongBlock {
    std::variant<SongSection, RawChordProBlock> value;

    SongBlock() = default;
    SongBlock(SongSection section)
        : value(std::move(section))
    {
    }  // NOLINT
    SongBlock(RawChordProBlock raw)
        : value(std::move(raw))
    {
    }  // NOLINT

    QUuid id() const;
    bool isSection() const { return value.index() == 0; }
    bool isRaw() const { return value.index() == 1; }
    const SongSection* section() const { return std::get_if<SongSection>(&value); }
    SongSection* section() { return std::get_if<SongSection>(&value); }
    const RawChordProBlock* raw() const { return std::get_if<RawChordProBlock>(&value); }
    RawChordProBlock* raw() { return std::get_if<RawChordProBlock>(&value); }

    friend bool operator==(const SongBlock&, const SongBlock&);
};

struct ZoduzeSongDocumentV1 {
    long long schemaVersion = zoduzeSongDocumentSchemaVersion;
    SongProperties properties;
    QList<SongBlock> blocks;

    // Verse 1 and Chorus with four empty lines each, time signature 4/4.
    static ZoduzeSongDocumentV1 blank();
    // The sections in block order; raw blocks are skipped.
    QList<SongSection> sections() const;

    friend bool operator==(const ZoduzeSongDocumentV1&, const ZoduzeSongDocumentV1&);
};

Json::Value toJson(const SongProperties&, const Json::DateCoding& = {});
Json::Value toJson(const RawChordProBlock&, const Json::DateCoding& = {});
Json::Value toJson(const SongSegment&, const Json::DateCoding& = {});
Json::Value toJson(const SongLineAlternative&, const Json::DateCoding& = {});
Json::Value toJson(const SongLineWritingAidOverrides&, const Json::DateCoding& = {});
Json::Value toJson(const SongLine&, const Json::DateCoding& = {});
Json::Value toJson(const SongSection&, const Json::DateCoding& = {});
Json::Value toJson(const SongBlock&, const Json::DateCoding& = {});
Json::Value toJson(const ZoduzeSongDocumentV1&, const Json::DateCoding& = {});

void fromJson(const Json::Value&, SongProperties&, const Json::DateCoding&);
void fromJson(const Json::Value&, RawChordProBlock&, const Json::DateCoding&);
void fromJson(const Json::Value&, SongSegment&, const Json::DateCoding&);
void fromJson(const Json::Value&, SongLineAlternative&, const Json::DateCoding&);
void fromJson(const Json::Value&, SongLineWritingAidOverrides&, const Json::DateCoding&);
void fromJson(const Json::Value&, SongLine&, const Json::DateCoding&);
void fromJson(const Json::Value&, SongSection&, const Json::DateCoding&);
void fromJson(const Json::Value&, SongBlock&, const Json::DateCoding&);
void fromJson(const Json::Value&, ZoduzeSongDocumentV1&, const Json::DateCoding&);

}  // namespace zoduze

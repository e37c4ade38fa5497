/*
 * Gives the song document its equality, its construction rules and its JSON form. Comparison runs
 * from the document down through blocks, sections and lines, skipping lists that both sides still
 * share. The make functions supply blank segments and lines where none are given, and blank()
 * builds a starting song from them. Reading JSON mostly stores what it finds; a section read as a
 * block goes through SongSection::make instead, so it ends up with at least one line.
 */
#include "Domain/Song/ZoduzeSongDocument.h"

namespace zoduze {

QString displayName(SongSectionType type)
{
    switch (type) {
    case SongSectionType::preChorus: return QStringLiteral("Pre-Chorus");
    case SongSectionType::postChorus: return QStringLiteral("Post-Chorus");
    default: break;
    }
    // A raw value such as "verse" becomes "Verse". The two types above need a hyphen and a second
    // capital, which raising the first letter cannot give.
    QString name = rawValue(type);
    name[0] = name[0].toUpper();
    return name;
}

// ---- equality ----

namespace {

// Copies of a document share their lists until one is changed, and an edit changes one line of one section: a
// list shared with the other side is equal without reading it, so comparing two states of the song reads only
// what the edit touched.
template <typename T>
bool sameList(const QList<T>& a, const QList<T>& b)
{
    // Two empty lists without storage also match here, both pointers being null. Different storage
    // does not mean different content, so the elements are then compared.
    return (a.size() == b.size() && a.constData() == b.constData()) || Same::value(a, b);
}

template <typename T>
bool sameField(const T& a, const T& b)
{
    return Same::value(a, b);
}

// Overload resolution prefers this one for a plain QList member. An optional list, such as a
// line's alternatives, goes through the general overload above and does not get the shortcut at
// that level.
template <typename T>
bool sameField(const QList<T>& a, const QList<T>& b)
{
    return sameList(a, b);
}

// Compares what the record's field list names, so a member left out of that list would not count
// towards equality.
template <HasFieldList Record>
bool sameFields(const Record& a, const Record& b)
{
    return everyField<Record>([&](const auto& field) { return sameField(a.*field.member, b.*field.member); });
}

// Writes from the same field list that equality uses, while the fromJson functions name their
// fields by hand. A new field needs adding in both places, or it is written and never read back.
template <HasFieldList Record>
Json::Value fieldsToJson(const Record& record, const Json::DateCoding& dates)
{
    ObjectWriter writer(dates);
    everyField<Record>([&](const auto& field) {
        writer.field(field.key, record.*field.member);
        // The walk expects a bool from its visitor, as the comparison above gives; writing has
        // nothing to refuse.
        return true;
    });
    return writer.done();
}

}  // namespace

bool operator==(const SongProperties& a, const SongProperties& b)
{
    return Same::value(a.key, b.key) && a.capo == b.capo && a.tempoBPM == b.tempoBPM
        && Same::value(a.timeSignature, b.timeSignature) && Same::value(a.copyright, b.copyright);
}

bool operator==(const RawChordProBlock& a, const RawChordProBlock& b)
{
    return a.id == b.id && Same::value(a.content, b.content);
}

bool operator==(const SongSegment& a, const SongSegment& b)
{
    return sameFields(a, b);
}

bool operator==(const SongLineAlternative& a, const SongLineAlternative& b)
{
    return sameFields(a, b);
}

bool operator==(const SongLineWritingAidOverrides& a, const SongLineWritingAidOverrides& b)
{
    return sameFields(a, b);
}

bool operator==(const SongLine& a, const SongLine& b)
{
    return sameFields(a, b);
}

bool operator==(const SongSection& a, const SongSection& b)
{
    return a.id == b.id && a.sectionType == b.sectionType && Same::value(a.label, b.label)
        && sameList(a.lines, b.lines);
}

bool operator==(const SongBlock& a, const SongBlock& b)
{
    // Blocks of different kinds are unequal even when their ids match, since the variant compares
    // which alternative it holds first.
    return a.value == b.value;
}

bool operator==(const ZoduzeSongDocumentV1& a, const ZoduzeSongDocumentV1& b)
{
    // The small fields come first, so a difference there saves walking the blocks.
    return a.schemaVersion == b.schemaVersion && a.properties == b.properties && sameList(a.blocks, b.blocks);
}

// ---- initialisers and derived values ----

bool SongLineWritingAidOverrides::isEmpty() const
{
    // Blank text counts as no override, but a syllable count of 0 counts as one, because only its
    // presence is tested.
    return !syllableCount && (!rhymeLabel || Text::isBlank(*rhymeLabel))
        && (!rhymeEnding || Text::isBlank(*rhymeEnding));
}

SongLine SongLine::make(QUuid id, QList<SongSegment> segments,
                        std::optional<SongLineWritingAidOverrides> writingAidOverrides,
                        std::optional<QList<SongLineAlternative>> alternatives)
{
    SongLine line;
    line.id = id;
    line.segments = std::move(segments);
    // A line made here has at least one segment, blank if need be. Reading a line from JSON does
    // not add one.
    if (line.segments.isEmpty()) line.segments.append(SongSegment{Text::newUuid(), std::nullopt, QString()});
    // Overrides that set nothing are dropped, as is an empty list of alternatives below. Lines
    // made here thus have a single form for "none", which matters because an absent value and an
    // empty one would compare as different.
    if (writingAidOverrides && !writingAidOverrides->isEmpty())
        line.writingAidOverrides = std::move(writingAidOverrides);
    if (alternatives && !alternatives->isEmpty()) line.alternatives = std::move(alternatives);
    return line;
}

SongLine SongLine::empty()
{
    return make(Text::newUuid());
}

QString SongLine::plainText() const
{
    QString text;
    // Nothing is put between segments, so the spaces between words must be part of the lyrics.
    for (const SongSegment& segment : segments) text += segment.lyric;
    return text;
}

QString SongLine::inlineChordText() const
{
    QString text;
    for (const SongSegment& segment : segments) {
        // A segment with chord "Am" and lyric "Hello " followed by one with only "you" gives
        // "[Am]Hello you". A chord that is present but empty still writes "[]".
        if (segment.chord) {
            text += u'[';
            text += *segment.chord;
            text += u']';
        }
        text += segment.lyric;
    }
    return text;
}

SongSection SongSection::make(QUuid id, SongSectionType sectionType, std::optional<QString> label,
                              std::optional<QList<SongLine>> lines)
{
    SongSection section;
    section.id = id;
    section.sectionType = sectionType;
    // Only a missing label is replaced by the type's name; an empty one is kept as given.
    section.label = label ? std::move(*label) : displayName(sectionType);
    // No list and an empty list differ: without a list the section starts with four blank lines,
    // with an empty one it gets a single blank line.
    if (!lines) {
        for (int i = 0; i < 4; ++i) section.lines.append(SongLine::empty());
    } else if (lines->isEmpty()) {
        section.lines.append(SongLine::empty());
    } else {
        section.lines = std::move(*lines);
    }
    return section;
}

QUuid SongBlock::id() const
{
    // Works for both kinds of block because each has a member `id`; a further kind would need one
    // too.
    return std::visit([](const auto& carried) { return carried.id; }, value);
}

ZoduzeSongDocumentV1 ZoduzeSongDocumentV1::blank()
{
    ZoduzeSongDocumentV1 document;
    document.schemaVersion = zoduzeSongDocumentSchemaVersion;
    document.properties.timeSignature = QStringLiteral("4/4");
    // No lines are passed for either section, so make adds four to each and a blank song starts
    // with eight blank lines.
    document.blocks.append(SongSection::make(Text::newUuid(), SongSectionType::verse, QStringLiteral("Verse 1")));
    document.blocks.append(SongSection::make(Text::newUuid(), SongSectionType::chorus, QStringLiteral("Chorus")));
    return document;
}

QList<SongSection> ZoduzeSongDocumentV1::sections() const
{
    // The sections are copies in document order, with raw blocks left out. Changing them does not
    // change the document, and their positions are not block positions.
    QList<SongSection> result;
    for (const SongBlock& block : blocks) {
        if (const SongSection* section = block.section()) result.append(*section);
    }
    return result;
}

// ---- JSON ----

Json::Value toJson(const SongProperties& p, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("key", p.key)
        .field("capo", p.capo)
        .field("tempoBPM", p.tempoBPM)
        .field("timeSignature", p.timeSignature)
        .field("copyright", p.copyright)
        .done();
}

void fromJson(const Json::Value& json, SongProperties& p, const Json::DateCoding& dates)
{
    ObjectReader r(json, dates);
    p.key = r.optional<QString>("key");
    p.capo = r.optional<long long>("capo");
    p.tempoBPM = r.optional<double>("tempoBPM");
    p.timeSignature = r.optional<QString>("timeSignature");
    p.copyright = r.optional<QString>("copyright");
}

Json::Value toJson(const RawChordProBlock& b, const Json::DateCoding& dates)
{
    return ObjectWriter(dates).field("id", b.id).field("content", b.content).done();
}

void fromJson(const Json::Value& json, RawChordProBlock& b, const Json::DateCoding& dates)
{
    ObjectReader r(json, dates);
    b.id = r.required<QUuid>("id");
    b.content = r.required<QString>("content");
}

Json::Value toJson(const SongSegment& s, const Json::DateCoding& dates)
{
    return fieldsToJson(s, dates);
}

void fromJson(const Json::Value& json, SongSegment& s, const Json::DateCoding& dates)
{
    ObjectReader r(json, dates);
    s.id = r.required<QUuid>("id");
    s.chord = r.optional<QString>("chord");
    s.lyric = r.required<QString>("lyric");
}

Json::Value toJson(const SongLineAlternative& a, const Json::DateCoding& dates)
{
    return fieldsToJson(a, dates);
}

void fromJson(const Json::Value& json, SongLineAlternative& a, const Json::DateCoding& dates)
{
    ObjectReader r(json, dates);
    a.id = r.required<QUuid>("id");
    a.inlineChordText = r.required<QString>("inlineChordText");
    a.createdAt = r.required<QDateTime>("createdAt");
}

Json::Value toJson(const SongLineWritingAidOverrides& o, const Json::DateCoding& dates)
{
    return fieldsToJson(o, dates);
}

void fromJson(const Json::Value& json, SongLineWritingAidOverrides& o, const Json::DateCoding& dates)
{
    ObjectReader r(json, dates);
    o.syllableCount = r.optional<long long>("syllableCount");
    o.rhymeLabel = r.optional<QString>("rhymeLabel");
    o.rhymeEnding = r.optional<QString>("rhymeEnding");
}

Json::Value toJson(const SongLine& l, const Json::DateCoding& dates)
{
    return fieldsToJson(l, dates);
}

void fromJson(const Json::Value& json, SongLine& l, const Json::DateCoding& dates)
{
    ObjectReader r(json, dates);
    l.id = r.required<QUuid>("id");
    // Stored as read, without SongLine::make: an empty segment list stays empty, and an empty list
    // of alternatives stays present.
    l.segments = r.required<QList<SongSegment>>("segments");
    l.writingAidOverrides = r.optional<SongLineWritingAidOverrides>("writingAidOverrides");
    l.alternatives = r.optional<QList<SongLineAlternative>>("alternatives");
}

Json::Value toJson(const SongSection& s, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("id", s.id)
        .field("sectionType", s.sectionType)
        .field("label", s.label)
        .field("lines", s.lines)
        .done();
}

// A section on its own stores what it reads; only a section read as a block is normalised.
void fromJson(const Json::Value& json, SongSection& s, const Json::DateCoding& dates)
{
    ObjectReader r(json, dates);
    s.id = r.required<QUuid>("id");
    s.sectionType = r.required<SongSectionType>("sectionType");
    s.label = r.required<QString>("label");
    s.lines = r.required<QList<SongLine>>("lines");
}

Json::Value toJson(const SongBlock& block, const Json::DateCoding& dates)
{
    ObjectWriter writer(dates);
    if (const SongSection* s = block.section()) {
        // The kind sits beside the block's own fields, not around them, so a section block is a
        // section's object with "kind" added.
        writer.raw("kind", QStringLiteral("section"))
            .field("id", s->id)
            .field("sectionType", s->sectionType)
            .field("label", s->label)
            .field("lines", s->lines);
    } else {
        const RawChordProBlock* raw = block.raw();
        writer.raw("kind", QStringLiteral("raw")).field("id", raw->id).field("content", raw->content);
    }
    return writer.done();
}

void fromJson(const Json::Value& json, SongBlock& block, const Json::DateCoding& dates)
{
    ObjectReader r(json, dates);
    // Read first, because it decides which other fields are required.
    const QString kind = r.required<QString>("kind");
    if (kind == u"raw") {
        RawChordProBlock raw;
        raw.id = r.required<QUuid>("id");
        raw.content = r.required<QString>("content");
        block = SongBlock(std::move(raw));
    } else if (kind == u"section") {
        const QUuid id = r.required<QUuid>("id");
        const auto type = r.required<SongSectionType>("sectionType");
        QString label = r.required<QString>("label");
        auto lines = r.required<QList<SongLine>>("lines");
        // Passing through make turns "lines": [] into one blank line. The label is always given
        // here, so an empty one is not replaced by the type's name.
        block = SongBlock(SongSection::make(id, type, std::move(label), std::move(lines)));
    } else {
        // An unknown kind is refused, not skipped, so that a block cannot silently vanish when the
        // document is saved again.
        throw Json::DecodingError(QStringLiteral("unknown block kind \"%1\"").arg(kind));
    }
}

Json::Value toJson(const ZoduzeSongDocumentV1& d, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("schemaVersion", d.schemaVersion)
        .field("properties", d.properties)
        .field("blocks", d.blocks)
        .done();
}

void fromJson(const Json::Value& json, ZoduzeSongDocumentV1& d, const Json::DateCoding& dates)
{
    ObjectReader r(json, dates);
    // Fields go straight into `d` as they are read, so a throw partway leaves it partly
    // overwritten. Decode into a fresh value if the old one must survive a failure.
    d.schemaVersion = r.required<long long>("schemaVersion");
    d.properties = r.required<SongProperties>("properties");
    d.blocks = r.required<QList<SongBlock>>("blocks");
}

}  // namespace zoduze

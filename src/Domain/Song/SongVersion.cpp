/*
 * Holds a version's document either as a decoded value or as a slice of its stored JSON record,
 * and reads and writes whole versions. Listing goes through decodeVersionDeferringDocument, which
 * checks the other fields and wraps the document's text; the first get() decodes that text under a
 * lock and keeps the result or the error for later reads. Copies share one state, so edit() first
 * gives its copy a state of its own. Comparison tries shared state and identical text before it
 * decodes.
 */
#include "Domain/Song/SongVersion.h"

#include <atomic>
#include <mutex>

namespace zoduze {

struct SongVersionDocument::State {
    explicit State(std::optional<ZoduzeSongDocumentV1> decoded)
        : document(std::move(decoded))
        , decoded(document.has_value())
    {
    }

    // Null for a document made in memory. For a stored one it stays after decoding, so that text
    // can still be compared, and `span` counts from its start.
    QByteArray record;
    Json::Span span;
    Json::DateCoding dates;
    std::mutex decoding;
    std::optional<ZoduzeSongDocumentV1> document;
    std::optional<QString> failure;
    // Must be declared after `document`, because the constructor sets it from that member. Once
    // true, `document` is no longer written by get() and can be read without the lock.
    std::atomic<bool> decoded;

    bool isStored() const { return !record.isNull(); }
    QByteArrayView text() const { return QByteArrayView(record).sliced(span.offset, span.size); }
};

SongVersionDocument::SongVersionDocument()
    : SongVersionDocument(ZoduzeSongDocumentV1{})
{
}

SongVersionDocument::SongVersionDocument(ZoduzeSongDocumentV1 document)
    : m_state(std::make_shared<State>(std::move(document)))
{
}

SongVersionDocument SongVersionDocument::stored(QByteArray record, Json::Span span, const Json::DateCoding& dates)
{
    SongVersionDocument result;
    // Replaces the blank, already decoded state of the default constructor. The fields can be
    // filled without the lock, as no other copy shares this state yet.
    result.m_state = std::make_shared<State>(std::nullopt);
    result.m_state->record = std::move(record);
    result.m_state->span = span;
    result.m_state->dates = dates;
    return result;
}

const ZoduzeSongDocumentV1& SongVersionDocument::get() const
{
    State& state = *m_state;
    // This acquire pairs with the release store below: a thread that sees true also sees the
    // finished document.
    if (state.decoded.load(std::memory_order_acquire)) return *state.document;
    const std::lock_guard lock(state.decoding);
    // Another thread may have finished decoding, or failed, while this one waited for the lock.
    if (state.document) return *state.document;
    if (state.failure) throw Json::DecodingError(*state.failure);
    const QByteArrayView text = state.text();
    try {
        // The bytes are borrowed, not copied; `record` in the same state keeps them alive while
        // they are decoded.
        state.document = Json::decode<ZoduzeSongDocumentV1>(QByteArray::fromRawData(text.data(), text.size()),
                                                            state.dates);
    } catch (const Json::DecodingError& error) {
        // Kept so that later reads throw the same message without decoding the text again.
        state.failure = QStringLiteral("\"document\": ") + error.detail();
        throw Json::DecodingError(*state.failure);
    }
    state.decoded.store(true, std::memory_order_release);
    return *state.document;
}

bool SongVersionDocument::isDecoded() const
{
    return m_state->decoded.load(std::memory_order_acquire);
}

ZoduzeSongDocumentV1& SongVersionDocument::edit()
{
    // A stored state is replaced even when nobody shares it: its record text would no longer match
    // the edited document, and comparison trusts that text. If get() throws, the old state stays
    // in place.
    if (m_state.use_count() > 1 || m_state->isStored()) m_state = std::make_shared<State>(get());
    return *m_state->document;
}

bool operator==(const SongVersionDocument& a, const SongVersionDocument& b)
{
    if (a.m_state == b.m_state) return true;
    const SongVersionDocument::State& first = *a.m_state;
    const SongVersionDocument::State& second = *b.m_state;
    // Equal text means equal documents only under the same date settings, since those decide how a
    // date is read. Differing text proves nothing, as spacing or key order may differ, so it goes
    // on to decoding.
    if (first.isStored() && second.isStored() && first.dates.form == second.dates.form
        && first.dates.acceptAnyForm == second.dates.acceptAnyForm
        && first.dates.zonelessIsUTC == second.dates.zonelessIsUTC && first.text() == second.text())
        return true;
    try {
        return a.get() == b.get();
    } catch (const Json::DecodingError&) {
        return false;
    }
}

bool operator==(const SongVersionDocument& a, const ZoduzeSongDocumentV1& b)
{
    try {
        return a.get() == b;
    } catch (const Json::DecodingError&) {
        return false;
    }
}

bool operator==(const SongVersion& a, const SongVersion& b)
{
    return a.id == b.id && a.songID == b.songID && Same::value(a.name, b.name)
        && Same::value(a.decisionNote, b.decisionNote) && a.sourceRevision == b.sourceRevision
        && a.document == b.document && a.selectedTakeIDs == b.selectedTakeIDs && a.createdBy == b.createdBy
        && a.createdAt == b.createdAt;
}

Json::Value toJson(const SongVersion& version, const Json::DateCoding& dates)
{
    // Writing needs the decoded document, so a version still deferred is decoded here and this
    // throws if its text does not read.
    return ObjectWriter(dates)
        .field("id", version.id)
        .field("songID", version.songID)
        .field("name", version.name)
        .field("decisionNote", version.decisionNote)
        .field("sourceRevision", version.sourceRevision)
        .field("document", version.document.get())
        .field("selectedTakeIDs", version.selectedTakeIDs)
        .field("createdBy", version.createdBy)
        .field("createdAt", version.createdAt)
        .done();
}

namespace {

// Every field but the document, in the order they are checked.
SongVersion versionWithoutDocument(const ObjectReader& reader)
{
    SongVersion version;
    version.id = reader.required<QUuid>("id");
    version.songID = reader.required<QUuid>("songID");
    version.name = reader.required<QString>("name");
    version.decisionNote = reader.optional<QString>("decisionNote");
    version.sourceRevision = reader.required<long long>("sourceRevision");
    return version;
}

void readFieldsAfterDocument(const ObjectReader& reader, SongVersion& version)
{
    version.selectedTakeIDs = reader.required<QList<QUuid>>("selectedTakeIDs");
    version.createdBy = reader.required<QUuid>("createdBy");
    version.createdAt = reader.required<QDateTime>("createdAt");
}

}  // namespace

void fromJson(const Json::Value& json, SongVersion& out, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    SongVersion version = versionWithoutDocument(reader);
    version.document = reader.required<ZoduzeSongDocumentV1>("document");
    readFieldsAfterDocument(reader, version);
    // Assigned only once every field has been read, so a failure leaves `out` as it was.
    out = std::move(version);
}

SongVersion decodeVersionDeferringDocument(const QByteArray& record, const Json::DateCoding& dates)
{
    Json::Span document;
    // Listing versions reads every record: the document, nearly all of one, is checked when it is read.
    const Json::Value json = Json::parseLeavingUnchecked(record, QLatin1StringView("document"), document);
    const ObjectReader reader(json, dates);
    SongVersion version = versionWithoutDocument(reader);
    // What the document's own decoding would refuse before reading any of it is refused here already.
    const QByteArrayView text = QByteArrayView(record).sliced(document.offset, document.size);
    if (text.isEmpty() || text == "null") throw Json::DecodingError(QStringLiteral("missing key \"document\""));
    if (!text.startsWith('{')) throw Json::DecodingError(QStringLiteral("\"document\": expected an object"));
    // The version holds the whole record, not just the document's slice, because the span's offset
    // counts from the start of the record.
    version.document = SongVersionDocument::stored(record, document, dates);
    // Read after the document's first checks, to keep the order of fromJson: a missing document is
    // reported before a missing "createdAt".
    readFieldsAfterDocument(reader, version);
    return version;
}

}  // namespace zoduze

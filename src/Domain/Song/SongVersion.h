#pragma once

#include "Domain/Song/ZoduzeSongDocument.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace zoduze {

// A version's document. One read from a stored record stays that record's text until something reads it, so
// listing a song's versions decodes none of their documents. Copies share the document: it is decoded once, by
// whichever thread reads it first, and the record's text is kept beside it.
class SongVersionDocument {
public:
    SongVersionDocument();
    SongVersionDocument(ZoduzeSongDocumentV1 document);
    // The document written as JSON at `span` of `record`, read with `dates` when first asked for.
    static SongVersionDocument stored(QByteArray record, Json::Span span, const Json::DateCoding& dates);

    // Throws Json::DecodingError when the stored text does not read as a document, on every read.
    const ZoduzeSongDocumentV1& get() const;
    operator const ZoduzeSongDocumentV1&() const { return get(); }
    const ZoduzeSongDocumentV1* operator->() const { return &get(); }
    bool isDecoded() const;
    // The document to change in place, made this copy's own first (a version being made, or a test's).
    // Throws as get() does.
    ZoduzeSongDocumentV1& edit();

    // As the documents are; the same stored text is the same document without decoding it, and a text that
    // does not read equals no document.
    friend bool operator==(const SongVersionDocument&, const SongVersionDocument&);
    friend bool operator==(const SongVersionDocument&, const ZoduzeSongDocumentV1&);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// A named snapshot of the whole document at one revision; never edited after it is made.
struct SongVersion {
    QUuid id;
    QUuid songID;
    QString name;
    std::optional<QString> decisionNote;
    long long sourceRevision = 0;
    SongVersionDocument document;
    QList<QUuid> selectedTakeIDs;
    QUuid createdBy;
    QDateTime createdAt;

    friend bool operator==(const SongVersion&, const SongVersion&);
};

Json::Value toJson(const SongVersion&, const Json::DateCoding& = {});
void fromJson(const Json::Value&, SongVersion&, const Json::DateCoding&);

// A version from its record's JSON text, with its document left to decode when first read. Throws
// Json::DecodingError when the text is not JSON or any other field does not read.
SongVersion decodeVersionDeferringDocument(const QByteArray& record, const Json::DateCoding& dates);

}  // namespace zoduze

/*
 * Encodes, decodes and places the small JSON journal that lies beside a recording's audio file.
 * write() derives the journal's path from the audio path and stores encoded() there; decode()
 * reads the bytes back with the same date form. The context is nested as an object whose single
 * key tells song from idea.
 */
#include "Domain/Projects/PendingRecording.h"

#include "Foundation/FileError.h"
#include "Foundation/Files.h"

namespace zoduze {

namespace {

// Shared by encoded() and decode(): changing the date form for one alone would make journals
// unreadable or shift their times.
const Json::DateCoding journalDates{Json::DateForm::SecondsSince1970, false};

QLatin1StringView contextKey(RecordingContext::Kind kind)
{
    // Anything but `song` becomes "idea", so a third kind would need its own key here and in
    // fromJson().
    return kind == RecordingContext::Kind::song ? QLatin1StringView("song") : QLatin1StringView("idea");
}

}  // namespace

QString PendingRecording::sidecarPath(const QString& audioFilePath)
{
    return audioFilePath + QStringLiteral(".recording.json");
}

QString PendingRecording::audioPath(const QString& folderPath) const
{
    // Adds a slash only where needed: "/rec" and "/rec/" both lead to "/rec/a.wav".
    return folderPath.endsWith(u'/') ? folderPath + audioFileName : folderPath + u'/' + audioFileName;
}

QString PendingRecording::sidecarPathIn(const QString& folderPath) const
{
    return sidecarPath(audioPath(folderPath));
}

QByteArray PendingRecording::encoded() const
{
    // Slashes are escaped as the journal's first writers did; readers do not care either way.
    return Json::encode(*this, journalDates, Json::WriteOptions{true, true, true});
}

PendingRecording PendingRecording::decode(const QByteArray& utf8)
{
    return Json::decode<PendingRecording>(utf8, journalDates);
}

void PendingRecording::write(const PendingRecording& record, const QString& audioFilePath)
{
    // The path comes from the argument, not from record.audioFileName. sidecarPathIn() finds this
    // journal again only if the two name the same file.
    const QString path = sidecarPath(audioFilePath);
    // A full disk is reported as such and keeps the earlier journal, never an empty one.
    writeAtomically(path, record.encoded());
}

Json::Value toJson(const RecordingContext& value, const Json::DateCoding& dates)
{
    // Gives {"song": {"_0": id}} or {"idea": {"_0": id}}: the outer key carries the kind.
    Json::Object payload;
    payload.set(QStringLiteral("_0"), toJson(value.id, dates));
    Json::Object object;
    object.set(QString(contextKey(value.kind)), Json::Value(std::move(payload)));
    return Json::Value(std::move(object));
}

void fromJson(const Json::Value& json, RecordingContext& out, const Json::DateCoding& dates)
{
    if (!json.isObject()) throw Json::DecodingError(QStringLiteral("expected an object"));
    const Json::Value* song = json.asObject().find(contextKey(RecordingContext::Kind::song));
    const Json::Value* idea = json.asObject().find(contextKey(RecordingContext::Kind::idea));
    // Equal results mean both keys or neither, and either case leaves the kind undecided.
    if ((song != nullptr) == (idea != nullptr))
        throw Json::DecodingError(QStringLiteral("a context needs exactly one of \"song\" and \"idea\""));
    const ObjectReader payload(song ? *song : *idea, dates);
    out = {song ? RecordingContext::Kind::song : RecordingContext::Kind::idea, payload.required<QUuid>("_0")};
}

Json::Value toJson(const PendingRecording& value, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("id", value.id)
        .field("context", value.context)
        .field("createdAt", value.createdAt)
        .field("audioFileName", value.audioFileName)
        .done();
}

void fromJson(const Json::Value& json, PendingRecording& out, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    out.id = reader.required<QUuid>("id");
    // The only field that may be missing; such a recording names no song or idea.
    out.context = reader.optional<RecordingContext>("context");
    out.createdAt = reader.required<QDateTime>("createdAt");
    out.audioFileName = reader.required<QString>("audioFileName");
}

}  // namespace zoduze

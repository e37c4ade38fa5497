#pragma once

#include "Domain/Ideas/IdeaRecord.h"
#include "Domain/Music/TapTempo.h"

#include <QList>
#include <QString>

#include <optional>

// The text rules of the Quick Capture sheet: how its form reads and shows a tempo, chords and tags, when the
// form holds unsaved work, and the short texts of the tempo help and the audio rows.
namespace zoduze::QuickCaptureText {

// A typed tempo: a decimal comma counts as a point and the whole text must read as a finite number (C locale,
// exponents allowed). Leading or trailing white space, a unit, infinity, not-a-number or an overflow give none.
std::optional<double> tempo(const QString& text);
// A stored tempo as the form shows it: one decimal, always with a point; empty without a tempo.
QString tempoText(const std::optional<double>& bpm);

// The chord text split at white space and commas. A piece equal to the previous token at its position keeps
// that token (its id and beats); any other piece is a new token.
QList<IdeaChordToken> parseChords(const QString& text, const QList<IdeaChordToken>& preserving);
// The chord symbols as the form shows them, two spaces apart.
QString chordsText(const QList<IdeaChordToken>& chords);

// The tag text split at commas, empty pieces dropped, each piece as typed.
QList<QString> tags(const QString& text);

// Whether `current` (the record built from the form) differs from `baseline` in title, text, audio, chords,
// tags (compared trimmed and lower-cased, as the save stores them) or tempo.
bool hasUnsavedWork(const IdeaRecordV1& current, const IdeaRecordV1& baseline);

// "Tap repeatedly or type BPM" below two taps, else "<n> taps · <s>% stable".
QString tapTempoHelp(const TapTempoReading& reading);

// Whole seconds as "m:ss", minutes unbounded; a negative or unreadable length is "0:00".
QString duration(double seconds);
// "44 kHz": the rate in whole kilohertz.
QString sampleRateText(double sampleRate);
// "MONO" for one channel, else "<n> CH".
QString channelText(long long channelCount);

}  // namespace zoduze::QuickCaptureText

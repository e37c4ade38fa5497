#include "Views/Capture/QuickCaptureText.h"

#include "Domain/Coding/Text.h"
#include "Views/Common/StudioLabels.h"

#include <QStringList>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace zoduze::QuickCaptureText {

namespace {

// Whole units of a finite value in the range of a signed 64-bit number, the fraction dropped.
std::optional<qint64> wholePart(double value)
{
    if (!std::isfinite(value)) return std::nullopt;
    const double truncated = std::trunc(value);
    // 2^63 is the first double outside the range; every double below it converts exactly.
    if (truncated >= 9223372036854775808.0 || truncated < -9223372036854775808.0) return std::nullopt;
    return qint64(truncated);
}

}  // namespace

std::optional<double> tempo(const QString& text)
{
    // strtod would skip it; the form takes only the number itself.
    if (text.isEmpty() || text.front().isSpace()) return std::nullopt;
    QString number = text;
    number.replace(u',', u'.');
    const std::optional<double> value = Text::cLocaleDouble(number);
    // Not-a-number never equals itself and no stored record may hold infinity: neither is a tempo.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

QString tempoText(const std::optional<double>& bpm)
{
    if (!bpm) return {};
    // As printf's "%.1f" rounds, whatever the process locale: the decimal mark is always a point.
    std::array<char, 400> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), *bpm,
                                            std::chars_format::fixed, 1);
    if (error != std::errc()) return {};
    return QString::fromLatin1(digits.data(), end - digits.data());
}

QList<IdeaChordToken> parseChords(const QString& text, const QList<IdeaChordToken>& preserving)
{
    QList<IdeaChordToken> tokens;
    QString piece;
    const auto flush = [&] {
        if (piece.isEmpty()) return;
        const qsizetype position = tokens.size();
        if (position < preserving.size() && preserving[position].symbol == piece) {
            tokens.append(preserving[position]);
        } else {
            tokens.append(IdeaChordToken{Text::newUuid(), piece, std::nullopt});
        }
        piece.clear();
    };
    for (const QChar character : text) {
        if (character.isSpace() || character == u',') {
            flush();
        } else {
            piece.append(character);
        }
    }
    flush();
    return tokens;
}

QString chordsText(const QList<IdeaChordToken>& chords)
{
    QStringList symbols;
    for (const IdeaChordToken& chord : chords) symbols.append(chord.symbol);
    return symbols.join(QStringLiteral("  "));
}

QList<QString> tags(const QString& text)
{
    return text.split(u',', Qt::SkipEmptyParts);
}

bool hasUnsavedWork(const IdeaRecordV1& current, const IdeaRecordV1& baseline)
{
    // The form always holds a title; left empty, it is no change to a record without one.
    const bool sameTitle = current.title == baseline.title
        || (!baseline.title && current.title && current.title->isEmpty())
        || (!current.title && baseline.title && baseline.title->isEmpty());
    if (!sameTitle) return true;
    if (current.text != baseline.text) return true;
    if (current.audioAssets != baseline.audioAssets) return true;
    if (current.chordSequence != baseline.chordSequence) return true;
    QList<QString> typed;
    for (const QString& tag : current.tags) typed.append(tag.trimmed().toLower());
    if (typed != baseline.tags) return true;
    return current.bpm != baseline.bpm;
}

QString tapTempoHelp(const TapTempoReading& reading)
{
    if (reading.tapCount < 2) return QStringLiteral("Tap repeatedly or type BPM");
    const qint64 percent = wholePart(reading.stability * 100).value_or(0);
    return countOf(reading.tapCount, QStringLiteral("tap"), QStringLiteral("taps"))
        + QStringLiteral(" \u00B7 %1% stable").arg(percent);
}

QString duration(double seconds)
{
    qint64 whole = wholePart(std::floor(std::isfinite(seconds) ? seconds : 0)).value_or(0);
    if (whole < 0) whole = 0;
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString sampleRateText(double sampleRate)
{
    const std::optional<qint64> kilohertz = wholePart(sampleRate / 1000);
    if (!kilohertz) return {};
    return QStringLiteral("%1 kHz").arg(*kilohertz);
}

QString channelText(long long channelCount)
{
    if (channelCount == 1) return QStringLiteral("MONO");
    return QStringLiteral("%1 CH").arg(channelCount);
}

}  // namespace zoduze::QuickCaptureText

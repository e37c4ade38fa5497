/*
 * Converts notes, chords and keys between text, records and JSON, and moves them by semitones.
 * Text is trimmed and its sign characters made plain, a root of at most two characters is cut off
 * the front of a chord or key, and MusicalNote::parse and make() then check the note. Pitch
 * arithmetic works on classes 0 to 11, and transposing picks a name from one of two fixed tables,
 * so chords and keys delegate to their notes. Equality and hashing have to treat text alike. JSON
 * reading bypasses make(), so the arithmetic and naming code must cope with any letter and
 * accidental.
 */
#include "Domain/Music/MusicTheory.h"

#include "Domain/Coding/Text.h"

#include <algorithm>
#include <array>

namespace zoduze {

namespace {

constexpr QChar sharpSign(0x266F);
constexpr QChar flatSign(0x266D);
constexpr qsizetype maxChordLength = 64;
// A decoded note may carry any accidental; its name is written with at most this many signs so that
// a corrupt file cannot make a name of unbounded size. Notes made here never carry more than two.
constexpr long long maxWrittenAccidentals = 12;

// Indexed by pitch class, so the order is fixed. Each entry must also parse as a note, because
// spelling() uses the parsed result without testing it.
constexpr std::array<const char*, 12> sharpNames{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr std::array<const char*, 12> flatNames{"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

// Reduces any 64-bit value into 0...11 without ever adding to it first.
int pitchClass(long long value)
{
    // The remainder takes the sign of the dividend: -1 leaves -1 and becomes 11, while -12 leaves
    // 0 and needs no shift.
    const long long remainder = value % 12;
    return int(remainder < 0 ? remainder + 12 : remainder);
}

std::optional<int> naturalSemitone(const QString& letter)
{
    // Lower case is not matched here. make() upper-cases first, but semitone() passes the letter
    // as it is, so a decoded "d" counts as 0.
    if (letter.size() != 1) return std::nullopt;
    switch (letter[0].unicode()) {
    case u'C': return 0;
    case u'D': return 2;
    case u'E': return 4;
    case u'F': return 5;
    case u'G': return 7;
    case u'A': return 9;
    case u'B': return 11;
    default: return std::nullopt;
    }
}

// Each sign and its replacement take one UTF-16 unit, so positions found before the replacement
// still hold after it.
QString withPlainSigns(QString text)
{
    text.replace(sharpSign, u'#');
    text.replace(flatSign, u'b');
    return text;
}

// UTF-16 length of the first user-perceived character starting at `from` (0 at the end).
qsizetype graphemeLength(const QString& text, qsizetype from)
{
    if (from >= text.size()) return 0;
    // Only a carriage return before a line feed, or a non-ASCII neighbour, can join ASCII into one cluster.
    const char16_t first = text[from].unicode();
    if (first < 0x80 && first != u'\r' && (from + 1 == text.size() || text[from + 1].unicode() < 0x80)) return 1;
    Text::Graphemes characters(text);
    characters.setPosition(from);
    const qsizetype next = characters.next();
    // A negative position is taken to mean that no boundary follows, so the rest of the text
    // counts as one character.
    return next < 0 ? text.size() - from : next - from;
}

// The first "/" that stands as a user-perceived character of its own; a combining mark or joiner after it,
// or a prepended character before it, makes it part of another character, which is no separator.
qsizetype wholeSlash(const QString& text)
{
    for (qsizetype at = text.indexOf(u'/'); at >= 0; at = text.indexOf(u'/', at + 1)) {
        if (graphemeLength(text, at) != 1) continue;
        // An ASCII character in front cannot absorb the slash, so the boundary search is needed
        // only after a non-ASCII one, as in "C°/E".
        if (at == 0 || text[at - 1].unicode() < 0x80) return at;
        if (Text::Graphemes(text).isAtBoundary(at)) return at;
    }
    return -1;
}

bool isRootLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'G') || (u >= u'a' && u <= u'g');
}

// The length of the root (or tonic) text at the start of a chord or key with plain signs: a letter,
// and a "#" or "b" right after it; 0 when the text does not start with a letter.
qsizetype rootTextLength(const QString& text)
{
    // Empty text has length 0 and leaves here before text[0] is read. A letter carrying a
    // combining mark is longer than 1 and is no root either.
    if (graphemeLength(text, 0) != 1 || !isRootLetter(text[0])) return 0;
    // The length test also keeps text[1] from being read past the end. Only one sign is taken, so
    // "Bbb7" splits into "Bb" and "b7".
    if (graphemeLength(text, 1) == 1 && (text[1] == u'#' || text[1] == u'b')) return 2;
    return 1;
}

QString signs(long long accidental, QChar sharp, QChar flat)
{
    // Compared before negating: the magnitude of the most negative value does not fit.
    const long long count = accidental < 0 ? (accidental < -maxWrittenAccidentals ? maxWrittenAccidentals : -accidental)
                                           : std::min(accidental, maxWrittenAccidentals);
    // Zero gives an empty text, -3 gives three flats and 20 is cut to twelve sharps.
    return QString(qsizetype(count), accidental < 0 ? flat : sharp);
}

size_t hashText(const QString& text, size_t seed)
{
    // Equal texts are canonically equivalent ones, so the hash has to see the decomposed form.
    return qHash(text.normalized(QString::NormalizationForm_D), seed);
}

template <typename T>
size_t hashOptional(const std::optional<T>& value, size_t seed)
{
    // Presence is mixed in first, so an absent value takes part in the hash as well.
    seed = ::qHash(value.has_value(), seed);
    return value ? qHash(*value, seed) : seed;
}

}  // namespace

// ---- enumerations ----

QString displayName(MusicalMode mode)
{
    return mode == MusicalMode::major ? QStringLiteral("Major") : QStringLiteral("Minor");
}

QString suffix(ChordQuality quality)
{
    // Indexed by the enumerator's value, so the order must stay that of ChordQuality. Each text
    // must also appear in the table of parseChordQuality(), or a chord built by make() would lose
    // its quality when its symbol is parsed again.
    static constexpr std::array suffixes{"", "m", "7", "maj7", "m7", "sus2", "sus4", "dim", "aug", "add9"};
    return QString::fromLatin1(suffixes[size_t(quality)]);
}

QString displayName(ChordQuality quality)
{
    static constexpr std::array names{"Major",       "Minor",       "Dominant 7", "Major 7",   "Minor 7",
                                      "Suspended 2", "Suspended 4", "Diminished", "Augmented", "Add 9"};
    return QString::fromLatin1(names[size_t(quality)]);
}

std::optional<ChordQuality> parseChordQuality(const QString& text)
{
    struct Spelling {
        const char16_t* text;
        ChordQuality quality;
    };
    // Entries must be in lower case, because the input is lowered before it is compared. Several
    // spellings may share a quality.
    static constexpr std::array<Spelling, 19> spellings{{
        {u"", ChordQuality::major},         {u"maj", ChordQuality::major},
        {u"m", ChordQuality::minor},        {u"min", ChordQuality::minor},
        {u"minor", ChordQuality::minor},    {u"7", ChordQuality::dominant7},
        {u"maj7", ChordQuality::major7},    {u"ma7", ChordQuality::major7},
        {u"m7+", ChordQuality::major7},     {u"m7", ChordQuality::minor7},
        {u"min7", ChordQuality::minor7},    {u"sus2", ChordQuality::suspended2},
        {u"sus", ChordQuality::suspended4}, {u"sus4", ChordQuality::suspended4},
        {u"dim", ChordQuality::diminished}, {u"\u00B0", ChordQuality::diminished},
        {u"aug", ChordQuality::augmented},  {u"+", ChordQuality::augmented},
        {u"add9", ChordQuality::add9},
    }};
    const QString lowered = text.toLower();
    for (const Spelling& spelling : spellings) {
        if (lowered == QStringView(spelling.text)) return spelling.quality;
    }
    return std::nullopt;
}

// ---- MusicalNote ----

std::optional<MusicalNote> MusicalNote::make(const QString& letter, long long accidental)
{
    QString upper = letter.toUpper();
    // The test runs on the upper-cased text, so "f" is accepted and stored as "F". An empty letter
    // or one of several units fails in naturalSemitone().
    if (!naturalSemitone(upper) || accidental < -2 || accidental > 2) return std::nullopt;
    return MusicalNote{std::move(upper), accidental};
}

std::optional<MusicalNote> MusicalNote::parse(const QString& text)
{
    const QString plain = withPlainSigns(Text::trimmedWhiteSpace(text));
    if (plain.isEmpty()) return std::nullopt;
    // Cutting a whole character keeps a combining mark with its letter, so make() refuses the
    // pair.
    const qsizetype letterLength = graphemeLength(plain, 0);
    const QStringView rest = QStringView(plain).mid(letterLength);
    long long accidental = 0;
    // Only these five forms pass; mixed signs such as "#b" answer absent.
    if (rest.isEmpty()) accidental = 0;
    else if (rest == u"#") accidental = 1;
    else if (rest == u"##") accidental = 2;
    else if (rest == u"b") accidental = -1;
    else if (rest == u"bb") accidental = -2;
    else return std::nullopt;
    return make(plain.left(letterLength), accidental);
}

MusicalNote MusicalNote::spelling(const QString& letter, long long targetSemitone)
{
    const int target = pitchClass(targetSemitone);
    if (const auto natural = naturalSemitone(letter)) {
        // The distance from the natural wraps round the octave. For "E" and target 3 it is 3 - 4 =
        // -1, which becomes 11 and gives Eb; for "B" and target 0 it is -11, which becomes 1 and
        // gives B#.
        switch (pitchClass(target - *natural)) {
        case 0: return MusicalNote{letter, 0};
        case 1: return MusicalNote{letter, 1};
        case 2: return MusicalNote{letter, 2};
        case 11: return MusicalNote{letter, -1};
        case 10: return MusicalNote{letter, -2};
        default: break;
        }
    }
    // Reached when the letter is not A to G or lies three or more semitones away: "C" with target
    // 4 becomes "E".
    return *parse(QString::fromLatin1(sharpNames[size_t(target)]));
}

int MusicalNote::semitone() const
{
    // The accidental is reduced before the addition, so an extreme decoded value cannot overflow.
    // The sum is reduced again: B# is 11 + 1 = 12, which becomes 0.
    return pitchClass(naturalSemitone(letter).value_or(0) + pitchClass(accidental));
}

QString MusicalNote::asciiName() const
{
    return letter + signs(accidental, u'#', u'b');
}

QString MusicalNote::displayName() const
{
    return letter + signs(accidental, sharpSign, flatSign);
}

MusicalNote MusicalNote::transposed(long long semitones, AccidentalPreference preference) const
{
    // Both terms are below 12 before they are added. Bb up 3 is 10 + 3 = 13, which becomes 1 and
    // is named "C#" or "Db" by preference.
    const int target = pitchClass(semitone() + pitchClass(semitones));
    const auto& names = preference == AccidentalPreference::flats ? flatNames : sharpNames;
    return parse(QString::fromLatin1(names[size_t(target)])).value_or(*this);
}

bool operator==(const MusicalNote& a, const MusicalNote& b)
{
    // Spelling counts, not pitch: C# and Db differ here although semitone() gives 1 for both.
    return Same::value(a.letter, b.letter) && a.accidental == b.accidental;
}

size_t qHash(const MusicalNote& note, size_t seed) noexcept
{
    // The global qHash is named outright because the overloads in this namespace hide it, and a
    // plain integer brings no namespace into the lookup.
    return ::qHash(note.accidental, hashText(note.letter, seed));
}

// ---- ChordSymbol ----

ChordSymbol ChordSymbol::make(MusicalNote root, ChordQuality quality, std::optional<MusicalNote> bass)
{
    // The raw text comes from suffix(), so A minor made here equals the parsed "Am" but not the
    // parsed "Amin", whose raw text differs.
    return ChordSymbol{std::move(root), quality, suffix(quality), std::move(bass)};
}

std::optional<ChordSymbol> ChordSymbol::parse(const QString& text)
{
    const QString trimmed = Text::trimmedWhiteSpace(text);
    if (trimmed.isEmpty() || Text::hasMoreGraphemesThan(trimmed, maxChordLength)) return std::nullopt;

    const qsizetype slash = wholeSlash(trimmed);
    // Only the first whole slash divides the text. Everything after it must be one note, so
    // "C/E/G" and "C/" answer absent.
    const QString main = withPlainSigns(slash < 0 ? trimmed : trimmed.left(slash));
    const qsizetype rootLength = rootTextLength(main);
    if (rootLength == 0) return std::nullopt;
    auto root = MusicalNote::parse(main.left(rootLength));
    if (!root) return std::nullopt;

    QString rawQuality = main.mid(rootLength);
    // White space is looked for by code point, and only before the slash: "C maj7" and "C /E" are
    // refused, while "C/ E" passes because the bass is trimmed by its own parser.
    for (char32_t c : rawQuality.toUcs4()) {
        if (Text::isWhiteSpace(c)) return std::nullopt;
    }
    std::optional<MusicalNote> bass;
    if (slash >= 0) {
        bass = MusicalNote::parse(trimmed.mid(slash + 1));
        if (!bass) return std::nullopt;
    }
    // Has to run before rawQuality is moved into the result. An unknown text such as "7b9" leaves
    // the quality absent, yet the chord can still be written and transposed.
    auto quality = parseChordQuality(rawQuality);
    return ChordSymbol{std::move(*root), quality, std::move(rawQuality), std::move(bass)};
}

QString ChordSymbol::symbol() const
{
    QString text = root.asciiName() + rawQuality;
    if (bass) text += u'/' + bass->asciiName();
    return text;
}

QString ChordSymbol::displaySymbol() const
{
    QString text = root.displayName() + rawQuality;
    if (bass) text += u'/' + bass->displayName();
    return text;
}

ChordSymbol ChordSymbol::transposed(long long semitones, AccidentalPreference preference) const
{
    ChordSymbol chord = *this;
    // Root and bass share one preference: G/B up 1 with flats becomes Ab/C.
    chord.root = root.transposed(semitones, preference);
    if (bass) chord.bass = bass->transposed(semitones, preference);
    return chord;
}

bool operator==(const ChordSymbol& a, const ChordSymbol& b)
{
    return a.root == b.root && a.quality == b.quality && Same::value(a.rawQuality, b.rawQuality) && a.bass == b.bass;
}

size_t qHash(const ChordSymbol& chord, size_t seed) noexcept
{
    // Covers the same four parts as operator==; a part added to one must be considered for the
    // other, since equal chords need equal hashes.
    seed = qHash(chord.root, seed);
    seed = hashOptional(chord.quality, seed);
    seed = hashText(chord.rawQuality, seed);
    return hashOptional(chord.bass, seed);
}

// ---- MusicalKey ----

std::optional<MusicalKey> MusicalKey::parse(const QString& text)
{
    const QString plain = withPlainSigns(Text::trimmedWhiteSpace(text));
    const qsizetype tonicLength = rootTextLength(plain);
    if (tonicLength == 0) return std::nullopt;
    auto tonic = MusicalNote::parse(plain.left(tonicLength));
    if (!tonic) return std::nullopt;

    // Trimming again lets "F#minor" and "F# minor" read alike. The tonic has already taken its
    // sign, so "bb" is B flat major and "bm" is B minor.
    const QString rest = Text::trimmedWhiteSpace(plain.mid(tonicLength)).toLower();
    if (rest.isEmpty() || rest == u"maj" || rest == u"major") return MusicalKey{std::move(*tonic), MusicalMode::major};
    if (rest == u"m" || rest == u"min" || rest == u"minor") return MusicalKey{std::move(*tonic), MusicalMode::minor};
    return std::nullopt;
}

AccidentalPreference MusicalKey::preference() const
{
    return tonic.accidental < 0 ? AccidentalPreference::flats : AccidentalPreference::sharps;
}

QString MusicalKey::storageValue() const
{
    // Major adds nothing and minor adds "m", both forms that parse() reads back.
    return tonic.asciiName() + (mode == MusicalMode::minor ? QStringLiteral("m") : QString());
}

QString MusicalKey::displayName() const
{
    return tonic.displayName() + u' ' + rawValue(mode);
}

MusicalKey MusicalKey::transposed(long long semitones) const
{
    // The preference comes from the present tonic, so separate steps can end in another spelling:
    // Bb up 1 is B, which carries no flat, and B down 1 is then A#.
    return MusicalKey{tonic.transposed(semitones, preference()), mode};
}

MusicalKey MusicalKey::capoShapeKey(long long capo) const
{
    // Clamping comes before negating, so the negation cannot overflow. G with a capo on fret 3 is
    // 7 - 3 = 4, the shapes of E.
    return transposed(-std::max(capo, 0LL));
}

bool operator==(const MusicalKey& a, const MusicalKey& b)
{
    return a.tonic == b.tonic && a.mode == b.mode;
}

size_t qHash(const MusicalKey& key, size_t seed) noexcept
{
    return qHash(key.mode, qHash(key.tonic, seed));
}

// ---- JSON ----

Json::Value toJson(const MusicalNote& note, const Json::DateCoding& dates)
{
    // The field names here and in the two writers below must match those the fromJson functions
    // ask for.
    return ObjectWriter(dates).field("letter", note.letter).field("accidental", note.accidental).done();
}

Json::Value toJson(const ChordSymbol& chord, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("root", chord.root)
        .field("quality", chord.quality)
        .field("rawQuality", chord.rawQuality)
        .field("bass", chord.bass)
        .done();
}

Json::Value toJson(const MusicalKey& key, const Json::DateCoding& dates)
{
    return ObjectWriter(dates).field("tonic", key.tonic).field("mode", key.mode).done();
}

void fromJson(const Json::Value& json, MusicalNote& note, const Json::DateCoding& dates)
{
    ObjectReader reader(json, dates);
    // Assigned without make(), which is why pitchClass() and signs() accept any 64-bit accidental
    // and semitone() any letter.
    note.letter = reader.required<QString>("letter");
    note.accidental = reader.required<long long>("accidental");
}

void fromJson(const Json::Value& json, ChordSymbol& chord, const Json::DateCoding& dates)
{
    ObjectReader reader(json, dates);
    chord.root = reader.required<MusicalNote>("root");
    // Read as stored and not derived from rawQuality, so a pair that disagrees stays that way:
    // symbol() writes the raw text, while voicing() goes by the quality.
    chord.quality = reader.optional<ChordQuality>("quality");
    chord.rawQuality = reader.required<QString>("rawQuality");
    chord.bass = reader.optional<MusicalNote>("bass");
}

void fromJson(const Json::Value& json, MusicalKey& key, const Json::DateCoding& dates)
{
    ObjectReader reader(json, dates);
    key.tonic = reader.required<MusicalNote>("tonic");
    key.mode = reader.required<MusicalMode>("mode");
}

}  // namespace zoduze

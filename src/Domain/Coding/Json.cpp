/*
 * Turns JSON text into a tree of values and back, keeping numbers as text so that no digit is
 * lost. Reading feeds RapidJSON's events to a builder that gathers open containers on a stack and
 * hands a finished one to its parent. One named member of the outermost object can be left
 * unbuilt, with its place in the text returned instead. That place comes from the full reader, or
 * from a quicker scan of quotes and brackets that falls back on the reader. Writing walks the tree
 * recursively, while compacting works on the text alone.
 */
#include "Domain/Coding/Json.h"
#include "Domain/Coding/JsonMembers.h"

#include <QHash>

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace zoduze::Json {

// ---- Object ----

Object::Object(std::vector<Member> members)
    : m_members(std::move(members))
{
}

// Scans in member order. The pointer leads into the member vector, so adding a member may leave it
// dangling.
const Value* Object::find(QStringView key) const
{
    for (const auto& member : m_members) {
        if (member.first == key) return &member.second;
    }
    return nullptr;
}

const Value* Object::find(QLatin1StringView key) const
{
    for (const auto& member : m_members) {
        if (member.first == key) return &member.second;
    }
    return nullptr;
}

Value* Object::find(QStringView key)
{
    for (auto& member : m_members) {
        if (member.first == key) return &member.second;
    }
    return nullptr;
}

// A replaced value keeps its member's old position, and a new key goes last, so the order of first
// insertion is what an unsorted write shows.
void Object::set(const QString& key, Value value)
{
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    m_members.emplace_back(key, std::move(value));
}

std::vector<Object::Member>::const_iterator Object::begin() const
{
    return m_members.begin();
}

std::vector<Object::Member>::const_iterator Object::end() const
{
    return m_members.end();
}

// Member order does not count. Equal sizes plus a match in `b` for every member of `a` prove
// equality as long as keys are unique within each object.
bool operator==(const Object& a, const Object& b)
{
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a) {
        const Value* other = b.find(key);
        if (!other || !(*other == value)) return false;
    }
    return true;
}

// ---- Value ----

Value Value::integer(long long value)
{
    return Number{QString::number(value)};
}

// JSON has no form for infinity or NaN, so they are refused. `to_chars` gives the shortest text
// that reads back as the same double, whatever the locale: 0.1 becomes "0.1".
Value Value::number(double value)
{
    if (!std::isfinite(value)) throw EncodingError(QStringLiteral("a number is infinite or not a number"));
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return Number{QString::fromLatin1(buffer, result.ptr - buffer)};
}

// Kept apart from `number` because widening first would expose the float's rounding: 0.1f comes
// out here as "0.1", but as a double it would be "0.10000000149011612".
Value Value::single(float value)
{
    if (!std::isfinite(value)) throw EncodingError(QStringLiteral("a number is infinite or not a number"));
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return Number{QString::fromLatin1(buffer, result.ptr - buffer)};
}

// A value that is not an object answers like an object without the key, so a null result does not
// tell the two apart.
const Value* Value::find(QStringView key) const
{
    if (!isObject()) return nullptr;
    return asObject().find(key);
}

bool operator==(const Value& a, const Value& b)
{
    return a.m_data == b.m_data;
}

QString DecodingError::message() const
{
    return QStringLiteral("The data couldn’t be read because it isn’t in the correct format.");
}

QString EncodingError::message() const
{
    return QStringLiteral("The data couldn’t be written because it isn’t in the correct format.");
}

// ---- Reader ----

namespace {

// Bounds the reader's recursion, and with it the depth of the tree that later recursive walks
// meet. 512 open containers are accepted and the next one is refused.
constexpr int maxDepth = 512;

// Builds the value tree from RapidJSON's SAX events.
// A member of the top-level object may be deferred: its value is read through, checked as any other, but
// not built, and only where its text lies is kept.
class TreeBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TreeBuilder> {
public:
    TreeBuilder() = default;
    TreeBuilder(const rapidjson::MemoryStream& stream, QLatin1StringView deferredKey)
        : m_stream(&stream)
        , m_deferredKey(deferredKey)
    {
    }

    bool Null() { return skipping() ? skippedScalar() : add(Value()); }
    bool Bool(bool b) { return skipping() ? skippedScalar() : add(Value(b)); }
    // Called instead of the typed number events because the reader runs with numbers as strings.
    // The digits are stored as written, so a long integer or decimal is not rounded through a
    // double.
    bool RawNumber(const char* text, rapidjson::SizeType length, bool)
    {
        return skipping() ? skippedScalar() : add(Number{QString::fromLatin1(text, qsizetype(length))});
    }
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        // A deferred string is not kept, but its surrogates are still checked. Returning false
        // from a handler makes the reader stop with an error.
        if (skipping()) return !hasLoneSurrogate(text, length) && skippedScalar();
        auto string = checkedText(text, length);
        return string && add(std::move(*string));
    }
    bool StartObject()
    {
        // Checked before the container is counted, so a refusal leaves the depth at the limit,
        // where `depthExceeded` finds it after the reader has stopped.
        if (depth() >= maxDepth) return false;
        if (skipping()) ++m_skippedDepth;
        else m_stack.push_back(Frame{Value(), {}, {}, true});
        return true;
    }
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        if (skipping()) return !hasLoneSurrogate(text, length);
        auto key = checkedText(text, length);
        if (!key) return false;
        // A stack of one means the key belongs to the outermost object, so the same name deeper
        // down is built as usual. If the key repeats, the later value's start and end overwrite
        // the earlier ones, matching the last-one-wins rule for built members.
        if (m_stream && m_stack.size() == 1 && *key == m_deferredKey) {
            m_skippedDepth = 0;
            m_deferredStart = m_stream->Tell();
            return true;
        }
        // The key waits in its own object's frame. A nested object gets a frame of its own, so the
        // outer key survives until the nested value is complete.
        m_stack.back().pendingKey = std::move(*key);
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return skipping() ? skippedClose() : close(); }
    bool StartArray()
    {
        if (depth() >= maxDepth) return false;
        if (skipping()) ++m_skippedDepth;
        else m_stack.push_back(Frame{Value(Array()), {}, {}, false});
        return true;
    }
    bool EndArray(rapidjson::SizeType) { return skipping() ? skippedClose() : close(); }

    // Moves the tree out, so it is to be called once, after a successful parse.
    Value takeRoot() { return std::move(m_root); }
    bool depthExceeded() const { return depth() >= maxDepth; }
    bool loneSurrogate() const { return m_loneSurrogate; }
    // Where the deferred member's value lies in the text, from its first byte to just after its last.
    std::pair<size_t, size_t> deferredValue() const { return {m_deferredStart, m_deferredEnd}; }

private:
    // An object's members as they arrive; a repeated key replaces the earlier value, as Object::set
    // does. Past a handful of members the keys are hashed, so that a huge object in a file from
    // outside does not cost a scan of every earlier key for each new one.
    class Members {
    public:
        void add(QString key, Value value)
        {
            if (Value* existing = find(key)) {
                *existing = std::move(value);
                return;
            }
            // At the seventeenth distinct key the sixteen stored ones are indexed in one go, and
            // from then on each new key is added to the index as well. An empty index therefore
            // means that the linear scan is still in use.
            if (m_index.isEmpty() && m_members.size() == linearLimit) {
                for (size_t i = 0; i < m_members.size(); ++i) m_index.insert(m_members[i].first, i);
            }
            // The current size is the position the new member is about to take. This has to come
            // before the next line, which moves the key away and grows the vector.
            if (!m_index.isEmpty()) m_index.insert(key, m_members.size());
            m_members.emplace_back(std::move(key), std::move(value));
        }

        Object take() { return Object(std::move(m_members)); }

    private:
        static constexpr size_t linearLimit = 16;

        // The pointer is good only until the next member is appended, so `add` uses it at once.
        Value* find(const QString& key)
        {
            if (!m_index.isEmpty()) {
                const auto at = m_index.constFind(key);
                return at == m_index.cend() ? nullptr : &m_members[*at].second;
            }
            for (auto& member : m_members) {
                if (member.first == key) return &member.second;
            }
            return nullptr;
        }

        std::vector<Object::Member> m_members;
        QHash<QString, size_t> m_index;
    };

    struct Frame {
        Value container;  // the array being read, or null while an object's members are gathered
        Members members;
        QString pendingKey;
        bool isObject = false;
    };

    // The counter is -1 when building, 0 when the deferred value is about to begin, and otherwise
    // the number of containers open inside it. For `[1,{}]` it goes 0, 1, 2, 1, 0 and then back to
    // -1; the scalar 1 ends nothing because the counter is 1 at that point.
    bool skipping() const { return m_skippedDepth >= 0; }
    // Containers inside the deferred value count towards the limit too. The -1 is raised to 0
    // first, since converted to `size_t` it would wrap round.
    size_t depth() const { return m_stack.size() + size_t(std::max(m_skippedDepth, 0)); }

    // The end of a value inside the deferred one, or of the deferred value itself.
    bool skippedScalar()
    {
        if (m_skippedDepth == 0) endDeferred();
        return true;
    }
    bool skippedClose()
    {
        if (--m_skippedDepth == 0) endDeferred();
        return true;
    }
    // Runs while the reader stands just past the value's last byte, so the stream position is the
    // end of the value, exclusive.
    void endDeferred()
    {
        m_skippedDepth = -1;
        m_deferredEnd = m_stream->Tell();
    }

    // Places a finished value: as the root when nothing is open, else under the pending key of the
    // innermost object or at the end of the innermost array. A deferred value does not come
    // through here, which is why its member is absent from the tree.
    bool add(Value value)
    {
        if (m_stack.empty()) {
            m_root = std::move(value);
            return true;
        }
        Frame& top = m_stack.back();
        if (top.isObject) top.members.add(std::move(top.pendingKey), std::move(value));
        else top.container.asArray().push_back(std::move(value));
        return true;
    }

    bool close()
    {
        Frame& top = m_stack.back();
        // The contents are moved out before the frame is popped, because `top` refers into the
        // stack. After the pop, `add` sees the parent as the innermost container.
        Value done = top.isObject ? Value(top.members.take()) : std::move(top.container);
        m_stack.pop_back();
        return add(std::move(done));
    }

    // The input's own bytes are checked as they are read, but a "\\u" escape of a lone surrogate (a low
    // one alone, or a high one not followed by a low one) comes out of the reader as an encoded surrogate,
    // which is no character at all.
    std::optional<QString> checkedText(const char* text, rapidjson::SizeType length)
    {
        if (hasLoneSurrogate(text, length)) return std::nullopt;
        return QString::fromUtf8(text, qsizetype(length));
    }

    bool hasLoneSurrogate(const char* text, rapidjson::SizeType length)
    {
        // The reader has checked every other sequence; an encoded surrogate is the lead byte 0xED followed
        // by 0xA0 to 0xBF.
        for (rapidjson::SizeType i = 0; i + 1 < length; ++i) {
            // For example, U+D800 is encoded as ED A0 80 and is caught, while U+D7FF, the last
            // character before the surrogates, is ED 9F BF and passes. The flag lets `parseWith`
            // name the cause.
            if (static_cast<unsigned char>(text[i]) == 0xED && static_cast<unsigned char>(text[i + 1]) >= 0xA0) {
                m_loneSurrogate = true;
                return true;
            }
        }
        return false;
    }

    std::vector<Frame> m_stack;
    Value m_root;
    bool m_loneSurrogate = false;
    const rapidjson::MemoryStream* m_stream = nullptr;
    QLatin1StringView m_deferredKey;
    int m_skippedDepth = -1;  // below zero while no deferred value is being read through
    size_t m_deferredStart = 0;
    size_t m_deferredEnd = 0;
};

Value parseWith(TreeBuilder& builder, rapidjson::MemoryStream& stream)
{
    rapidjson::Reader reader;
    // The first flag routes numbers to `RawNumber`. The second makes the reader reject malformed
    // UTF-8, which the surrogate check relies on when it looks at just two bytes.
    constexpr unsigned flags = rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag;
    rapidjson::ParseResult result = reader.Parse<flags>(stream, builder);
    if (result.IsError()) {
        // When a handler stops the parse, RapidJSON's own code says only that it was terminated,
        // so the builder's reasons are asked for first.
        if (builder.depthExceeded()) throw DecodingError(QStringLiteral("nesting is too deep"));
        if (builder.loneSurrogate())
            throw DecodingError(
                QStringLiteral("invalid JSON at offset %1: a string escapes a lone surrogate").arg(result.Offset()));
        throw DecodingError(QStringLiteral("invalid JSON at offset %1: %2")
                                .arg(result.Offset())
                                .arg(QString::fromUtf8(rapidjson::GetParseError_En(result.Code()))));
    }
    return builder.takeRoot();
}

}  // namespace

Value parse(const QByteArray& utf8)
{
    TreeBuilder builder;
    rapidjson::MemoryStream stream(utf8.constData(), size_t(utf8.size()));
    return parseWith(builder, stream);
}

// Reads the whole text but leaves `key` out of the returned tree and puts the place of its value
// in `deferred`. Without such a member the span is empty, at offset 0.
Value parse(const QByteArray& utf8, QLatin1StringView key, Span& deferred)
{
    rapidjson::MemoryStream stream(utf8.constData(), size_t(utf8.size()));
    // The builder keeps a pointer to this stream and asks it for positions, so it has to be the
    // very stream that is parsed and must outlive the builder's use.
    TreeBuilder builder(stream, key);
    Value root = parseWith(builder, stream);
    auto [start, end] = builder.deferredValue();
    // The member's text begins after its key's closing quote: the colon and any white space come first.
    while (start < end
           && (utf8[qsizetype(start)] == ':' || std::isspace(static_cast<unsigned char>(utf8[qsizetype(start)]))))
        ++start;
    // In `{"a": 5}` with key "a", the recorded start is 4, just after the key; skipping the colon
    // and the space gives 6. The end is 7, so the span is offset 6, size 1.
    deferred = Span{qsizetype(start), qsizetype(end - start)};
    return root;
}

namespace {

// Just the four characters JSON allows as white space, independent of the locale.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

qsizetype skipSpace(QByteArrayView text, qsizetype at)
{
    while (at < text.size() && isSpace(text[at])) ++at;
    return at;
}

// Just past the string whose opening quote is at `at`; -1 when it never closes. A quote closes it unless an odd
// run of backslashes escapes it.
qsizetype skipString(QByteArrayView text, qsizetype at)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* from = begin + at + 1;
    while (from < end) {
        const auto* quote = static_cast<const char*>(std::memchr(from, '"', size_t(end - from)));
        if (!quote) return -1;
        const char* run = quote;
        while (run > from && run[-1] == '\\') --run;
        // An even run means the backslashes escape one another and the quote is real: `\\"` closes
        // the string, `\"` does not. The run is not counted back past `from`, whose preceding
        // character is always a quote.
        if ((quote - run) % 2 == 0) return quote - begin + 1;
        from = quote + 1;
    }
    return -1;
}

// Just past the value that begins at `at`, taken by its brackets and strings alone; -1 when it never ends.
qsizetype skipValue(QByteArrayView text, qsizetype at)
{
    if (at >= text.size()) return -1;
    const char first = text[at];
    if (first == '"') return skipString(text, at);
    // A number or literal runs to the next white space, comma or closing bracket and is not
    // checked, so `tru` passes. An empty run, as in `{"a":,}`, gives -1.
    if (first != '{' && first != '[') {
        qsizetype end = at;
        while (end < text.size() && !isSpace(text[end]) && text[end] != ',' && text[end] != '}' && text[end] != ']')
            ++end;
        return end == at ? -1 : end;
    }
    // Both kinds of bracket share one counter, so this finds where a well-formed value ends but
    // does not prove that it is well formed.
    qsizetype depth = 0;
    for (qsizetype i = at; i < text.size(); ++i) {
        switch (text[i]) {
        case '"':
            i = skipString(text, i);
            if (i < 0) return -1;
            // `skipString` returns the position after the closing quote, and the loop is about to
            // add one; stepping back keeps that character from being missed.
            --i;
            break;
        case '{':
        case '[': ++depth; break;
        case '}':
        case ']':
            if (--depth == 0) return i + 1;
            break;
        default: break;
        }
    }
    return -1;
}

// Where the value of the outermost object's one member named `key` lies, when the text takes apart that way.
std::optional<Span> memberValue(QByteArrayView text, QLatin1StringView key)
{
    const std::optional<std::vector<MemberText>> members = outerMembers(text);
    if (!members) return std::nullopt;
    const QByteArrayView name(key.data(), key.size());
    std::optional<Span> found;
    for (const MemberText& member : *members) {
        if (member.key != name) continue;
        // With a repeated key the scan gives up and leaves the choice to the full reader, which
        // takes the last.
        if (found) return std::nullopt;
        found = member.value;
    }
    return found;
}

}  // namespace

// Splits the outermost object without reading its values. It gives nothing when the text does not
// open with a brace or a member cannot be delimited, and an empty list for `{}`. The closing brace
// and whatever follows are not looked at, so a result does not mean the text is valid JSON.
std::optional<std::vector<MemberText>> outerMembers(QByteArrayView text)
{
    qsizetype at = skipSpace(text, 0);
    if (at >= text.size() || text[at] != '{') return std::nullopt;
    at = skipSpace(text, at + 1);
    std::vector<MemberText> members;
    while (at < text.size() && text[at] == '"') {
        const qsizetype keyEnd = skipString(text, at);
        if (keyEnd < 0) return std::nullopt;
        // Drops both quotes: in `{"a":1}` the key opens at 1 and `keyEnd` is 4, which leaves one
        // byte from offset 2.
        const QByteArrayView keyText = text.sliced(at + 1, keyEnd - at - 2);
        // An escaped key may spell any name: only the whole reader tells.
        if (keyText.contains('\\')) return std::nullopt;
        at = skipSpace(text, keyEnd);
        if (at >= text.size() || text[at] != ':') return std::nullopt;
        at = skipSpace(text, at + 1);
        const qsizetype valueEnd = skipValue(text, at);
        if (valueEnd < 0) return std::nullopt;
        members.push_back(MemberText{keyText, Span{at, valueEnd - at}});
        at = skipSpace(text, valueEnd);
        if (at >= text.size() || text[at] != ',') break;
        at = skipSpace(text, at + 1);
    }
    return members;
}

// Gives the same tree and span as `parse` with a deferred key, but skips checking the deferred
// value: `[tru]` there goes unnoticed, so whoever reads the span must parse it. A missing,
// repeated or escaped key sends the text through the full reader instead.
Value parseLeavingUnchecked(const QByteArray& utf8, QLatin1StringView key, Span& deferred)
{
    const std::optional<Span> member = memberValue(QByteArrayView(utf8), key);
    if (!member) return parse(utf8, key, deferred);
    // Standing `null` in for the value keeps the remaining text valid JSON, so the reader checks
    // everything else. The four extra bytes reserved are for that word.
    QByteArray rest;
    rest.reserve(utf8.size() - member->size + 4);
    rest.append(QByteArrayView(utf8).first(member->offset))
        .append("null")
        .append(QByteArrayView(utf8).sliced(member->offset + member->size));
    Value root;
    try {
        root = parse(rest);
    } catch (const DecodingError&) {
        // Its errors name offsets in the text as given.
        return parse(utf8, key, deferred);
    }
    std::vector<Object::Member> members;
    for (const auto& [name, value] : root.asObject())
        if (name != key) members.emplace_back(name, value);
    // The span refers to the original text, not to the shortened copy that was parsed.
    deferred = *member;
    return Value(Object(std::move(members)));
}

// ---- Writer ----

namespace {

// Appends to one buffer as it walks the tree; `depth` serves the indentation alone. The options
// are held by reference and must outlive the writer.
class Writer {
public:
    explicit Writer(const WriteOptions& options)
        : m_options(options)
    {
    }

    void value(const Value& v, int depth)
    {
        switch (v.type()) {
        case Type::Null: m_out += "null"; break;
        case Type::Boolean: m_out += v.asBool() ? "true" : "false"; break;
        // The stored text is written back unchanged, so a number read from a file keeps its exact
        // spelling.
        case Type::Number: m_out += v.numberText().toLatin1(); break;
        case Type::String: string(v.asString()); break;
        case Type::Array: array(v.asArray(), depth); break;
        case Type::Object: object(v.asObject(), depth); break;
        }
    }

    QByteArray take() { return std::move(m_out); }

private:
    void newline(int depth)
    {
        if (!m_options.indented) return;
        m_out += '\n';
        m_out.append(QByteArray(depth * 2, ' '));
    }

    void array(const Array& items, int depth)
    {
        m_out += '[';
        // An empty array stays `[]` even when indenting, instead of being spread over two lines.
        if (items.empty()) {
            m_out += ']';
            return;
        }
        bool first = true;
        for (const Value& item : items) {
            if (!first) m_out += ',';
            first = false;
            newline(depth + 1);
            value(item, depth + 1);
        }
        newline(depth);
        m_out += ']';
    }

    void object(const Object& members, int depth)
    {
        m_out += '{';
        if (members.empty()) {
            m_out += '}';
            return;
        }
        // Pointers are sorted rather than members, so the object's own order is untouched. The
        // comparison goes by UTF-16 code units, not by language: "B" comes before "a".
        std::vector<const Object::Member*> ordered;
        ordered.reserve(size_t(members.size()));
        for (const auto& member : members) ordered.push_back(&member);
        if (m_options.sortedKeys) {
            std::sort(ordered.begin(), ordered.end(),
                      [](const Object::Member* a, const Object::Member* b) { return a->first < b->first; });
        }
        bool first = true;
        for (const Object::Member* member : ordered) {
            if (!first) m_out += ',';
            first = false;
            newline(depth + 1);
            string(member->first);
            m_out += m_options.indented ? " : " : ":";
            value(member->second, depth + 1);
        }
        newline(depth);
        m_out += '}';
    }

    void string(const QString& text)
    {
        static const char hex[] = "0123456789abcdef";
        const QByteArray utf8 = text.toUtf8();
        m_out += '"';
        for (char ch : utf8) {
            // Unsigned, because bytes of multi-byte characters are 0x80 and up; as negative chars
            // they would pass the test for control characters below. They are copied as they are.
            const auto c = static_cast<unsigned char>(ch);
            switch (c) {
            case '"': m_out += "\\\""; break;
            case '\\': m_out += "\\\\"; break;
            case '/':
                if (m_options.escapeSlashes) m_out += "\\/";
                else m_out += '/';
                break;
            case '\b': m_out += "\\b"; break;
            case '\f': m_out += "\\f"; break;
            case '\n': m_out += "\\n"; break;
            case '\r': m_out += "\\r"; break;
            case '\t': m_out += "\\t"; break;
            default:
                if (c < 0x20) {
                    m_out += "\\u00";
                    m_out += hex[c >> 4];
                    m_out += hex[c & 0xF];
                } else {
                    m_out += ch;
                }
            }
        }
        m_out += '"';
    }

    const WriteOptions& m_options;
    QByteArray m_out;
};

}  // namespace

QByteArray write(const Value& value, const WriteOptions& options)
{
    Writer writer(options);
    writer.value(value, 0);
    return writer.take();
}

// Removes white space outside strings without parsing, so numbers, escapes and member order stay
// byte for byte. The text is not validated.
QByteArray compacted(const QByteArray& json)
{
    // Bytes are only ever dropped, so the input's size is enough; the unused tail is cut off at
    // the end.
    QByteArray out(json.size(), Qt::Uninitialized);
    char* next = out.data();
    bool inString = false;
    bool escaped = false;
    for (const char c : json) {
        if (inString) {
            // An escaped character is passed over whatever it is. Otherwise the quote in `"a\" b"`
            // would seem to end the string, and the space after it would be lost.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            continue;
        } else if (c == '"') {
            inString = true;
        }
        *next++ = c;
    }
    out.truncate(next - out.constData());
    return out;
}

}  // namespace zoduze::Json

#pragma once

#include "Foundation/StudioError.h"

#include <QString>

#include <utility>
#include <variant>
#include <vector>

// The one JSON layer of the system: a small value tree, a strict reader and a writer.
// Numbers keep their exact text in both directions, so decimals and 64-bit integers never pass
// through a double.
namespace zoduze::Json {

class Value;

using Array = std::vector<Value>;

// Members in insertion order; the writer sorts them when asked. Setting an existing key replaces it.
class Object {
public:
    using Member = std::pair<QString, Value>;

    Object() = default;
    // Members whose keys are already known to differ, kept in their order.
    explicit Object(std::vector<Member> members);

    const Value* find(QStringView key) const;
    Value* find(QStringView key);
    const Value* find(QLatin1StringView key) const;
    void set(const QString& key, Value value);
    bool contains(QStringView key) const { return find(key) != nullptr; }
    // Defined after Value: the size of a member depends on the complete Value.
    qsizetype size() const;
    bool empty() const;

    std::vector<Member>::const_iterator begin() const;
    std::vector<Member>::const_iterator end() const;

    friend bool operator==(const Object&, const Object&);

private:
    std::vector<Member> m_members;
};

// A JSON number held as its exact text.
struct Number {
    QString text;
    friend bool operator==(const Number&, const Number&) = default;
};

enum class Type { Null, Boolean, Number, String, Array, Object };

class Value {
public:
    Value() = default;  // null
    Value(std::nullptr_t) {}
    Value(const char*) = delete;  // would silently become a boolean
    explicit Value(bool value)
        : m_data(value)
    {
    }
    Value(Number number)
        : m_data(std::move(number))
    {
    }
    Value(QString text)
        : m_data(std::move(text))
    {
    }
    Value(Array array)
        : m_data(std::move(array))
    {
    }
    Value(Object object)
        : m_data(std::move(object))
    {
    }

    static Value integer(long long value);
    // Shortest text that reads back to the same double; throws EncodingError when not finite.
    static Value number(double value);
    // Shortest text that reads back to the same float; throws EncodingError when not finite.
    static Value single(float value);

    Type type() const { return Type(m_data.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Boolean; }
    bool isNumber() const { return type() == Type::Number; }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }

    // Accessors assume the matching type; check first.
    bool asBool() const { return std::get<bool>(m_data); }
    const QString& numberText() const { return std::get<Number>(m_data).text; }
    const QString& asString() const { return std::get<QString>(m_data); }
    const Array& asArray() const { return std::get<Array>(m_data); }
    Array& asArray() { return std::get<Array>(m_data); }
    const Object& asObject() const { return std::get<Object>(m_data); }
    Object& asObject() { return std::get<Object>(m_data); }

    // Member lookup on an object; nullptr for a missing key or when this is not an object.
    const Value* find(QStringView key) const;

    // Structural equality (numbers by their text).
    friend bool operator==(const Value&, const Value&);

private:
    std::variant<std::monostate, bool, Number, QString, Array, Object> m_data;
};

inline qsizetype Object::size() const
{
    return qsizetype(m_members.size());
}

inline bool Object::empty() const
{
    return m_members.empty();
}

struct WriteOptions {
    bool sortedKeys = true;
    bool escapeSlashes = false;
    bool indented = true;
};

// Parsing failed or a value did not have the expected form.
class DecodingError : public StudioError {
public:
    explicit DecodingError(QString detail)
        : m_detail(std::move(detail))
    {
    }
    QString message() const override;
    const QString& detail() const { return m_detail; }

private:
    QString m_detail;
};

// A value could not be written (a number that is infinite or not a number).
class EncodingError : public StudioError {
public:
    explicit EncodingError(QString detail)
        : m_detail(std::move(detail))
    {
    }
    QString message() const override;
    const QString& detail() const { return m_detail; }

private:
    QString m_detail;
};

// Strict UTF-8 JSON text to a value; throws DecodingError. Nesting deeper than 512 levels is refused.
Value parse(const QByteArray& utf8);

// Where a part of a text lies, in bytes.
struct Span {
    qsizetype offset = 0;
    qsizetype size = 0;
};

// As parse, except that the value of the top-level object's member `key` is only checked to be well-formed
// JSON, never built: it is left out of the result, and `deferred` says where its text lies in `utf8` (an empty
// span when there is no such member). A large member read only now and then costs no tree this way.
Value parse(const QByteArray& utf8, QLatin1StringView key, Span& deferred);

// As parse with a deferred member, except that the member's value is not checked at all: its extent is found
// from its brackets and strings alone, in one pass over its bytes, and what it holds is for its own decoding to
// refuse when it is read. All the rest of the text is checked as parse checks it. A text this cannot take apart
// that way (no object, the member missing or given twice, a key written with escapes, anything left open) is
// read by parse instead, with its checks and errors.
Value parseLeavingUnchecked(const QByteArray& utf8, QLatin1StringView key, Span& deferred);
QByteArray write(const Value& value, const WriteOptions& options = {});

// The same JSON text without the white space between its tokens; what a string holds is kept as it is. Of the
// text `write` made indented, this is the very text it makes compact with the same other options, at the cost of
// one pass over the bytes instead of coding the value again.
QByteArray compacted(const QByteArray& json);

}  // namespace zoduze::Json

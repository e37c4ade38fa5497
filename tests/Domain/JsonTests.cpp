/*
 * Checks the JSON reader and writer and the typed value forms built on them, mostly through tables
 * of texts run row by row. The reader tests fix which texts are refused, that numbers keep their
 * spelling, and how one member can be set aside as a span instead of being built. The writer tests
 * compare exact bytes, so key order, escapes and indentation are part of what is expected. The
 * value tests decode a text to a C++ type and, for many forms, write it back through toJson and
 * the compact helper. The tests share no state beyond the two small helpers and can run in any
 * order.
 */
#include "Domain/Coding/JsonCoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace zoduze;

namespace {

// The byte array is built from a null-terminated string, so a text given here ends at its first
// zero byte.
Json::Value parse(const char* text)
{
    return Json::parse(QByteArray(text));
}

// Sorting the keys makes the expected bytes independent of the order in which a test filled its
// object.
QByteArray compact(const Json::Value& value, bool escapeSlashes = false)
{
    return Json::write(value, {.sortedKeys = true, .escapeSlashes = escapeSlashes, .indented = false});
}

}  // namespace

// Covers the grammar and the limits of what a text may hold. Number range is treated unevenly on
// purpose of the rows: 1e-400, too small for a double, is accepted, while 1e400 is refused.
// Surrogate escapes must come in pairs, in keys as well as in values.
TEST(JsonReader, AcceptsAndRejectsText)
{
    struct Row {
        const char* text;
        bool valid;
    };
    const Row rows[] = {
        {R"({"a":[1,2.5,-0,1e-400,"x",true,false,null]})", true},
        {"[1e400]", false},  // beyond every number type we read
        {"  [ ]  ", true},
        {"{\"a\":1,}", false},
        {"[1] x", false},
        {"'single'", false},
        {"\"\xC3\x28\"", false},       // invalid UTF-8
        {"\"\\ud800\"", false},        // lone surrogate escape
        {"\"\\udc00\"", false},        // a low surrogate alone
        {"\"a\\ud800b\"", false},      // a high surrogate not followed by a low one
        {"{\"\\udfff\":1}", false},    // in a key
        {"\"\\ud83c\\udfb8\"", true},  // a pair is one character
        {"01", false},
        {"", false},
    };
    for (const Row& row : rows) {
        // Names the failing text in the report, since the rows share the same expectations below.
        SCOPED_TRACE(row.text);
        if (row.valid) {
            EXPECT_NO_THROW(parse(row.text));
        } else {
            EXPECT_THROW(parse(row.text), Json::DecodingError);
        }
    }
}

// A number must not pass through a machine type while it is read. A double would turn 1e-400 into
// 0 and round the long fraction, an integer would drop the sign of -0, and the last number is one
// above the largest signed 64-bit value.
TEST(JsonReader, KeepsNumberTextExactly)
{
    auto value = parse("[33.333333333333333333, 1e-400, -0, 9223372036854775808]");
    const auto& items = value.asArray();
    EXPECT_EQ(items[0].numberText(), QStringLiteral("33.333333333333333333"));
    EXPECT_EQ(items[1].numberText(), QStringLiteral("1e-400"));
    EXPECT_EQ(items[2].numberText(), QStringLiteral("-0"));
    EXPECT_EQ(items[3].numberText(), QStringLiteral("9223372036854775808"));
}

// Nesting has a limit, so that a hostile depth ends in a DecodingError. The two sizes bracket that
// limit without fixing it: 100 levels must be read and 600 must be refused, though both texts are
// well formed.
TEST(JsonReader, RefusesExcessiveNesting)
{
    QByteArray deep(600, '[');
    deep.append(QByteArray(600, ']'));
    EXPECT_THROW(Json::parse(deep), Json::DecodingError);
    QByteArray fine(100, '[');
    fine.append(QByteArray(100, ']'));
    EXPECT_NO_THROW(Json::parse(fine));
}

TEST(JsonReader, RepeatedKeysKeepTheLastValueInTheFirstPlace)
{
    // Small objects and wide ones (whose keys the reader hashes) behave alike.
    for (int width : {3, 40}) {
        SCOPED_TRACE(width);
        QByteArray text = "{";
        // Leaves a trailing comma after the last key, which is valid because more members are
        // appended next. Width must be at least 3, as k0, k1 and k2 are all looked up below.
        for (int i = 0; i < width; ++i) text += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
        text += "\"k1\":\"again\",\"k0\":null,\"last\":true}";
        // Held by value, because the parsed tree is a temporary that is gone after this statement.
        const Json::Object object = Json::parse(text).asObject();
        // The repeated k1 and k0 add no entries. For width 3 the members are k0, k1, k2 and last,
        // which makes 4.
        ASSERT_EQ(object.size(), width + 1);
        // The null for k0 came near the end of the text, yet it stands at the front, where the key
        // was first seen.
        EXPECT_EQ(object.begin()->first, QStringLiteral("k0"));
        EXPECT_TRUE(object.begin()->second.isNull());
        EXPECT_EQ(object.find(u"k1")->asString(), QStringLiteral("again"));
        EXPECT_EQ(object.find(u"k2")->numberText(), QStringLiteral("2"));
        EXPECT_EQ((object.end() - 1)->first, QStringLiteral("last"));
    }
}

// A deferred member is left out of the value, its text's span given instead. The checking reader reads it
// through: text it refuses anywhere is refused the same. Leaving it unchecked takes its extent from its brackets
// and strings alone, so what is inside it is refused only when it is read, while a fault anywhere else, or one
// that leaves the member open, is refused as the checking reader refuses it; texts it cannot take apart that way
// are read by the checking reader.
TEST(JsonReader, ADeferredMemberIsCheckedOrOnlyFoundButNotBuilt)
{
    // An empty string and a null mean different things here: empty says the text is read but has
    // no such member, null says the whole text is refused.
    struct Row {
        const char* text;
        const char* checked;    // the member's text as the checking reader finds it; null when refused
        const char* unchecked;  // the same, leaving it unchecked
    };
    const Row rows[] = {
        {R"({"a":1,"doc":{"b":[1,{"c":"\u00e9","d":"}]\""}]},"z":true})", R"({"b":[1,{"c":"\u00e9","d":"}]\""}]})",
         R"({"b":[1,{"c":"\u00e9","d":"}]\""}]})"},
        {"{ \"doc\" :\n [ ] , \"a\":1}", "[ ]", "[ ]"},
        {R"({"a":1,"doc":"text"})", R"("text")", R"("text")"},
        {R"({"doc":-2.50})", "-2.50", "-2.50"},
        {R"({"doc":{"a":"x\\","b":"\\\"}"},"z":1})", R"({"a":"x\\","b":"\\\"}"})", R"({"a":"x\\","b":"\\\"}"})"},
        {R"({"a":{"doc":1}})", "", ""},  // only a member of the outermost object is deferred
        {R"({"a":1})", "", ""},
        {"[1]", "", ""},
        {R"({"doc":{"b":"\ud800"},"a":1})", nullptr, R"({"b":"\ud800"})"},
        {R"({"doc":{"\udfff":1}})", nullptr, R"({"\udfff":1})"},
        {R"({"doc":[1,],"a":1})", nullptr, "[1,]"},
        {"{\"doc\":\"\xC3\x28\"}", nullptr, "\"\xC3\x28\""},
        {R"({"doc":{"a" 1 ]})", nullptr, R"({"a" 1 ])"},
        {R"({"doc":{"a":1})", nullptr, nullptr},
        {R"({"doc":{"a":"}"},"z":[1,]})", nullptr, nullptr},
        {"{\"doc\":{},\"z\":\"\xC3\x28\"}", nullptr, nullptr},
        {R"({"doc":{} "z":1})", nullptr, nullptr},
        {R"({"doc":{}}x)", nullptr, nullptr},
        {R"({"do\u0063":[1,]})", nullptr, nullptr},  // an escaped key: read by the checking reader
        {R"({"doc":1,"doc":[1,]})", nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const QByteArray text(row.text);
        // Starts out of range, so a parse that finds no member must still set the span: rows with
        // an empty text need a size of 0, and slicing with -1 would be invalid.
        Json::Span span{-1, -1};
        // Stays empty when the checking reader refuses the text. The last step of the loop uses
        // that to choose what to compare.
        std::optional<Json::Value> deferring;
        if (!row.checked) {
            // Deferring must not hide a fault: a text refused when read whole is refused too when
            // the member is set aside.
            EXPECT_THROW(Json::parse(text), Json::DecodingError);
            EXPECT_THROW(Json::parse(text, QLatin1StringView("doc"), span), Json::DecodingError);
        } else {
            const Json::Value whole = Json::parse(text);
            deferring = Json::parse(text, QLatin1StringView("doc"), span);
            EXPECT_EQ(text.sliced(span.offset, span.size), QByteArray(row.checked));
            // A size of 0 means nothing was set aside, so the tree must be complete. A present
            // member cannot have this size, since the shortest JSON value takes one character.
            if (span.size == 0) {
                EXPECT_EQ(*deferring, whole);
            } else {
                // Builds the expected tree by copying the whole one without the deferred key,
                // which also keeps the other members in their order.
                Json::Object rest;
                for (const auto& [key, value] : whole.asObject())
                    if (key != u"doc") rest.set(key, value);
                EXPECT_EQ(*deferring, Json::Value(rest));
                // The span must cover the member exactly: read alone, its text gives the same
                // value that the full parse found under the key.
                EXPECT_EQ(Json::parse(text.sliced(span.offset, span.size)), *whole.find(u"doc"));
            }
        }

        // A fresh span, so a result left by the checking reader cannot pass for one set by this
        // call.
        Json::Span found{-1, -1};
        if (!row.unchecked) {
            EXPECT_THROW(Json::parseLeavingUnchecked(text, QLatin1StringView("doc"), found), Json::DecodingError);
            continue;
        }
        const Json::Value read = Json::parseLeavingUnchecked(text, QLatin1StringView("doc"), found);
        EXPECT_EQ(text.sliced(found.offset, found.size), QByteArray(row.unchecked));
        // Where both readers accept the text, they must agree on what remains.
        if (deferring) {
            EXPECT_EQ(read, *deferring);
        } else {
            // The checking reader refused this text but the other one did not, so the fault has to
            // be inside the member. For {"doc":[1,],"a":1} the span is [1,], and reading that
            // slice alone must throw.
            EXPECT_THROW(Json::parse(text.sliced(found.offset, found.size)), Json::DecodingError);
        }
    }

    // The nesting limit belongs to the checking reader. Finding the extent by brackets alone
    // passes the same 600 levels, and the member is then 600 opening plus 600 closing brackets,
    // 1200 bytes.
    QByteArray deep = "{\"doc\":" + QByteArray(600, '[') + QByteArray(600, ']') + "}";
    Json::Span span;
    EXPECT_THROW(Json::parse(deep, QLatin1StringView("doc"), span), Json::DecodingError);
    EXPECT_NO_THROW(Json::parseLeavingUnchecked(deep, QLatin1StringView("doc"), span));
    EXPECT_EQ(span.size, 1200);
}

TEST(JsonWriter, SortsEscapesAndIndents)
{
    Json::Object object;
    object.set(QStringLiteral("b"), QStringLiteral("a/b \"q\" \\ \n\x01 é"));
    object.set(QStringLiteral("a"), Json::Array{Json::Value::integer(1), Json::Value(true), Json::Value()});
    object.set(QStringLiteral("C"), Json::Object());
    const Json::Value value(object);

    EXPECT_EQ(compact(value), QByteArray(R"({"C":{},"a":[1,true,null],"b":"a/b \"q\" \\ \n\u0001 é"})"));
    // The option changes the slash alone: a/b becomes a\/b and all other bytes stay as before.
    EXPECT_EQ(compact(value, true), QByteArray(R"({"C":{},"a":[1,true,null],"b":"a\/b \"q\" \\ \n\u0001 é"})"));
    // Without sorting, members come out in the order in which they were set: b, a, C.
    EXPECT_EQ(Json::write(value, {.sortedKeys = false, .escapeSlashes = false, .indented = false}),
              QByteArray(R"({"b":"a/b \"q\" \\ \n\u0001 é","a":[1,true,null],"C":{}})"));
    // Empty options show the defaults: output is indented, two spaces a level, with no line break
    // at the end.
    EXPECT_EQ(Json::write(Json::Array{Json::Value::integer(1)}, {}), QByteArray("[\n  1\n]"));
    // What was written reads back to the same tree.
    EXPECT_EQ(Json::parse(Json::write(value)), value);
}

// Compacting works on text, so it must tell layout from string content. It has to give byte for
// byte what writing the same tree compactly gives.
TEST(JsonWriter, CompactingIndentedTextGivesTheCompactText)
{
    // Spaces, quotes and backslashes inside strings (a string ending in a backslash, a key with spaces) must stay.
    Json::Object inner;
    inner.set(QStringLiteral("a key : with spaces"), QStringLiteral("  two  spaces \\"));
    inner.set(QStringLiteral("z"), Json::Array{Json::Object(), Json::Array{}, Json::Value::number(-1.5e-7)});
    Json::Object object;
    object.set(QStringLiteral("text"), QStringLiteral("line\n\t\"quoted\" a/b \\\" end \\"));
    object.set(QStringLiteral("inner"), inner);
    object.set(QStringLiteral("list"), Json::Array{Json::Value(false), Json::Value(), QStringLiteral(" ")});
    const Json::Value value(object);
    // Both settings are needed because compacting must keep an escaped slash as it finds it,
    // neither undoing nor adding the escape.
    for (const bool escapeSlashes : {false, true}) {
        SCOPED_TRACE(escapeSlashes);
        // Leaves indented at its default, which is on. Keys are sorted on this side too, since
        // compacting is compared with sorted output.
        const QByteArray indented = Json::write(value, {.sortedKeys = true, .escapeSlashes = escapeSlashes});
        EXPECT_EQ(Json::compacted(indented), compact(value, escapeSlashes));
    }
}

// A number is written with the fewest digits that read back to the same value, and a whole number
// has no fraction part.
TEST(JsonWriter, NumbersAreShortestRoundTrip)
{
    EXPECT_EQ(compact(Json::Value::number(0.1)), QByteArray("0.1"));
    EXPECT_EQ(compact(Json::Value::number(5.0)), QByteArray("5"));
    // A single must be shortened as a float. Widened to a double first, 0.1f would be written as
    // 0.10000000149011612.
    EXPECT_EQ(compact(Json::Value::single(0.1f)), QByteArray("0.1"));
    EXPECT_EQ(compact(Json::Value::single(0.3f)), QByteArray("0.3"));
    EXPECT_EQ(compact(Json::Value::number(1.0 / 3.0)), QByteArray("0.3333333333333333"));
    // JSON has no spelling for NaN or infinity, so making the value already fails and no such
    // number can reach the writer.
    EXPECT_THROW(Json::Value::number(std::nan("")), Json::EncodingError);
    EXPECT_THROW(Json::Value::number(std::numeric_limits<double>::infinity()), Json::EncodingError);
    EXPECT_THROW(Json::Value::single(std::numeric_limits<float>::quiet_NaN()), Json::EncodingError);
}

// Either letter case is read, but the hyphenated form of 36 characters is required. The braced
// form is refused although QUuid::toString gives it by default.
TEST(ValueForms, Uuids)
{
    struct Row {
        const char* text;
        bool valid;
    };
    const Row rows[] = {
        {"\"0f8fad5b-d9cb-469f-a165-70867728950e\"", true},    {"\"0F8FAD5B-D9CB-469F-A165-70867728950E\"", true},
        {"\"{0F8FAD5B-D9CB-469F-A165-70867728950E}\"", false}, {"\"0F8FAD5BD9CB469FA16570867728950E\"", false},
        {"\"0F8FAD5B-D9CB-469F-A165-70867728950\"", false},    {"\"0F8FAD5B-D9CB-469F-A165-70867728950G\"", false},
        {"\"0F8FAD5B_D9CB-469F-A165-70867728950E\"", false},   {"42", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        if (!row.valid) {
            EXPECT_THROW(Json::decode<QUuid>(QByteArray(row.text)), Json::DecodingError);
            continue;
        }
        const QUuid id = Json::decode<QUuid>(QByteArray(row.text));
        // Both valid rows spell the same id in different case, so one expected text serves them;
        // writing uses capitals.
        EXPECT_EQ(compact(toJson(id)), QByteArray("\"0F8FAD5B-D9CB-469F-A165-70867728950E\""));
    }
}

// Integers are read exactly or refused: no rounding, no wrapping, no conversion from strings or
// booleans. An exponent is fine when the result is whole and in range, so 92233720368547758070e-1
// gives 9223372036854775807. The row ending in e2 is about 5.4e39; its product kept to 128 bits
// would wrap round to 4, so the scaling has to notice overflow.
TEST(ValueForms, IntegersAreStrictSigned64)
{
    struct Row {
        const char* text;
        std::optional<long long> value;
    };
    const Row rows[] = {
        {"0", 0},
        {"-9223372036854775808", std::numeric_limits<long long>::min()},
        {"9223372036854775807", std::numeric_limits<long long>::max()},
        {"9223372036854775808", std::nullopt},
        {"92233720368547758070e-1", std::numeric_limits<long long>::max()},
        {"200000000000000000000479872207735932700", std::nullopt},
        {"54445178707350154154139937189082913833e2", std::nullopt},
        {"1e19", std::nullopt},
        {"1.5", std::nullopt},
        {"\"1\"", std::nullopt},
        {"true", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Asks whether a value is expected, not whether it is non-zero, so the row for 0 takes
        // this branch.
        if (row.value) {
            EXPECT_EQ(Json::decode<long long>(QByteArray(row.text)), *row.value);
        } else {
            EXPECT_THROW(Json::decode<long long>(QByteArray(row.text)), Json::DecodingError);
        }
    }
}

TEST(ValueForms, Decimals)
{
    auto decimal = [](const char* text) { return Json::decode<Decimal>(QByteArray(text)); };
    // This sum must be exactly 100, which is why these values are not held as binary fractions.
    EXPECT_EQ(decimal("33.33") + decimal("33.33") + decimal("33.34"), Decimal(100));
    // Equality goes by value: trailing zeros in the text make no difference.
    EXPECT_EQ(decimal("50"), decimal("50.0"));
    EXPECT_EQ(decimal("2.5"), decimal("2.50"));
    EXPECT_EQ(compact(toJson(decimal("33.333333333333333333"))), QByteArray("33.333333333333333333"));

    struct Row {
        const char* text;
        const char* written;  // nullptr: refused
    };
    // Writing uses plain digits without exponent or trailing zeros, so 1.5E-3 becomes 0.0015, and
    // zero loses its sign. A number of 38 significant digits is kept in full, one of 40 is refused
    // rather than rounded, and 1e200 is refused although a double could hold it.
    const Row rows[] = {
        {"12.50", "12.5"},
        {"50.00", "50"},
        {"-0.5", "-0.5"},
        {"1e2", "100"},
        {"1.5E-3", "0.0015"},
        {"-0", "0"},
        {"0.000", "0"},
        {"12345678901234567890123456789012345678", "12345678901234567890123456789012345678"},
        {"1e400", nullptr},
        {"1e200", nullptr},
        {"1234567890123456789012345678901234567890", nullptr},
        {"\"5\"", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        if (row.written) {
            EXPECT_EQ(compact(toJson(decimal(row.text))), QByteArray(row.written));
        } else {
            EXPECT_THROW(decimal(row.text), Json::DecodingError);
        }
    }

    // Sums are exact and fail only when the exact result does not fit, however large the aligned terms grow.
    struct Sum {
        const char* a;
        const char* b;
        const char* total;  // nullptr: does not fit
    };
    // A total fits when it has at most 38 significant digits after trailing zeros are dropped. The
    // first total has 39 digits but ends in 0, so it fits; 38 nines plus 2 gives 39 digits ending
    // in 1 and does not. In the fourth row the first term grows to 39 digits once aligned, yet the
    // total has 38. Aligned to e-48, 3e-10 is 3 followed by 38 zeros, and the sum equals 2^128,
    // which must not wrap to 0. The last total, 1e128, fails by its exponent.
    const Sum sums[] = {
        {"99999999999999999999999999999999999995", "99999999999999999999999999999999999995",
         "199999999999999999999999999999999999990"},
        {"99999999999999999999999999999999999999", "1", "100000000000000000000000000000000000000"},
        {"99999999999999999999999999999999999999", "2", nullptr},
        {"17500000000000000000000000000000000001e1", "-99999999999999999999999999999999999991",
         "75000000000000000000000000000000000019"},
        {"1e38", "-99999999999999999999999999999999999999", "1"},
        {"3e-10", "40282366920938463463374607431768211456e-48", nullptr},
        {"5e127", "5e127", nullptr},
    };
    for (const Sum& sum : sums) {
        SCOPED_TRACE(std::string(sum.a) + " + " + sum.b);
        if (sum.total) {
            EXPECT_EQ(compact(toJson(decimal(sum.a) + decimal(sum.b))), QByteArray(sum.total));
        } else {
            // The failure must come from the addition as std::overflow_error, unlike a refused
            // text, which gives a DecodingError.
            EXPECT_THROW(decimal(sum.a) + decimal(sum.b), std::overflow_error);
        }
    }
    // Order goes by value across signs and scales: comparing the bare digits of 100 and 99.999
    // would give the wrong answer.
    EXPECT_LT(decimal("33.33"), decimal("33.34"));
    EXPECT_LT(decimal("-1"), decimal("0.5"));
    EXPECT_GT(decimal("100"), decimal("99.999"));
}

TEST(ValueForms, SinglesNumbersBytesUrls)
{
    EXPECT_EQ(Json::decode<float>(QByteArray("0.1")), 0.1f);
    // Compares equal for either zero, so this row shows that -0 is read but says nothing about its
    // sign.
    EXPECT_EQ(Json::decode<double>(QByteArray("-0")), 0.0);
    EXPECT_THROW(Json::decode<double>(QByteArray("1e400")), Json::DecodingError);
    EXPECT_THROW(Json::decode<double>(QByteArray("\"1\"")), Json::DecodingError);

    EXPECT_EQ(Json::decode<QByteArray>(QByteArray("\"aGVsbG8=\"")), QByteArray("hello"));
    EXPECT_EQ(compact(toJson(QByteArray("hello"))), QByteArray("\"aGVsbG8=\""));
    // Base64 is read strictly, where QByteArray::fromBase64 skips invalid characters by default.
    // The rows lack the padding, hold a character outside the alphabet, and hold a raw line break,
    // which JSON itself forbids inside a string.
    for (const char* bad : {"\"aGVsbG8\"", "\"aGV*bG8=\"", "\"aGVs\nbG8=\""}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Json::decode<QByteArray>(QByteArray(bad)), Json::DecodingError);
    }

    // The escaped space must come back as %20, not as a plain space, and a URL without a scheme is
    // refused.
    const QUrl url = Json::decode<QUrl>(QByteArray("\"https://example.test/r/a%20b?x=1\""));
    EXPECT_EQ(compact(toJson(url)), QByteArray("\"https://example.test/r/a%20b?x=1\""));
    EXPECT_THROW(Json::decode<QUrl>(QByteArray("\"relative/path\"")), Json::DecodingError);
}

TEST(ValueForms, DatesInEveryForm)
{
    // The 123 milliseconds show which forms keep the fraction and which drop it.
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    const Json::DateCoding seconds{Json::DateForm::SecondsSince1970};
    const Json::DateCoding iso{Json::DateForm::Iso8601};
    const Json::DateCoding fractional{Json::DateForm::Iso8601Fractional};

    EXPECT_EQ(compact(toJson(instant, seconds)), QByteArray("1700000000.123"));
    EXPECT_EQ(compact(toJson(instant, iso)), QByteArray("\"2023-11-14T22:13:20Z\""));
    EXPECT_EQ(compact(toJson(instant, fractional)), QByteArray("\"2023-11-14T22:13:20.123Z\""));
    // The plain ISO form is left out because it has no fraction; the next check expects it to lose
    // the 123 milliseconds.
    for (const auto& coding : {seconds, fractional}) {
        EXPECT_EQ(Json::decode<QDateTime>(toJson(instant, coding), coding), instant);
    }
    EXPECT_EQ(Json::decode<QDateTime>(toJson(instant, iso), iso), instant.addMSecs(-123));

    // Each reader takes its own form only, unless told to accept any.
    EXPECT_THROW(Json::decode<QDateTime>(QByteArray("\"2023-11-14T22:13:20Z\""), seconds), Json::DecodingError);
    EXPECT_THROW(Json::decode<QDateTime>(QByteArray("1700000000"), iso), Json::DecodingError);
    EXPECT_THROW(Json::decode<QDateTime>(QByteArray("\"2023-11-14T22:13:20.5Z\""), iso), Json::DecodingError);
    // The second field lets this reader take a string, although its own form is a number.
    const Json::DateCoding lenient{Json::DateForm::SecondsSince1970, true};
    EXPECT_EQ(Json::decode<QDateTime>(QByteArray("\"2023-11-14T22:13:20.123Z\""), lenient), instant);

    struct Row {
        const char* text;
        std::optional<qint64> msecs;
    };
    // A zone is required, as Z or as an offset with a colon, and digits past the milliseconds are
    // cut, so .1234 gives 123. The last two rows are valid by their local date, but in UTC they
    // fall at 04:00 on the first day of year 10000 and at 23:30 on the last day of year 0.
    const Row rows[] = {
        {"2023-11-14T22:13:20Z", 1'700'000'000'000},
        {"2023-11-14T23:13:20+01:00", 1'700'000'000'000},
        {"2023-11-14T22:13:20.1234Z", 1'700'000'000'123},
        {"2023-11-14", std::nullopt},
        {"2023-11-14T22:13:20", std::nullopt},
        {"2023-02-30T22:13:20Z", std::nullopt},
        {"2023-11-14T22:13:20+0100", std::nullopt},
        {"2023-11-14 22:13:20Z", std::nullopt},
        {"9999-12-31T23:59:59.999Z", 253'402'300'799'999},
        // An offset must not carry the instant out of the four-digit years a writer can spell.
        {"9999-12-31T23:00:00-05:00", std::nullopt},
        {"0001-01-01T00:30:00+01:00", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        auto parsed = Json::parseIso8601(QString::fromLatin1(row.text));
        // Stops the test on a mismatch, because the row's expected value is dereferenced below and
        // may be absent.
        ASSERT_EQ(parsed.has_value(), row.msecs.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->toMSecsSinceEpoch(), *row.msecs);
        }
    }

    // Seconds are read only when the instant can be written again in every form and read back.
    const Row secondsRows[] = {
        {"1700000000.123", 1'700'000'000'123},
        {"253402300799.999", 253'402'300'799'999},
        {"-62135596800", -62'135'596'800'000},
        {"253402300800", std::nullopt},
        {"-62135596800.001", std::nullopt},
        {"9.3e15", std::nullopt},
        {"1e300", std::nullopt},
        {"-1e300", std::nullopt},
    };
    // The accepted range runs from the first second of year 1, -62135596800, to the last
    // millisecond of year 9999, 253402300799.999. One millisecond before or after it is refused.
    // 9.3e15 seconds would also overflow a signed 64-bit count of milliseconds, so the range must
    // be checked before converting.
    for (const Row& row : secondsRows) {
        SCOPED_TRACE(row.text);
        if (!row.msecs) {
            EXPECT_THROW(Json::decode<QDateTime>(QByteArray(row.text), seconds), Json::DecodingError);
            continue;
        }
        const QDateTime read = Json::decode<QDateTime>(QByteArray(row.text), seconds);
        EXPECT_EQ(read.toMSecsSinceEpoch(), *row.msecs);
        for (const auto& coding : {seconds, fractional})
            EXPECT_EQ(Json::decode<QDateTime>(toJson(read, coding), coding), read);
    }
}

// The cloud service's records carry their dates in UTC without a zone designator, with or without a
// fraction; only a reader told so takes such a text, and then as UTC.
TEST(ValueForms, ZonelessDatesOfTheCloudService)
{
    const QDateTime instant(QDate(2025, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);
    // The third field is what allows a text without a zone to be read. The coding after it has the
    // same form without that permission, so it can write such a text but refuses to read it back.
    const Json::DateCoding cloud{Json::DateForm::Iso8601FractionalZoneless, false, true};
    const Json::DateCoding zoned{Json::DateForm::Iso8601FractionalZoneless};
    EXPECT_EQ(compact(toJson(instant, cloud)), QByteArray("\"2025-03-04T05:06:07.890\""));
    // The written text does not depend on the zone the date was made in.
    EXPECT_EQ(compact(toJson(instant.toOffsetFromUtc(3600), cloud)), QByteArray("\"2025-03-04T05:06:07.890\""));

    struct Row {
        const char* text;
        std::optional<QDateTime> underOption;
    };
    // The permission covers the missing zone and nothing more: a time with seconds is still
    // required, and a dot needs digits after it. A text that does carry Z is still taken.
    const Row rows[] = {
        {"2025-03-04T05:06:07.890", instant},   {"2025-03-04T05:06:07", instant.addMSecs(-890)},
        {"2025-03-04T05:06:07.890Z", instant},  {"2025-03-04", std::nullopt},
        {"2025-03-04T05:06:07.", std::nullopt}, {"2025-03-04T05:06", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const QString text = QString::fromLatin1(row.text);
        const auto parsed = Json::parseIso8601(text, true, Json::MissingZone::utc);
        ASSERT_EQ(parsed.has_value(), row.underOption.has_value());
        const Json::Value json(text);
        if (!parsed) {
            EXPECT_THROW(Json::decode<QDateTime>(json, cloud), Json::DecodingError);
            continue;
        }
        EXPECT_EQ(*parsed, *row.underOption);
        // QDateTime compares instants, so the check above would pass for a date held in local
        // time; the UTC form has to be tested separately.
        EXPECT_EQ(parsed->timeSpec(), Qt::UTC);
        EXPECT_EQ(Json::decode<QDateTime>(json, cloud), *row.underOption);
        // Without the permission the same texts split by their ending: the one with Z is still
        // read, the zoneless ones are refused.
        const bool zoneless = !text.endsWith(u'Z');
        EXPECT_EQ(Json::parseIso8601(text).has_value(), !zoneless);
        if (zoneless) {
            EXPECT_THROW(Json::decode<QDateTime>(json, zoned), Json::DecodingError);
        }
    }
}

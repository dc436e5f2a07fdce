/*
 * Checks how the JSON helpers move data between text, rapidjson values and C++ types, and what the
 * caller's variable holds after a refusal. The typed reads run from a table: a type name selects a
 * template instance, the text is parsed into a Document, the root is read over a sentinel, and the
 * outcome comes back as a string to compare. The remaining tests call the helpers directly for
 * members, member names, maps, writing and the Serialize interface.
 */
#include "veskCore/component/JsonUtils.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace ju = rapidjson::Utils;

std::string show(bool v) { return v ? "true" : "false"; }
std::string show(const std::string& v) { return "\"" + v + "\""; }
std::string show(float v) {
    char b[64];
    // Nine significant digits tell any two floats apart, and %g drops trailing zeros, so 2.5e1
    // shows as 25 and 3.0 as 3.
    std::snprintf(b, sizeof b, "%.9g", static_cast<double>(v));
    return b;
}
std::string show(double v) {
    char b[64];
    // Seventeen digits identify a double exactly, which is why the table expects
    // 1.0000000000000001e+300 for 1e300.
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}
// Takes the integer types; bool, string, float and double match the plain overloads above exactly
// and go there. The 16-bit types are promoted to int, so they print as numbers.
template <class T>
std::string show(T v) {
    return std::to_string(v);
}

template <class T>
T sentinel() {
    return static_cast<T>(7);
}
template <>
std::string sentinel<std::string>() {
    return "untouched";
}

// "fail" when the read refuses the value; the out value must then be untouched.
template <class T>
std::string readAs(const char* json) {
    rapidjson::Document doc;
    if (!ju::read(std::string(json), doc)) return "parse error";
    T out = sentinel<T>();
    // A Document is itself a Value. The cast presents it as one, so this call selects the typed
    // read and not the parse used two lines up.
    if (!ju::read(static_cast<const rapidjson::Value&>(doc), out)) {
        // A refusal that still wrote to out yields a different string, so a row expecting "fail"
        // catches it.
        return out == sentinel<T>() ? "fail" : "fail but changed";
    }
    return show(out);
}

struct ReadCase {
    const char* json;
    const char* type;
    const char* expected;
};

// Turns the run-time type name of a row into a template argument. A misspelled name gives "unknown
// type", which no row expects, so the row fails instead of being skipped.
std::string readAs(const char* json, const std::string& type) {
    if (type == "bool") return readAs<bool>(json);
    if (type == "int16") return readAs<int16_t>(json);
    if (type == "uint16") return readAs<uint16_t>(json);
    if (type == "int") return readAs<int>(json);
    if (type == "uint") return readAs<unsigned>(json);
    if (type == "int64") return readAs<int64_t>(json);
    if (type == "uint64") return readAs<uint64_t>(json);
    // int64_t is long on some platforms, which makes long long a separate type that needs its own
    // working overload of read.
    if (type == "long long") return readAs<long long>(json);
    if (type == "float") return readAs<float>(json);
    if (type == "double") return readAs<double>(json);
    if (type == "string") return readAs<std::string>(json);
    return "unknown type";
}

TEST(JsonUtilsTest, TypedReads) {
    // Integer rows sit at the edges of a range: 32767 fits int16, while 32768 must fail and not
    // wrap to -32768. A value of another JSON kind is refused even when it looks convertible: 3.0
    // is no int, 3 is no float or double, 1 is no bool. 1e39 is above the largest float, about
    // 3.4e38, and must fail instead of turning into infinity.
    const ReadCase cases[] = {
        {"true", "bool", "true"},
        {"false", "bool", "false"},
        {"1", "bool", "fail"},
        {"\"true\"", "bool", "fail"},

        {"-32768", "int16", "-32768"},
        {"32767", "int16", "32767"},
        {"32768", "int16", "fail"},
        {"-32769", "int16", "fail"},
        {"70000", "int16", "fail"},
        {"65535", "uint16", "65535"},
        {"65536", "uint16", "fail"},
        {"-1", "uint16", "fail"},

        {"3", "int", "3"},
        {"-2147483648", "int", "-2147483648"},
        {"2147483648", "int", "fail"},
        {"3.0", "int", "fail"},
        {"\"3\"", "int", "fail"},
        {"null", "int", "fail"},
        {"4294967295", "uint", "4294967295"},
        {"4294967296", "uint", "fail"},
        {"-1", "uint", "fail"},

        {"-1", "int64", "-1"},
        {"4294967295", "int64", "4294967295"},
        {"1700000000123", "int64", "1700000000123"},
        {"-9223372036854775808", "int64", "-9223372036854775808"},
        {"9223372036854775807", "int64", "9223372036854775807"},
        {"9223372036854775808", "int64", "fail"},
        {"-5", "long long", "-5"},
        {"1700000000123", "uint64", "1700000000123"},
        {"18446744073709551615", "uint64", "18446744073709551615"},
        {"-1", "uint64", "fail"},
        {"1.0", "uint64", "fail"},

        {"3", "float", "fail"},
        {"3.0", "float", "3"},
        {"2.5e1", "float", "25"},
        {"1e39", "float", "fail"},
        {"-1e39", "float", "fail"},
        {"3", "double", "fail"},
        {"1e300", "double", "1.0000000000000001e+300"},
        {"0.5", "double", "0.5"},

        {"\"a\\u00e9\"", "string", "\"a\xC3\xA9\""},
        {"\"\"", "string", "\"\""},
        {"12", "string", "fail"},
    };
    for (const auto& c : cases) {
        // The rows share one source line, so the message has to say which one failed.
        EXPECT_EQ(readAs(c.json, c.type), c.expected) << c.json << " as " << c.type;
    }
}

TEST(JsonUtilsTest, StringKeepsEmbeddedNul) {
    rapidjson::Document doc;
    // The text holds the six characters of an escape; the NUL appears only once the parser decodes
    // it.
    ASSERT_TRUE(ju::read(std::string("\"a\\u0000b\""), doc));
    std::string out;
    ASSERT_TRUE(ju::read(static_cast<const rapidjson::Value&>(doc), out));
    // The length 3 is needed: built from the literal alone, the expected string would stop at the
    // NUL and be just "a".
    EXPECT_EQ(out, std::string("a\0b", 3));
}

TEST(JsonUtilsTest, ParseRefusesBadTextAndDeepNesting) {
    rapidjson::Document doc;
    EXPECT_FALSE(ju::read(std::string(""), doc));
    EXPECT_FALSE(ju::read(std::string("{\"a\":"), doc));
    EXPECT_FALSE(ju::read(std::string("[1] 2"), doc));
    // With length 5 the NUL and the second object are part of the input. Without it the string
    // would end after the first {} and parse.
    EXPECT_FALSE(ju::read(std::string("{}\0{}", 5), doc));

    // Taken from the header, so the test follows a change of the limit.
    const int limit = ju::kMaxParseDepth;
    std::string atLimit = std::string(limit, '[') + std::string(limit, ']');
    EXPECT_TRUE(ju::read(atLimit, doc));
    EXPECT_TRUE(doc.IsArray());

    // Deep enough to blow a recursive parser's stack.
    std::string hostile = std::string(1000000, '[') + std::string(1000000, ']');
    EXPECT_FALSE(ju::read(hostile, doc));
    std::string nested;
    // The <= opens limit + 1 objects, one more than the depth accepted above; a limit of 3 would
    // open 4. Objects are used here so that both kinds of nesting are counted.
    for (int i = 0; i <= limit; ++i) nested += "{\"k\":";
    nested += "1";
    nested += std::string(limit + 1, '}');
    EXPECT_FALSE(ju::read(nested, doc));
    // A failed parse keeps what the document held.
    EXPECT_TRUE(doc.IsArray());
}

TEST(JsonUtilsTest, MemberReads) {
    rapidjson::Document doc;
    ASSERT_TRUE(ju::read(std::string(R"({"on":true,"n":5,"s":"x","d":5.5})"), doc));
    bool on = false;
    int n = 0;
    std::string s;
    EXPECT_TRUE(ju::read(doc, "on", on));
    EXPECT_TRUE(on);
    EXPECT_TRUE(ju::read(doc, "n", n));
    EXPECT_EQ(n, 5);
    EXPECT_TRUE(ju::read(doc, "s", s));
    EXPECT_EQ(s, "x");

    // 9 occurs nowhere in the document, so the check at the end catches a write by any of the four
    // refused reads: a fraction, an absent key, a string and a null key.
    n = 9;
    EXPECT_FALSE(ju::read(doc, "d", n));
    EXPECT_FALSE(ju::read(doc, "missing", n));
    EXPECT_FALSE(ju::read(doc, "s", n));
    EXPECT_FALSE(ju::read(doc, nullptr, n));
    EXPECT_EQ(n, 9);

    rapidjson::Document array;
    ASSERT_TRUE(ju::read(std::string("[1]"), array));
    // rapidjson's own member lookup asserts on a value that is no object; the helper has to return
    // false instead.
    EXPECT_FALSE(ju::read(array, "n", n));
}

TEST(JsonUtilsTest, MemberNames) {
    rapidjson::Document doc;
    ASSERT_TRUE(ju::read(std::string(R"({"12":0,"-3":0,"x":0," 4":0,"5a":0,"99999999999":0,"":0})"), doc));
    std::vector<std::pair<std::string, std::string>> got;
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
        int n = -100;
        std::string text;
        ASSERT_TRUE(ju::read_name(it->name, text));
        // The same name is read as text and then as int. The whole name must be a number in range:
        // a leading space, a trailing letter, an empty name and 99999999999 all give "fail".
        got.emplace_back(text, ju::read_name(it->name, n) ? std::to_string(n) : "fail");
    }
    std::vector<std::pair<std::string, std::string>> expected = {
        {"12", "12"}, {"-3", "-3"}, {"x", "fail"}, {" 4", "fail"}, {"5a", "fail"}, {"99999999999", "fail"}, {"", "fail"},
    };
    EXPECT_EQ(got, expected);

    int n = 1;
    // A value that is a number and not a string is refused as a name, although 12 would fit the
    // int.
    EXPECT_FALSE(ju::read_name(rapidjson::Value(12), n));
    EXPECT_EQ(n, 1);
}

TEST(JsonUtilsTest, MapReads) {
    rapidjson::Document doc;
    ASSERT_TRUE(ju::read(std::string(R"({"a":"1","b":"2"})"), doc));
    // A successful read merges: "old" stays, "a" is overwritten and "b" is added, which leaves
    // three entries.
    std::map<std::string, std::string> map = {{"old", "kept"}, {"a", "replaced"}};
    EXPECT_TRUE(ju::read(doc, map));
    EXPECT_EQ(map, (std::map<std::string, std::string>{{"old", "kept"}, {"a", "1"}, {"b", "2"}}));

    ASSERT_TRUE(ju::read(std::string(R"({"a":"x","b":2})"), doc));
    // The number under "b" is not a string, so the read fails and the map ends up empty. Neither
    // the readable "a" nor the earlier entries survive.
    EXPECT_FALSE(ju::read(doc, map));
    EXPECT_TRUE(map.empty());

    map = {{"k", "v"}};
    ASSERT_TRUE(ju::read(std::string(R"(["a"])"), doc));
    // Unlike a bad member, a root that is no object is refused with the map left as it was.
    EXPECT_FALSE(ju::read(doc, map));
    EXPECT_EQ(map.size(), 1u);

    std::map<std::string, std::map<std::string, std::string>> nested;
    ASSERT_TRUE(ju::read(std::string(R"({"g":{"a":"1"},"h":{}})"), doc));
    EXPECT_TRUE(ju::read(doc, nested));
    EXPECT_EQ(nested["g"]["a"], "1");
    EXPECT_TRUE(nested["h"].empty());

    ASSERT_TRUE(ju::read(std::string(R"({"g":{"a":"1"},"h":{"b":false}})"), doc));
    // A bad value in the inner map "h" empties the outer map too, including the readable "g".
    EXPECT_FALSE(ju::read(doc, nested));
    EXPECT_TRUE(nested.empty());
    ASSERT_TRUE(ju::read(std::string(R"({"g":"flat"})"), doc));
    EXPECT_FALSE(ju::read(doc, nested));
}

// Whatever is written reads back as the same type, through text.
TEST(JsonUtilsTest, WritesAndCompactText) {
    rapidjson::Document doc;
    doc.SetObject();
    auto& a = doc.GetAllocator();
    // AddMember moves the contents out of v. StringRef keeps only a pointer to the key, so keys
    // must outlive doc, as string literals do.
    auto put = [&](const char* key, const auto& in) {
        rapidjson::Value v;
        EXPECT_TRUE(ju::write(v, in, a));
        doc.AddMember(rapidjson::StringRef(key), v, a);
    };
    put("b", true);
    put("s", static_cast<int16_t>(-7));
    put("us", static_cast<uint16_t>(65535));
    put("i", -5);
    // Above the int maximum of 2147483647, so it comes out right only if written as unsigned.
    put("u", 4000000000u);
    put("l", static_cast<int64_t>(-1700000000123));
    put("ul", static_cast<uint64_t>(18446744073709551615ull));
    put("f", 2.5f);
    put("d", 0.25);
    std::string temp = "copied";
    put("t", temp);
    // Changed after the write: the expected "copied" proves that the document holds its own copy
    // of the characters.
    temp = "changed";
    put("c", "lit");
    put("v", std::vector<int>{3, -1, 2});
    put("e", std::vector<int>{});

    // Starts filled to show that write replaces the text and does not append to it.
    std::string text = "previous";
    ASSERT_TRUE(ju::write(text, doc));
    EXPECT_EQ(text,
              R"({"b":true,"s":-7,"us":65535,"i":-5,"u":4000000000,"l":-1700000000123,)"
              R"("ul":18446744073709551615,"f":2.5,"d":0.25,"t":"copied","c":"lit","v":[3,-1,2],"e":[]})");

    rapidjson::Document back;
    ASSERT_TRUE(ju::read(text, back));
    float f = 0;
    int64_t l = 0;
    // This works because 2.5 is written with its decimal point; the float read refuses an integer
    // such as 3.
    EXPECT_TRUE(ju::read(back["f"], f));
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_TRUE(ju::read(back["l"], l));
    EXPECT_EQ(l, -1700000000123);

    std::string arrayText;
    ASSERT_TRUE(ju::write(arrayText, back["v"]));
    EXPECT_EQ(arrayText, "[3,-1,2]");
}

TEST(JsonUtilsTest, WriteRefusesNaNWithoutHalfText) {
    rapidjson::Document doc;
    doc.SetArray();
    doc.PushBack(1, doc.GetAllocator());
    // JSON has no form for NaN. The 1 in front of it means that output has already begun when the
    // writer reaches the NaN, and none of that may show up in text.
    doc.PushBack(rapidjson::Value(std::nan("")), doc.GetAllocator());
    std::string text = "previous";
    EXPECT_FALSE(ju::write(text, doc));
    EXPECT_EQ(text, "previous");
}

TEST(JsonUtilsTest, LongTextGrowsBuffer) {
    rapidjson::Document doc;
    std::string big(5000, 'x');
    ju::write(doc, big, doc.GetAllocator());
    std::string text;
    ASSERT_TRUE(ju::write(text, doc));
    EXPECT_EQ(text, "\"" + big + "\"");
}

// Serialize implementation used by the round trip. read stores a before it tries b, so a failure
// on b leaves the new a in place. write turns value into an object and can reuse v, since
// AddMember leaves it null. The ju:: prefix is required inside the methods, where a plain read or
// write would find the members.
struct Pair : ju::Serialize {
    int a = 0;
    std::string b;
    bool read(const rapidjson::Value& value) override {
        return ju::read(value, "a", a) && ju::read(value, "b", b);
    }
    void write(rapidjson::Value& value, ju::Allocator& allocator) const override {
        value.SetObject();
        rapidjson::Value v;
        ju::write(v, a, allocator);
        value.AddMember("a", v, allocator);
        ju::write(v, b, allocator);
        value.AddMember("b", v, allocator);
    }
};

TEST(JsonUtilsTest, SerializeRoundTrip) {
    Pair p;
    p.a = 4;
    p.b = "four";
    rapidjson::Document doc;
    // The document's own allocator is passed, so the memory behind the written members lives as
    // long as the document.
    static_cast<const ju::Serialize&>(p).write(doc, doc.GetAllocator());
    std::string text;
    ASSERT_TRUE(ju::write(text, doc));
    EXPECT_EQ(text, R"({"a":4,"b":"four"})");
    Pair q;
    rapidjson::Document in;
    ASSERT_TRUE(ju::read(text, in));
    ju::Serialize& base = q;
    EXPECT_TRUE(base.read(in));
    EXPECT_EQ(q.a, 4);
    EXPECT_EQ(q.b, "four");
}

} // namespace

/*
 * Exercises the JSON record layer end to end, checking exact text, exact error messages and
 * whole-record equality. Small local records stand in for game data: one covers the supported
 * kinds of field, and another pair leaves traces that show when BeforeWrite and AfterRead run.
 * Most cases send text through ReadJsonText or WriteJsonText, while some call FromJson or
 * RunAfterRead directly to see the thrown error or the state left in a record. The later cases
 * hold the direct writer to the tree writer's output, then check CurrencyValue's JSON form.
 * Expected texts are literal, so a change in key order, defaults or error wording fails here.
 */
#include "persistence/json_record.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "economy/currency_value.h"

namespace pw {
namespace {

// The gap between 0 and 7 shows that the enumerator's number is written, not its position.
enum class Colour : std::int32_t { Red = 0, Green = 7 };

// The defaults are deliberately not zero or empty, so a field that kept its default can be told
// from one that was merely cleared.
struct Inner {
    std::int32_t n = 5;
    std::string label = "x";

    bool operator==(const Inner&) const = default;

    // Self is deduced as const when writing and non-const when reading, so a single list serves
    // both directions.
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("n", self.n);
        v("label", self.label);
    }
};

struct Base {
    std::int64_t id = 0;

    bool operator==(const Base&) const = default;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("id", self.id);
    }
};

// Has one field for each branch of the value templates: bool, integer, floating point,
// enumeration, string, vector, fixed array and nested record, plus an inherited field.
struct Sample : Base {
    bool flag = true;
    std::int32_t count = -1;
    double amount = 0.5;
    float ratio = 0.25f;
    Colour colour = Colour::Green;
    std::string text = "default";
    std::vector<std::int32_t> numbers;
    // The braces matter: without them the three bools would start with indeterminate values, and
    // comparing or writing a default Sample would be undefined.
    std::array<bool, 3> flags{};
    Inner inner;
    std::vector<Inner> inners;
    int hidden = 3;  // in memory only

    // Compares the base part and `hidden` too, so an equality check also notices a change to a
    // field that JSON must not touch.
    bool operator==(const Sample&) const = default;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        // Self stays Sample here, and the base list reaches `id` through inheritance. Calling it
        // before the other entries is what puts "id" first in the text.
        Base::Fields(self, v);
        v("flag", self.flag);
        v("count", self.count);
        v("amount", self.amount);
        v("ratio", self.ratio);
        v("colour", self.colour);
        v("text", self.text);
        v("numbers", self.numbers);
        v("flags", self.flags);
        v("inner", self.inner);
        v("inners", self.inners);
    }
};

// The expectation is what reports a failed read. The fallback Sample just avoids touching an empty
// optional so the test can carry on, and on its own it would look like a read of "{}".
Sample Read(const std::string& text) {
    auto result = ReadJsonText<Sample>(text);
    EXPECT_TRUE(result.ok()) << text << ": " << result.error;
    return result.value.value_or(Sample{});
}

TEST(JsonRecord, WritesBaseFirstThenDeclarationOrderWithEmptyListsAsArrays) {
    Sample sample;
    // A value other than the default, which must not show up anywhere in the text below.
    sample.hidden = 42;
    EXPECT_EQ(WriteJsonText(sample),
              R"({"id":0,"flag":true,"count":-1,"amount":0.5,"ratio":0.25,"colour":7,)"
              R"("text":"default","numbers":[],"flags":[false,false,false],)"
              R"("inner":{"n":5,"label":"x"},"inners":[]})");
}

TEST(JsonRecord, MissingKeysAndNullsKeepTheDefaults) {
    EXPECT_EQ(Read("{}"), Sample{});
    EXPECT_EQ(Read(R"({"id":null,"flag":null,"count":null,"amount":null,"ratio":null,)"
                   R"("colour":null,"text":null,"numbers":null,"flags":null,"inner":null,)"
                   R"("inners":null})"),
              Sample{});

    // A nested record is filled in place, so `inner` keeps n = 5 when only its label is given. A
    // null list element still takes a slot: [null,{"n":1}] gives two elements, {5,"x"} and
    // {1,"x"}.
    const Sample partial = Read(R"({"count":12,"inner":{"label":"y"},"inners":[null,{"n":1}]})");
    Sample expected;
    expected.count = 12;
    expected.inner.label = "y";
    expected.inners = {Inner{}, Inner{1, "x"}};
    EXPECT_EQ(partial, expected);
}

// "hidden" names a real member, but it is not in the field list, so 99 is dropped and the
// comparison still sees 3.
TEST(JsonRecord, IgnoresKeysTheRecordDoesNotHave) {
    Sample expected;
    expected.count = 3;
    EXPECT_EQ(Read(R"({"hidden":99,"count":3,"extra":{"deep":[1,2,3]}})"), expected);
}

TEST(JsonRecord, ReadsBackEveryFieldItWrote) {
    Sample sample;
    // This is -(2^53 + 1). A detour through double would round it to -9007199254740992 and fail
    // the comparison.
    sample.id = -9007199254740993;  // not representable as a double
    sample.flag = false;
    sample.count = INT32_MIN;
    sample.amount = 0.05000000074505806;
    // A float is widened to double for writing and narrowed on reading. Widening is exact, so the
    // same float comes back.
    sample.ratio = 1.5e-7f;
    sample.colour = Colour::Red;
    sample.text = "line\nbreak \"quoted\" \\ tab\t";
    sample.numbers = {3, -1, 0};
    sample.flags = {true, false, true};
    sample.inner = {-7, ""};
    sample.inners = {{1, "a"}, {2, "b"}};
    EXPECT_EQ(Read(WriteJsonText(sample)), sample);
}

// The parser stores non-negative integers as unsigned, negative ones as signed and anything with a
// point or exponent as a double, so these inputs reach all three branches of ReadInteger. For
// example, 2.0 passes the range and whole-number checks as a double and becomes 2.
TEST(JsonRecord, AcceptsWholeNumbersInAnyNumberForm) {
    EXPECT_EQ(Read(R"({"count":2.0})").count, 2);
    EXPECT_EQ(Read(R"({"count":-0.0})").count, 0);
    EXPECT_EQ(Read(R"({"count":-2147483648})").count, INT32_MIN);
    EXPECT_EQ(Read(R"({"count":2147483647})").count, INT32_MAX);
    EXPECT_EQ(Read(R"({"id":-9223372036854775808})").id, INT64_MIN);
    EXPECT_EQ(Read(R"({"id":9223372036854775807})").id, INT64_MAX);
    EXPECT_EQ(Read(R"({"amount":3})").amount, 3.0);
    EXPECT_EQ(Read(R"({"amount":18446744073709551615})").amount, 18446744073709551615.0);
    // An enumeration takes any number of its underlying type, as the game's enums do.
    EXPECT_EQ(Read(R"({"colour":99})").colour, static_cast<Colour>(99));
}

TEST(JsonRecord, AShortFixedArrayLeavesTheRestAtDefaults) {
    // Elements are written in place from the front: [true] sets slot 0, and slots 1 and 2 keep the
    // false they started with.
    EXPECT_EQ(Read(R"({"flags":[true]})").flags, (std::array<bool, 3>{true, false, false}));
    EXPECT_EQ(Read(R"({"flags":[]})").flags, (std::array<bool, 3>{}));
}

// Needs FromJson on a record that already holds data, since ReadJsonText starts from a fresh one.
// The new list is built separately and then moved over the old, so [1] leaves one element, not
// four, and [] clears.
TEST(JsonRecord, ReadingReplacesAListRatherThanAppending) {
    Sample sample;
    sample.numbers = {9, 9, 9};
    sample.inners = {{1, "a"}};
    FromJson(nlohmann::json::parse(R"({"numbers":[1],"inners":[]})"), sample);
    EXPECT_EQ(sample.numbers, std::vector<std::int32_t>{1});
    EXPECT_TRUE(sample.inners.empty());
}

// An input with a single bad value, and the path and reason expected for it.
struct WrongTypeCase {
    const char* json;
    const char* path;
    const char* reason;
};

// GoogleTest finds this by argument-dependent lookup and prints the JSON text for a failing case
// instead of the struct's raw bytes.
void PrintTo(const WrongTypeCase& c, std::ostream* os) {
    *os << c.json;
}

class JsonRecordWrongType : public testing::TestWithParam<WrongTypeCase> {};

TEST_P(JsonRecordWrongType, FailsTheWholeReadNamingWhere) {
    const auto& c = GetParam();
    const auto result = ReadJsonText<Sample>(c.json);
    ASSERT_FALSE(result.ok());
    EXPECT_FALSE(result.value.has_value());
    // ReadJsonText hands back the joined message; the second half repeats the read through
    // FromJson to check the path and reason separately.
    EXPECT_EQ(result.error, std::string("at ") + c.path + ": " + c.reason);

    Sample sample;
    try {
        FromJson(nlohmann::json::parse(c.json), sample);
        // Reached only if FromJson returns normally; without it a missing throw would pass
        // unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const JsonRecordError& error) {
        EXPECT_EQ(error.path(), c.path);
        EXPECT_EQ(error.reason(), c.reason);
    }
}

// Limits are tested one step outside: 2147483648 is 2^31, one above the int32 maximum.
// 9.223372036854775808e18 is exactly 2^63 as a double, and the upper bound is exclusive, so it is
// refused. Wrong types report the type found, unfit numbers report the number. Four flags fail
// with the path "flags" and no index, because the size is checked before any element is read.
// Paths grow from the inside out: "label", then "[1]", then "inners".
INSTANTIATE_TEST_SUITE_P(
    All, JsonRecordWrongType,
    testing::Values(
        WrongTypeCase{R"({"flag":1})", "flag", "expected true or false, found a number"},
        WrongTypeCase{R"({"flag":"true"})", "flag", "expected true or false, found a string"},
        WrongTypeCase{R"({"count":"3"})", "count", "expected an int32 number, found a string"},
        WrongTypeCase{R"({"count":true})", "count", "expected an int32 number, found a boolean"},
        WrongTypeCase{R"({"count":1.5})", "count", "expected an int32 number, found 1.5"},
        WrongTypeCase{R"({"count":2147483648})", "count",
                      "expected an int32 number, found 2147483648"},
        WrongTypeCase{R"({"count":-2147483649})", "count",
                      "expected an int32 number, found -2147483649"},
        WrongTypeCase{R"({"id":9223372036854775808})", "id",
                      "expected an int64 number, found 9223372036854775808"},
        WrongTypeCase{R"({"id":9.223372036854775808e18})", "id",
                      "expected an int64 number, found 9.223372036854776e+18"},
        WrongTypeCase{R"({"amount":"1"})", "amount", "expected a 64-bit number, found a string"},
        WrongTypeCase{R"({"ratio":1e39})", "ratio", "expected a 32-bit number, found 1e+39"},
        WrongTypeCase{R"({"colour":"Green"})", "colour",
                      "expected an int32 number, found a string"},
        WrongTypeCase{R"({"text":5})", "text", "expected a string, found a number"},
        WrongTypeCase{R"({"text":["a"]})", "text", "expected a string, found an array"},
        WrongTypeCase{R"({"numbers":{}})", "numbers", "expected an array, found an object"},
        WrongTypeCase{R"({"numbers":[1,"2"]})", "numbers[1]",
                      "expected an int32 number, found a string"},
        WrongTypeCase{R"({"flags":[true,false,true,false]})", "flags",
                      "expected at most 3 elements, found 4"},
        WrongTypeCase{R"({"inner":[]})", "inner", "expected an object, found an array"},
        WrongTypeCase{R"({"inner":{"n":true}})", "inner.n",
                      "expected an int32 number, found a boolean"},
        WrongTypeCase{R"({"inners":[{},{"label":3}]})", "inners[1].label",
                      "expected a string, found a number"}));

TEST(JsonRecord, TextThatIsNotAnObjectIsRejected) {
    for (const char* text :
         {"", "{", "not json", R"({"count":1}x)", R"({"count":1e400})", "{\"text\":\"\xff\"}"}) {
        const auto result = ReadJsonText<Sample>(text);
        EXPECT_FALSE(result.ok()) << text;
        // rfind with position 0 is a starts-with test; the rest of the message is the parser's own
        // wording and is not pinned.
        EXPECT_EQ(result.error.rfind("not valid JSON: ", 0), 0u) << result.error;
    }
    EXPECT_EQ(ReadJsonText<Sample>("[]").error, "expected an object, found an array");
    // Null is skipped only for fields and list elements. At the top level it reaches the record
    // branch directly and fails, and with no key around it the message has no "at" part.
    EXPECT_EQ(ReadJsonText<Sample>("null").error, "expected an object, found null");
    EXPECT_EQ(ReadJsonText<Sample>("3").error, "expected an object, found a number");
}

TEST(JsonRecord, NonAsciiTextIsWrittenAsUtf8AndReadBack) {
    Sample sample;
    sample.text = "Zo\u00eb \u5c71\u7530 \U0001F3A1";
    const std::string text = WriteJsonText(sample);
    EXPECT_NE(text.find("\"text\":\"Zo\u00eb \u5c71\u7530 \U0001F3A1\""), std::string::npos);
    EXPECT_EQ(Read(text).text, sample.text);
    // Escaped input means the same.
    EXPECT_EQ(Read(R"({"text":"Zo\u00eb \ud83c\udfa1"})").text, "Zo\u00eb \U0001F3A1");
}

TEST(JsonRecord, BytesThatAreNotUtf8AreWrittenAsReplacementCharacters) {
    Sample sample;
    // The literal is split because a hex escape takes every hex digit that follows: "\xfec" would
    // be read as one escape, not as \xfe and then c.
    sample.text =
        "ab\xff\xfe"
        "c";
    std::string text;
    ASSERT_NO_THROW(text = WriteJsonText(sample));
    // Each of the two bad bytes becomes its own U+FFFD, and the valid text on both sides survives.
    EXPECT_EQ(Read(text).text,
              "ab\uFFFD\uFFFD"
              "c");
}

// Records whose steps show when and in what order they run.
struct Hooked {
    // Mutable because BeforeWrite is const yet has to refresh this copy. `live` is not in the
    // field list, so it can change on a read only through AfterRead.
    mutable std::int32_t mirror = 1;
    std::int32_t live = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("m", self.mirror);
    }

    void BeforeWrite() const { mirror = live; }
    void AfterRead() {
        if (mirror < 0) {
            // Carries a reason but no path; the visitors add the keys and indexes as the exception
            // passes up through them.
            throw JsonRecordError("negative");
        }
        // The factor of 10 makes a value rebuilt by AfterRead distinct from a plain copy: m = 3
        // gives live = 30.
        live = mirror * 10;
    }
};

struct Holder {
    Hooked single;
    std::vector<Hooked> list;
    std::int32_t sumSeen = -1;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("single", self.single);
        v("list", self.list);
    }

    // The sum depends on order. If the parent ran before its children, each `live` would still be
    // 0 and so would the sum.
    void AfterRead() {
        sumSeen = single.live;
        for (const Hooked& h : list) {
            sumSeen += h.live;
        }
    }
};

TEST(JsonRecord, AfterReadRunsOnEveryRecordChildrenFirstEvenWithoutItsKey) {
    const auto result = ReadJsonText<Holder>(R"({"list":[{"m":2},{"m":3}]})");
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.value->single.live, 10);  // its key was missing
    ASSERT_EQ(result.value->list.size(), 2u);
    EXPECT_EQ(result.value->list[1].live, 30);
    // 10 from the default mirror of 1, plus 20 and 30 from the list. This holds only if all three
    // children ran first.
    EXPECT_EQ(result.value->sumSeen, 60);

    // No JSON is involved: the default mirror of 1 gives live = 10, and the empty list adds
    // nothing.
    Holder made;
    RunAfterRead(made);
    EXPECT_EQ(made.single.live, 10);
    EXPECT_EQ(made.sumSeen, 10);
}

TEST(JsonRecord, AFailingAfterReadStepFailsTheReadNamingWhere) {
    // The JSON itself is well formed and -1 fits the field, so the failure comes from the
    // AfterRead pass, yet it is reported with a path like any read error.
    EXPECT_EQ(ReadJsonText<Holder>(R"({"list":[{"m":2},{"m":-1}]})").error, "at list[1]: negative");
    EXPECT_EQ(ReadJsonText<Holder>(R"({"single":{"m":-1}})").error, "at single: negative");
}

TEST(JsonRecord, BeforeWriteRunsOnEveryRecordWritten) {
    Holder holder;
    holder.single.live = 4;
    holder.list.resize(2);
    holder.list[0].live = 5;
    holder.list[1].live = 6;
    EXPECT_EQ(WriteJsonText(holder), R"({"single":{"m":4},"list":[{"m":5},{"m":6}]})");
    // Writing changes the record even through a const reference: the mirror was 1 and now holds
    // the live value.
    EXPECT_EQ(holder.list[1].mirror, 6);
}

// The direct writer must give exactly the text of the tree writer, whatever the values.
TEST(JsonRecord, AppendJsonTextWritesTheSameTextAsWriteJsonText) {
    // The first sample stays at its defaults, which also covers empty lists.
    std::vector<Sample> samples(1);
    // Strings chosen for their escaping: control bytes, valid multi-byte text, broken UTF-8 and
    // long runs. The one with an embedded NUL passes its length, 9, because the constructor would
    // otherwise stop at the NUL.
    const std::vector<std::string> texts = {
        "",
        "plain ascii with spaces",
        "quote \" and backslash \\ and slash /",
        std::string("nul \0 tab", 9) + "\t newline \n bell \a",
        "del \x7f",
        "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa1",
        "broken \xc3 utf-8 \xff\xfe",
        R"({"event_name":"a\"b","n":1})",
        std::string(300, '"'),           // more escapes than one counting chunk holds
        std::string(600, 'a') + "\x01",  // the odd byte in the third chunk
        [] {
            // Each repeat is 7 characters, 4 of which need a backslash, so the line has 630
            // characters and 360 escapes spread throughout.
            std::string long_line;
            for (int i = 0; i < 90; ++i) {
                long_line += R"("k":"v\)";
            }
            return long_line;
        }(),
    };
    // Covers negative zero, a whole number that must keep its ".0", a subnormal, and the
    // non-finite values that JSON cannot express and that are written as null.
    const std::vector<double> amounts = {0.0,       -0.0,          1.0,          0.1,     1e300,
                                         -2.5e-310, 123456789.125, std::nan(""), INFINITY};
    // Runs to the end of the longer list while the modulo wraps the shorter one: with 11 texts and
    // 9 amounts, round 9 uses amounts[0] again.
    for (std::size_t i = 0; i < texts.size() || i < amounts.size(); ++i) {
        Sample s;
        s.id = i % 2 == 0 ? INT64_MIN : INT64_MAX;
        s.flag = i % 2 == 1;
        s.count = -static_cast<std::int32_t>(i);
        s.amount = amounts[i % amounts.size()];
        s.ratio = static_cast<float>(amounts[(i + 3) % amounts.size()]);
        s.colour = static_cast<Colour>(i % 3);
        s.text = texts[i % texts.size()];
        s.numbers = {1, -2, static_cast<std::int32_t>(i)};
        s.flags = {true, false, i % 2 == 0};
        // Offsets of 1 and 2 put different texts in the nested record and the list, so strings are
        // compared at several depths in one sample.
        s.inner.label = texts[(i + 1) % texts.size()];
        s.inners = {Inner{}, Inner{7, texts[(i + 2) % texts.size()]}};
        samples.push_back(s);
    }
    for (const Sample& s : samples) {
        // The existing text must survive, since AppendJsonText adds to the buffer and does not
        // clear it.
        std::string direct = "prefix:";
        AppendJsonText(direct, s);
        EXPECT_EQ(direct, "prefix:" + WriteJsonText(s));
    }
    Holder holder;
    holder.single.live = 4;
    // The new element has live = 0 but mirror = 1, so "m":0 below shows that the direct writer
    // runs BeforeWrite as well.
    holder.list.resize(1);
    std::string direct;
    AppendJsonText(direct, holder);
    EXPECT_EQ(direct, R"({"single":{"m":4},"list":[{"m":0}]})");
}

TEST(CurrencyValueJson, WritesExactlyCurrencyThenValue) {
    EXPECT_EQ(WriteJsonText(CurrencyValue{Currency::Dollar, 1.5}), R"({"currency":0,"value":1.5})");
    // The amount is a floating-point field, so a whole -3 is still written as -3.0.
    EXPECT_EQ(WriteJsonText(CurrencyValue{Currency::Voucher, -3}),
              R"({"currency":11,"value":-3.0})");
}

TEST(CurrencyValueJson, ReadsBackWhatItWrote) {
    for (const CurrencyValue& original :
         {CurrencyValue{Currency::Coin, 0.05000000074505806}, CurrencyValue{Currency::Dollar, -2.5},
          CurrencyValue{Currency::SlotsMinigameItem, 1e300}}) {
        const auto result = ReadJsonText<CurrencyValue>(WriteJsonText(original));
        ASSERT_TRUE(result.ok()) << result.error;
        EXPECT_EQ(*result.value, original);
    }
}

// The default currency is Coin, written as 1, while Dollar is 0. A currency wrongly reset to zero
// would therefore show up as Dollar.
TEST(CurrencyValueJson, MissingOrNullKeysKeepDefaults) {
    struct Case {
        const char* json;
        CurrencyValue expected;
    };
    for (const Case& c :
         {Case{"{}", {Currency::Coin, 0}}, Case{R"({"value":3})", {Currency::Coin, 3}},
          Case{R"({"currency":4})", {Currency::SuperSpin, 0}},
          Case{R"({"currency":0,"value":null})", {Currency::Dollar, 0}},
          Case{R"({"currency":null,"value":7})", {Currency::Coin, 7}},
          Case{R"({"currency":2.0,"value":1})", {Currency::SuitcaseKey, 1}},
          Case{R"({"extra":1,"value":2})", {Currency::Coin, 2}}}) {
        const auto result = ReadJsonText<CurrencyValue>(c.json);
        ASSERT_TRUE(result.ok()) << c.json << ": " << result.error;
        EXPECT_EQ(*result.value, c.expected) << c.json;
    }
}

// The amount does not survive the trip: NaN is written as null, and null on reading leaves the
// default of 0. The currency beside it is unaffected.
TEST(CurrencyValueJson, ANonFiniteAmountIsWrittenAsNullAndReadAsZero) {
    const std::string text = WriteJsonText(CurrencyValue{Currency::Coin, std::nan("")});
    EXPECT_EQ(text, R"({"currency":1,"value":null})");
    const auto result = ReadJsonText<CurrencyValue>(text);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(*result.value, (CurrencyValue{Currency::Coin, 0}));
}

// 4294967297 is 2^32 + 1, and cutting it to 32 bits would give 1, a valid Coin. The range check
// before the cast is what prevents that silent change.
TEST(CurrencyValueJson, RejectsACurrencyThatIsNotAnInt32) {
    for (const char* json : {R"({"currency":4294967297})", R"({"currency":-2147483649})",
                             R"({"currency":1e20})", R"({"currency":1.5})",
                             R"({"currency":18446744073709551615})", R"({"currency":"Coin"})"}) {
        const auto result = ReadJsonText<CurrencyValue>(json);
        EXPECT_FALSE(result.ok()) << json;
        // Only the common start is compared, because the ending is a number for some inputs and a
        // type name for others.
        EXPECT_EQ(result.error.rfind("at currency: expected an int32 number, found ", 0), 0u)
            << result.error;
    }
}

}  // namespace
}  // namespace pw

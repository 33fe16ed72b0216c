/*
 * Turns request bodies and the economy document into checked structs, and renders some values back
 * as JSON or text. A body passes the nesting check, then the JSON parser, then field readers that
 * throw ApiError 400 with the field's place in the message; size limits answer 413 instead. The
 * readers build on Member, so a missing key and a wrong type give different messages. The save
 * object is only checked, not converted, and may lack keys. No function here changes shared state,
 * so they can be called in any order.
 */
#include "wire.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <set>

namespace pw::server {
namespace {

// Being noreturn, it lets callers such as Member use a value right after the check, with no return
// on the failing branch.
[[noreturn]] void BadRequest(const std::string& message) {
    throw ApiError(400, message);
}

// The result refers into obj, which must outlive it; the same holds for ObjectField. `where` is a
// prefix such as "option." that tells the client which nested object the key belongs to.
const Json& Member(const Json& obj, const char* key, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) {
        BadRequest(where + "\"" + key + "\" is missing");
    }
    return *it;
}

// An empty string passes. Callers that need content test for it themselves, as ParseEconomy does
// for the currency.
std::string StringField(const Json& obj, const char* key, const std::string& where) {
    const Json& v = Member(obj, key, where);
    if (!v.is_string()) {
        BadRequest(where + "\"" + key + "\" must be a string");
    }
    return v.get<std::string>();
}

// A whole number: integral JSON numbers, and doubles without a fraction (some writers emit
// 100.0), within [min, max].
std::int64_t WholeField(const Json& obj, const char* key, const std::string& where,
                        std::int64_t min, std::int64_t max) {
    const Json& v = Member(obj, key, where);
    std::int64_t out = 0;
    if (v.is_number_integer()) {
        // A value above the int64 range would turn negative in the signed read below, so unsigned
        // numbers meet max first. max itself must not be negative, or its cast would become a huge
        // limit.
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(max)) {
            BadRequest(where + "\"" + key + "\" is too large");
        }
        out = v.get<std::int64_t>();
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        // 100.0 equals its floor and passes; 100.5 has the floor 100 and is refused.
        if (!std::isfinite(d) || std::floor(d) != d) {
            BadRequest(where + "\"" + key + "\" must be a whole number");
        }
        // The range is tested before the cast, because converting a double that does not fit into
        // int64 is undefined behaviour.
        if (d < static_cast<double>(min) || d > static_cast<double>(max)) {
            BadRequest(where + "\"" + key + "\" is out of range");
        }
        out = static_cast<std::int64_t>(d);
    } else {
        BadRequest(where + "\"" + key + "\" must be a number");
    }
    // Signed integers have met no limit so far, and unsigned ones only max. With min 1, a 0 is
    // stopped here.
    if (out < min || out > max) {
        BadRequest(where + "\"" + key + "\" must be between " + std::to_string(min) + " and " +
                   std::to_string(max));
    }
    return out;
}

// Integers are accepted too and come back as double. No range is applied, so a caller that needs
// one adds it, as the fault rates do with 0 to 1.
double NumberField(const Json& obj, const char* key, const std::string& where) {
    const Json& v = Member(obj, key, where);
    if (!v.is_number() || !std::isfinite(v.get<double>())) {
        BadRequest(where + "\"" + key + "\" must be a number");
    }
    return v.get<double>();
}

const Json& ObjectField(const Json& obj, const char* key, const std::string& where) {
    const Json& v = Member(obj, key, where);
    if (!v.is_object()) {
        BadRequest(where + "\"" + key + "\" must be an object");
    }
    return v;
}

// Shared by both payout requests; reads {"option":{"type":"x","id":3}}. Only the form is checked
// here. Whether such an option exists is a question for Economy::FindOption.
PayoutChoice ParseChoice(const Json& doc) {
    const Json& option = ObjectField(doc, "option", "");
    PayoutChoice c;
    c.type = StringField(option, "type", "option.");
    c.id = WholeField(option, "id", "option.", 0, INT32_MAX);
    return c;
}

// The types of the save object's records, as far as the game reads them.
enum class Kind { kString, kNumber, kBool, kArray, kObject };
// One row of the tables below: a key and the JSON type its value must have when the key is
// present.
struct FieldType {
    const char* key;
    Kind kind;
};
// One table serves five records of the save object, so it is the union of their keys. A key that
// only one of them normally carries is type-checked in the others as well.
constexpr FieldType kFeatureFields[] = {
    {"type", Kind::kNumber},           {"played", Kind::kNumber},
    {"rewardCount", Kind::kArray},     {"refresh", Kind::kNumber},
    {"generalReset", Kind::kNumber},   {"discovered", Kind::kBool},
    {"available", Kind::kNumber},      {"tier", Kind::kNumber},
    {"hasShownTutorial", Kind::kBool}, {"luckyIndex", Kind::kNumber},
    {"luckyIsFTUE", Kind::kBool},      {"miniGameSymbol", Kind::kNumber},
    {"jackpot", Kind::kNumber},        {"items", Kind::kArray},
    {"haveBad", Kind::kBool},          {"availableItems", Kind::kArray},
};
constexpr FieldType kProfileFields[] = {
    {"ts", Kind::kNumber},    {"s", Kind::kBool},
    {"fb", Kind::kBool},      {"gender", Kind::kNumber},
    {"age", Kind::kNumber},   {"name", Kind::kString},
    {"email", Kind::kString}, {"screenTime", Kind::kNumber},
    {"soundOn", Kind::kBool},
};
constexpr FieldType kInventoryFields[] = {{"it", Kind::kArray}};
constexpr FieldType kAdjoeSaveFields[] = {{"tv", Kind::kNumber}};
constexpr FieldType kRateFields[] = {
    {"hr", Kind::kBool}, {"da", Kind::kBool}, {"ls", Kind::kNumber}};
constexpr FieldType kFtueFields[] = {{"s", Kind::kNumber}};

bool HasKind(const Json& v, Kind kind) {
    switch (kind) {
        case Kind::kString:
            return v.is_string();
        case Kind::kNumber:
            return v.is_number();
        case Kind::kBool:
            return v.is_boolean();
        case Kind::kArray:
            return v.is_array();
        case Kind::kObject:
            return v.is_object();
    }
    // Reached only when kind holds a value outside the enum; such a kind matches nothing.
    return false;
}

// N is deduced from the table, so tables of different lengths need no size argument. Absent and
// unknown keys pass; a known key with the wrong type is refused. A null value counts as present
// and fails, since no Kind matches null.
template <std::size_t N>
void CheckRecord(const Json& obj, const char* name, const FieldType (&fields)[N]) {
    if (!obj.is_object()) {
        BadRequest(std::string("save object: \"") + name + "\" must be an object");
    }
    for (const auto& f : fields) {
        auto it = obj.find(f.key);
        if (it != obj.end() && !HasKind(*it, f.kind)) {
            BadRequest(std::string("save object: \"") + name + "." + f.key +
                       "\" has the wrong type");
        }
    }
}

// Expects arr to be a confirmed array, because iterating an object would walk its values instead.
// The callers run their table check first for this reason. An empty array passes.
void CheckElements(const Json& arr, const char* name, bool (*ok)(const Json&)) {
    for (const auto& e : arr) {
        if (!ok(e)) {
            BadRequest(std::string("save object: an element of \"") + name +
                       "\" has the wrong type");
        }
    }
}

// Nesting deeper than any record of the game is refused before parsing: writing such a value
// back out (an event line is stored re-serialised) would recurse once per level.
constexpr int kMaxDepth = 64;

// Works on the raw text with a counter instead of recursion. Brackets inside strings do not count,
// so {"a":"[["} has depth 1. Unbalanced text is not reported here; the parser that runs next
// rejects it.
void CheckDepth(std::string_view text) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                // Skips the escaped character, so that an escaped quote does not end the string
                // and expose the brackets after it.
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // Level 64 is still accepted; opening level 65 is refused.
            if (++depth > kMaxDepth) {
                BadRequest("body is nested too deeply");
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

// Invalid JSON comes back as a discarded value instead of an exception, so a caller has to test
// is_discarded() before using the result.
Json Parse(std::string_view body) {
    CheckDepth(body);
    return Json::parse(body.begin(), body.end(), nullptr, false);
}

}  // namespace

// Accepts 1 to 128 ASCII characters. The explicit ranges do not depend on the locale, and the
// bytes of a multi-byte UTF-8 character all fail, as do "/" and spaces.
bool IsValidUserId(std::string_view id) {
    if (id.empty() || id.size() > 128) {
        return false;
    }
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// What it returns is certain to be an object, so callers can go straight to find and the field
// readers.
Json ParseObject(std::string_view body) {
    Json doc = Parse(body);
    if (doc.is_discarded()) {
        BadRequest("body is not valid JSON");
    }
    if (!doc.is_object()) {
        BadRequest("body must be a JSON object");
    }
    return doc;
}

TransferRequest ParseTransferRequest(std::string_view body, std::string_view currency) {
    const Json doc = ParseObject(body);
    // A missing reason is accepted. One that is present must be exactly this string, so null and
    // "Transfer" both fail.
    if (auto it = doc.find("reason"); it != doc.end() && !(it->is_string() && *it == "transfer")) {
        BadRequest("\"reason\" must be \"transfer\"");
    }
    // `value` refers into doc, so doc has to stay alive while the fields are read.
    const Json& value = ObjectField(doc, "value", "");
    TransferRequest r;
    r.amount = WholeField(value, "amount", "value.", 1, kMaxAmount);
    r.currency = StringField(value, "currency", "value.");
    if (r.currency != currency) {
        BadRequest("value.currency must be \"" + std::string(currency) + "\"");
    }
    return r;
}

PayoutChoice ParsePayoutRequest(std::string_view body) {
    return ParseChoice(ParseObject(body));
}

DynamicPayoutChoice ParseDynamicPayoutRequest(std::string_view body) {
    const Json doc = ParseObject(body);
    DynamicPayoutChoice c;
    c.option = ParseChoice(doc);
    c.amount = NumberField(doc, "amount", "");
    // NumberField lets negative numbers and zero through, so the sign is tested here: 0.5 passes,
    // 0 and -1 do not.
    if (c.amount <= 0) {
        BadRequest("\"amount\" must be above 0");
    }
    return c;
}

void CheckSaveObject(std::string_view body) {
    // Tested before parsing, so an oversized body costs no parse. A body of exactly the limit is
    // accepted.
    if (body.size() > kMaxProfileBytes) {
        throw ApiError(413,
                       "profile is larger than " + std::to_string(kMaxProfileBytes) + " bytes");
    }
    // Parse is used instead of ParseObject so that both failures share one message about the
    // profile. Nesting that is too deep is still reported by CheckDepth.
    Json doc = Parse(body);
    if (doc.is_discarded() || !doc.is_object()) {
        BadRequest("profile is not a JSON object");
    }
    static constexpr FieldType kTop[] = {
        {"countryIso", Kind::kString}, {"fraudStatus", Kind::kNumber}, {"wb", Kind::kBool},
        {"c", Kind::kArray},           {"mpo", Kind::kBool},           {"snd", Kind::kBool},
        {"ifsrc", Kind::kArray},       {"vam", Kind::kNumber},         {"wac", Kind::kNumber},
    };
    // Records such as "iv" and "ps" are not in this table; they have their own checks below.
    for (const auto& f : kTop) {
        auto it = doc.find(f.key);
        if (it != doc.end() && !HasKind(*it, f.kind)) {
            BadRequest(std::string("save object: \"") + f.key + "\" has the wrong type");
        }
    }
    // The loop above has already refused an "ifsrc" that is not an array, so its elements can be
    // walked.
    if (auto it = doc.find("ifsrc"); it != doc.end()) {
        CheckElements(*it, "ifsrc", [](const Json& e) { return e.is_boolean(); });
    }
    if (auto it = doc.find("iv"); it != doc.end()) {
        // Has to come before the element check: it establishes that "iv" is an object and that its
        // "it", if present, is an array.
        CheckRecord(*it, "iv", kInventoryFields);
        if (auto items = it->find("it"); items != it->end()) {
            CheckElements(*items, "iv.it", [](const Json& e) { return e.is_object(); });
        }
    }
    if (auto it = doc.find("ps"); it != doc.end()) {
        CheckRecord(*it, "ps", kProfileFields);
    }
    // These records share kFeatureFields. The element checks rely on CheckRecord having confirmed
    // "rewardCount" and "items" as arrays.
    for (const char* feature : {"lsl", "basic", "prizes", "adjoe", "luckySpin"}) {
        if (auto it = doc.find(feature); it != doc.end()) {
            CheckRecord(*it, feature, kFeatureFields);
            if (auto counts = it->find("rewardCount"); counts != it->end()) {
                CheckElements(*counts, "rewardCount", [](const Json& e) { return e.is_number(); });
            }
            if (auto items = it->find("items"); items != it->end()) {
                CheckElements(*items, "items", [](const Json& e) { return e.is_object(); });
            }
        }
    }
    if (auto it = doc.find("adjoeInternal"); it != doc.end()) {
        CheckRecord(*it, "adjoeInternal", kAdjoeSaveFields);
    }
    if (auto it = doc.find("RateSave"); it != doc.end()) {
        CheckRecord(*it, "RateSave", kRateFields);
    }
    if (auto it = doc.find("afs"); it != doc.end()) {
        CheckRecord(*it, "afs", kFtueFields);
    }
}

// The text is built on the first call and then handed out by reference; C++ makes that first
// initialisation safe between threads. The adjacent literals join into one line of JSON. When a
// value changes here, its type must still agree with the tables above, or CheckSaveObject would
// refuse the default.
const std::string& DefaultSaveObject() {
    static const std::string text =
        R"({"countryIso":"","fraudStatus":0,"wb":false,"c":[],"iv":{"it":[]},)"
        R"("ps":{"ts":0,"s":true,"fb":true,"gender":0,"age":0,"name":"insert name",)"
        R"("email":"insert email","screenTime":0,"soundOn":true},)"
        R"("lsl":{"type":0,"played":0,"rewardCount":[],"refresh":0,"generalReset":0,)"
        R"("discovered":false,"miniGameSymbol":0,"jackpot":0},)"
        R"("basic":{"type":0,"played":0,"rewardCount":[],"refresh":0,"generalReset":0,)"
        R"("discovered":false,"available":0,"tier":0,"hasShownTutorial":false,"luckyIndex":0,)"
        R"("luckyIsFTUE":true},)"
        R"("prizes":{"type":0,"played":0,"rewardCount":[],"refresh":0,"generalReset":0,)"
        R"("discovered":false,"items":[],"haveBad":false},)"
        R"("adjoe":{"type":0,"played":0,"rewardCount":[],"refresh":0,"generalReset":0,)"
        R"("discovered":false,"availableItems":[]},"adjoeInternal":{"tv":0},)"
        R"("RateSave":{"hr":false,"da":false,"ls":0},)"
        R"("luckySpin":{"type":0,"played":0,"rewardCount":[],"refresh":0,"generalReset":0,)"
        R"("discovered":false},"mpo":false,"snd":false,"ifsrc":[false,false,false],)"
        R"("afs":{"s":0},"vam":-1,"wac":0})";
    return text;
}

// A bad envelope refuses the whole batch, but a malformed event does not: it still gets an entry,
// so out[i] belongs to events[i] and the caller can judge each one by `valid`.
std::vector<EventLine> ParseEventBatch(std::string_view body) {
    const Json doc = ParseObject(body);
    auto it = doc.find("events");
    if (it == doc.end() || !it->is_array()) {
        BadRequest("\"events\" must be an array");
    }
    // Tested before the events are looked at; a batch of exactly the limit is accepted.
    if (it->size() > kMaxEventsPerBatch) {
        throw ApiError(413, "at most " + std::to_string(kMaxEventsPerBatch) + " events per batch");
    }
    std::vector<EventLine> out;
    out.reserve(it->size());
    for (const auto& e : *it) {
        EventLine line;
        if (e.is_object()) {
            auto id = e.find("event_id");
            auto name = e.find("event_name");
            auto type = e.find("event_type");
            auto ts = e.find("event_timestamp");
            auto data = e.find("event_data");
            // Each iterator is compared with end() before it is dereferenced, so the order of
            // these tests matters. The id must have 1 to 64 bytes. The timestamp must be an
            // integer in the JSON, so 5.0 fails here although WholeField would take it.
            line.valid =
                id != e.end() && id->is_string() && !id->get_ref<const std::string&>().empty() &&
                id->get_ref<const std::string&>().size() <= 64 && name != e.end() &&
                name->is_string() && type != e.end() && type->is_string() && ts != e.end() &&
                ts->is_number_integer() && data != e.end() && data->is_object();
            if (line.valid) {
                line.id = id->get<std::string>();
                line.name = name->get<std::string>();
                line.type = type->get<std::string>();
                line.timestamp = ts->get<std::int64_t>();
                // user_id is optional: when it is absent or not a string, the event stays valid
                // and line.user_id is left as it was.
                if (auto user = data->find("user_id"); user != data->end() && user->is_string()) {
                    line.user_id = user->get<std::string>();
                }
                // Writes the parsed event out again, so its spacing can differ from what was sent.
                // Without an indent, dump() gives a single line, as line breaks inside strings are
                // escaped.
                line.text = e.dump();
            }
        }
        out.push_back(std::move(line));
    }
    return out;
}

PlaytimeBooking ParsePlaytimeBooking(std::string_view body, std::string_view now_iso) {
    const Json doc = ParseObject(body);
    PlaytimeBooking b;
    b.amount = WholeField(doc, "amount", "", 1, kMaxAmount);
    // A missing start or end becomes the caller's current time; with both missing, the two are
    // equal. One that is present must be a string and is passed on as written.
    b.start = doc.contains("start") ? StringField(doc, "start", "") : std::string(now_iso);
    b.end = doc.contains("end") ? StringField(doc, "end", "") : std::string(now_iso);
    return b;
}

std::string ParsePayoutStatusChange(std::string_view body) {
    const Json doc = ParseObject(body);
    std::string status = StringField(doc, "status", "");
    // The comparison is exact, so "Paid" is refused and the caller has just two values to handle.
    if (status != "paid" && status != "failed") {
        BadRequest("\"status\" must be \"paid\" or \"failed\"");
    }
    return status;
}

std::vector<FaultRule> ParseFaultRules(std::string_view body) {
    const Json doc = ParseObject(body);
    auto it = doc.find("rules");
    if (it == doc.end() || !it->is_array()) {
        BadRequest("\"rules\" must be an array");
    }
    std::vector<FaultRule> rules;
    // The first bad rule throws, so the caller gets either the full list or none of it.
    for (const auto& r : *it) {
        if (!r.is_object()) {
            BadRequest("every rule must be an object");
        }
        FaultRule rule;
        rule.prefix = StringField(r, "prefix", "rule.");
        if (rule.prefix.empty() || rule.prefix[0] != '/') {
            BadRequest("rule.\"prefix\" must start with \"/\"");
        }
        // Reads an optional rate from the current rule: 0 when the key is absent, otherwise a
        // number from 0 to 1.
        auto rate = [&](const char* key) {
            if (!r.contains(key)) {
                return 0.0;
            }
            const double v = NumberField(r, key, "rule.");
            if (v < 0 || v > 1) {
                BadRequest(std::string("rule.\"") + key + "\" must be between 0 and 1");
            }
            return v;
        };
        rule.error_rate = rate("errorRate");
        rule.drop_rate = rate("dropRate");
        rule.garbage_rate = rate("garbageRate");
        // The rates are shares of one whole: 0.5, 0.3 and 0.2 fit, while 0.5, 0.4 and 0.2 make 1.1
        // and are refused. The 1e-9 absorbs the rounding of decimal fractions in binary.
        if (rule.error_rate + rule.drop_rate + rule.garbage_rate > 1.0 + 1e-9) {
            BadRequest("the rates of a rule add up to more than 1");
        }
        // Each optional setting keeps the default of FaultRule when its key is absent. The limits
        // of 599 and 60,000 make the narrowing to int lossless.
        if (r.contains("status")) {
            rule.status = static_cast<int>(WholeField(r, "status", "rule.", 400, 599));
        }
        if (r.contains("delayMs")) {
            rule.delay_ms = static_cast<int>(WholeField(r, "delayMs", "rule.", 0, 60'000));
        }
        if (r.contains("limit")) {
            rule.limit = WholeField(r, "limit", "rule.", 1, kMaxAmount);
        }
        rules.push_back(std::move(rule));
    }
    return rules;
}

Json FaultRulesJson(const std::vector<FaultRule>& rules) {
    Json arr = Json::array();
    for (const auto& r : rules) {
        Json j;
        j["prefix"] = r.prefix;
        j["errorRate"] = r.error_rate;
        j["status"] = r.status;
        j["delayMs"] = r.delay_ms;
        j["dropRate"] = r.drop_rate;
        j["garbageRate"] = r.garbage_rate;
        // A negative limit is left out. ParseFaultRules refuses limits below 1, so writing it
        // would give a document that cannot be posted back.
        if (r.limit >= 0) {
            j["limit"] = r.limit;
        }
        arr.push_back(std::move(j));
    }
    // The double braces make an object with one key, not an array.
    return Json{{"rules", std::move(arr)}};
}

// Type and id must both match, because an id can recur under another type. The pointers lead into
// this Economy and hold only while it lives and its lists stay unchanged. `provider` may be null,
// and it is not written when nothing matches.
const PayoutOptionDef* Economy::FindOption(const PayoutChoice& choice,
                                           const PayoutProviderDef** provider) const {
    for (const auto& p : providers) {
        for (const auto& o : p.options) {
            if (o.id == choice.id && o.type == choice.type) {
                if (provider) {
                    *provider = &p;
                }
                return &o;
            }
        }
    }
    return nullptr;
}

Json Economy::ProvidersJson(std::string_view base) const {
    // Only a path that starts with "/" gets the base in front: with base "B", "/a.png" becomes
    // "B/a.png". An empty path or a full address is returned unchanged.
    auto image = [&](const std::string& path) {
        return !path.empty() && path[0] == '/' ? std::string(base) + path : path;
    };
    Json arr = Json::array();
    for (const auto& p : providers) {
        Json options = Json::array();
        for (const auto& o : p.options) {
            Json j;
            // The id goes out as a type and id pair, the same shape that ParseChoice reads from
            // "option".
            j["id"] = Json{{"type", o.type}, {"id", o.id}};
            j["name"] = o.name;
            j["imagePath"] = image(o.image_path);
            j["payout"] = Json{{"amount", o.amount}, {"currency", o.currency}};
            j["units"] = o.units;
            j["exchange"] = Json{{"rate", o.rate}, {"currency", o.exchange_currency}};
            options.push_back(std::move(j));
        }
        Json j;
        j["id"] = p.id;
        j["name"] = p.name;
        j["imagePath"] = image(p.image_path);
        j["description"] = p.description;
        j["options"] = std::move(options);
        arr.push_back(std::move(j));
    }
    return arr;
}

Economy ParseEconomy(std::string_view text) {
    const Json doc = ParseObject(text);
    Economy e;
    e.currency = StringField(doc, "currency", "");
    if (e.currency.empty()) {
        BadRequest("\"currency\" must not be empty");
    }
    // Zero is accepted for these two amounts, unlike units and rate below, which start at 1.
    e.welcome_bonus = WholeField(doc, "welcomeBonus", "", 0, kMaxAmount);
    e.impression_credit = WholeField(doc, "impressionCredit", "", 0, kMaxAmount);
    const Json& providers = Member(doc, "providers", "");
    if (!providers.is_array()) {
        BadRequest("\"providers\" must be an array");
    }
    // Kept across all providers, not per provider: FindOption returns the first match among them
    // all, so a second option with the same pair could not be reached.
    std::set<std::pair<std::string, std::int64_t>> seen;
    for (const auto& p : providers) {
        if (!p.is_object()) {
            BadRequest("every provider must be an object");
        }
        PayoutProviderDef def;
        def.id = WholeField(p, "id", "provider.", 0, INT32_MAX);
        def.name = StringField(p, "name", "provider.");
        // An absent optional text becomes empty, but one that is present with another type is
        // still an error.
        def.image_path = p.contains("imagePath") ? StringField(p, "imagePath", "provider.") : "";
        def.description =
            p.contains("description") ? StringField(p, "description", "provider.") : "";
        const Json& options = Member(p, "options", "provider.");
        if (!options.is_array()) {
            BadRequest("provider.\"options\" must be an array");
        }
        for (const auto& o : options) {
            if (!o.is_object()) {
                BadRequest("every option must be an object");
            }
            PayoutOptionDef od;
            const Json& id = ObjectField(o, "id", "option.");
            od.type = StringField(id, "type", "option.id.");
            od.id = WholeField(id, "id", "option.id.", 0, INT32_MAX);
            // `second` is false when the pair was already in the set. "a"/1 and "b"/1 can stand
            // side by side; "a"/1 twice cannot.
            if (!seen.emplace(od.type, od.id).second) {
                BadRequest("option " + od.type + "/" + std::to_string(od.id) + " is listed twice");
            }
            od.name = o.contains("name") ? StringField(o, "name", "option.") : "";
            od.image_path = o.contains("imagePath") ? StringField(o, "imagePath", "option.") : "";
            const Json& payout = ObjectField(o, "payout", "option.");
            od.amount = NumberField(payout, "amount", "option.payout.");
            od.currency = StringField(payout, "currency", "option.payout.");
            od.units = WholeField(o, "units", "option.", 1, kMaxAmount);
            const Json& exchange = ObjectField(o, "exchange", "option.");
            od.rate = WholeField(exchange, "rate", "option.exchange.", 1, kMaxAmount);
            od.exchange_currency = StringField(exchange, "currency", "option.exchange.");
            def.options.push_back(std::move(od));
        }
        e.providers.push_back(std::move(def));
    }
    return e;
}

std::string IsoTime(std::int64_t unix_ms) {
    // Splits the time into whole seconds and a rest in milliseconds: 1500 gives second 1 and rest
    // 500, printed as "1970-01-01T00:00:01.500Z".
    const std::time_t secs = static_cast<std::time_t>(unix_ms / 1000);
    std::tm tm{};
    // gmtime_r writes to the local tm, so concurrent calls share no buffer. It yields UTC, which
    // the closing "Z" states.
    gmtime_r(&secs, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(unix_ms % 1000));
    return buf;
}

// CRYPTO_memcmp takes the same time wherever the contents differ, so timing does not tell how many
// leading bytes matched; a different length does return early. An empty b matches nothing, not
// even an empty a.
bool SecretEquals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && !b.empty() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string NewUuid() {
    std::array<unsigned char, 16> b{};
    // Only 1 means success. Without this test a failure would turn the zeroed buffer into the same
    // id each time.
    if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) {
        throw std::runtime_error("no random bytes");
    }
    // Sets the version 4 and variant bits of a random UUID and keeps the other bits: 0xAB in byte
    // 6 becomes 0x4B, and 0xFF in byte 8 becomes 0xBF.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    // 32 hex digits, 4 hyphens and the terminating null make 37.
    char out[37];
    std::snprintf(out, sizeof out,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return out;
}

// Returns 32 random bytes as 64 lower-case hex characters, and throws when the random source
// fails.
std::string NewToken() {
    std::array<unsigned char, 32> b{};
    if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) {
        throw std::runtime_error("no random bytes");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : b) {
        // The high half of the byte goes first, so 0xA7 becomes "a7".
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    return out;
}

}  // namespace pw::server

#pragma once

// The JSON form of the game's records: the save object and the backend bodies.
//
// A record lists its persistent fields once, in written order, base record first:
//
//     template <class Self, class V>
//     static void Fields(Self& self, V& v) {
//         Base::Fields(self, v);
//         v("played", self.played);
//     }
//
// The same list drives writing, reading and the after-read steps, so key order, defaults on
// missing keys, enumerations as numbers, "" for an empty string and [] for an empty list hold for
// every record. Fields left out of the list are in memory only. Maps and date-time values have no
// JSON form here and do not compile as fields.
//
// A record may also have `void BeforeWrite() const` (refresh the persisted copies of in-memory
// state; those copies are `mutable`) and `void AfterRead()` (rebuild in-memory state from them).
// The writer calls BeforeWrite on each record it writes; FromJson calls AfterRead on every record
// of the tree, children first, whether or not its key was present.
//
// Reading: a missing key or a null keeps the field's default; unknown keys are ignored. A value of
// the wrong type, or a number that does not fit its field, fails the whole read with a
// JsonRecordError naming where (for example "at iv.it[2].currency: ..."): the caller gets either
// every field or nothing, never a record with part of the player's data silently dropped.

#include <array>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace pw {

// A value in a JSON text that its record cannot hold.
class JsonRecordError : public std::exception {
  public:
    explicit JsonRecordError(std::string reason);

    const std::string& reason() const { return reason_; }
    // Keys and list positions from the outermost record, e.g. "iv.it[2].currency"; empty for the
    // value itself.
    const std::string& path() const { return path_; }
    void PrependKey(std::string_view key);
    void PrependIndex(std::size_t index);

    // "at <path>: <reason>", or the reason alone at the top.
    const char* what() const noexcept override { return message_.c_str(); }

  private:
    void Prepend(std::string segment);

    std::string reason_;
    std::string path_;
    std::string message_;
};

// The record read from a text, or why it could not be read.
template <class T>
struct JsonReadResult {
    std::optional<T> value;
    std::string error;

    static JsonReadResult Ok(T record) { return JsonReadResult{std::move(record), {}}; }
    static JsonReadResult Fail(std::string reason) {
        return JsonReadResult{std::nullopt, std::move(reason)};
    }

    bool ok() const { return value.has_value(); }
    explicit operator bool() const { return ok(); }
};

namespace json_detail {

struct FieldProbe {
    template <class F>
    void operator()(std::string_view, F&) {}
};

template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};

template <class T>
struct IsStdArray : std::false_type {};
template <class E, std::size_t N>
struct IsStdArray<std::array<E, N>> : std::true_type {};

template <class>
inline constexpr bool kUnsupported = false;

}  // namespace json_detail

template <class T>
concept JsonRecord = std::is_class_v<T> && requires(T& record, json_detail::FieldProbe& probe) {
    T::Fields(record, probe);
};

namespace json_detail {

template <class T>
concept HasBeforeWrite = requires(const T& record) {
    record.BeforeWrite();
};
template <class T>
concept HasAfterRead = requires(T& record) {
    record.AfterRead();
};

// Error texts; out of line so the templates stay small.
[[noreturn]] void ThrowMismatch(std::string_view expected, std::string_view foundType);
[[noreturn]] void ThrowOutOfRange(std::string_view expected, std::string_view number);
[[noreturn]] void ThrowTooManyElements(std::size_t capacity, std::size_t found);
std::string IntegerName(bool isSigned, int bits);  // "an int32 number"
std::string FloatingName(int bits);                // "a 64-bit number"

template <class T>
nlohmann::ordered_json ToJsonValue(const T& value);

class JsonFieldWriter {
  public:
    explicit JsonFieldWriter(nlohmann::ordered_json& object) : object_(object) {}

    template <class F>
    void operator()(std::string_view key, const F& field) {
        object_[key] = ToJsonValue(field);
    }

  private:
    nlohmann::ordered_json& object_;
};

template <class T>
nlohmann::ordered_json ToJsonValue(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value;
    } else if constexpr (std::is_enum_v<T>) {
        return static_cast<std::underlying_type_t<T>>(value);
    } else if constexpr (std::is_arithmetic_v<T>) {
        return value;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return value;
    } else if constexpr (IsVector<T>::value || IsStdArray<T>::value) {
        using Element = typename T::value_type;
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const Element& element : value) {
            array.push_back(ToJsonValue<Element>(element));
        }
        return array;
    } else if constexpr (JsonRecord<T>) {
        if constexpr (HasBeforeWrite<T>) {
            value.BeforeWrite();
        }
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        JsonFieldWriter writer(object);
        T::Fields(value, writer);
        return object;
    } else {
        static_assert(kUnsupported<T>,
                      "no JSON form for this field type; maps and date-time values are kept in "
                      "memory only");
    }
}

template <std::integral T, class Json>
T ReadInteger(const Json& json) {
    constexpr int kBits = std::numeric_limits<T>::digits + (std::is_signed_v<T> ? 1 : 0);
    const auto expected = [] { return IntegerName(std::is_signed_v<T>, kBits); };
    if (json.is_number_unsigned()) {
        const auto number = json.template get<std::uint64_t>();
        if (!std::in_range<T>(number)) {
            ThrowOutOfRange(expected(), json.dump());
        }
        return static_cast<T>(number);
    }
    if (json.is_number_integer()) {
        const auto number = json.template get<std::int64_t>();
        if (!std::in_range<T>(number)) {
            ThrowOutOfRange(expected(), json.dump());
        }
        return static_cast<T>(number);
    }
    if (json.is_number_float()) {
        // A writer that keeps every number as a double writes 2 as 2.0; a fraction is no integer.
        const double number = json.template get<double>();
        const double low = std::is_signed_v<T> ? -std::ldexp(1.0, kBits - 1) : 0.0;
        const double high = std::ldexp(1.0, std::is_signed_v<T> ? kBits - 1 : kBits);
        if (!(number >= low && number < high) || std::trunc(number) != number) {
            ThrowOutOfRange(expected(), json.dump());
        }
        return static_cast<T>(number);
    }
    ThrowMismatch(expected(), json.type_name());
}

template <class Json, class T>
void ReadValue(const Json& json, T& value);

template <class Json>
class JsonFieldReader {
  public:
    explicit JsonFieldReader(const Json& object) : object_(object) {}

    template <class F>
    void operator()(std::string_view key, F& field) {
        const auto it = object_.find(key);
        if (it == object_.end() || it->is_null()) {
            return;
        }
        try {
            ReadValue(*it, field);
        } catch (JsonRecordError& error) {
            error.PrependKey(key);
            throw;
        }
    }

  private:
    const Json& object_;
};

// Fills `value` from a non-null JSON value.
template <class Json, class T>
void ReadValue(const Json& json, T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!json.is_boolean()) {
            ThrowMismatch("true or false", json.type_name());
        }
        value = json.template get<bool>();
    } else if constexpr (std::is_enum_v<T>) {
        value = static_cast<T>(ReadInteger<std::underlying_type_t<T>>(json));
    } else if constexpr (std::is_integral_v<T>) {
        value = ReadInteger<T>(json);
    } else if constexpr (std::is_floating_point_v<T>) {
        constexpr int kBits = static_cast<int>(sizeof(T) * 8);
        if (!json.is_number()) {
            ThrowMismatch(FloatingName(kBits), json.type_name());
        }
        const double number = json.template get<double>();
        if (std::abs(number) > static_cast<double>(std::numeric_limits<T>::max())) {
            ThrowOutOfRange(FloatingName(kBits), json.dump());
        }
        value = static_cast<T>(number);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!json.is_string()) {
            ThrowMismatch("a string", json.type_name());
        }
        value = json.template get_ref<const std::string&>();
    } else if constexpr (IsVector<T>::value) {
        if (!json.is_array()) {
            ThrowMismatch("an array", json.type_name());
        }
        T list;
        list.reserve(json.size());
        for (std::size_t i = 0; i < json.size(); ++i) {
            typename T::value_type element{};
            try {
                if (!json[i].is_null()) {
                    ReadValue(json[i], element);
                }
            } catch (JsonRecordError& error) {
                error.PrependIndex(i);
                throw;
            }
            list.push_back(std::move(element));
        }
        value = std::move(list);
    } else if constexpr (IsStdArray<T>::value) {
        if (!json.is_array()) {
            ThrowMismatch("an array", json.type_name());
        }
        // Fewer elements leave the rest at their defaults; more would be lost.
        if (json.size() > value.size()) {
            ThrowTooManyElements(value.size(), json.size());
        }
        for (std::size_t i = 0; i < json.size(); ++i) {
            try {
                if (!json[i].is_null()) {
                    ReadValue(json[i], value[i]);
                }
            } catch (JsonRecordError& error) {
                error.PrependIndex(i);
                throw;
            }
        }
    } else if constexpr (JsonRecord<T>) {
        if (!json.is_object()) {
            ThrowMismatch("an object", json.type_name());
        }
        JsonFieldReader<Json> reader(json);
        T::Fields(value, reader);
    } else {
        static_assert(kUnsupported<T>,
                      "no JSON form for this field type; maps and date-time values are kept in "
                      "memory only");
    }
}

template <class T>
void RunAfterRead(T& value);

struct AfterReadVisitor {
    template <class F>
    void operator()(std::string_view key, F& field) {
        try {
            RunAfterRead(field);
        } catch (JsonRecordError& error) {
            error.PrependKey(key);
            throw;
        }
    }
};

template <class T>
void RunAfterRead(T& value) {
    if constexpr (IsVector<T>::value || IsStdArray<T>::value) {
        if constexpr (JsonRecord<typename T::value_type> ||
                      IsVector<typename T::value_type>::value ||
                      IsStdArray<typename T::value_type>::value) {
            for (std::size_t i = 0; i < value.size(); ++i) {
                try {
                    RunAfterRead(value[i]);
                } catch (JsonRecordError& error) {
                    error.PrependIndex(i);
                    throw;
                }
            }
        }
    } else if constexpr (JsonRecord<T>) {
        AfterReadVisitor visitor;
        T::Fields(value, visitor);
        if constexpr (HasAfterRead<T>) {
            value.AfterRead();
        }
    }
}

}  // namespace json_detail

// The record as a JSON object, its BeforeWrite steps run first.
template <JsonRecord T>
nlohmann::ordered_json ToJson(const T& record) {
    return json_detail::ToJsonValue(record);
}

// Fills `record` from a JSON object (either nlohmann flavour), then runs the AfterRead steps of
// the whole tree. Throws JsonRecordError; on a throw the record may be partly filled, so read
// into a fresh record and keep it only on success (as ReadJsonText does).
template <JsonRecord T, class Json>
void FromJson(const Json& json, T& record) {
    json_detail::ReadValue(json, record);
    json_detail::RunAfterRead(record);
}

// The AfterRead steps alone, for a record made in code rather than read.
template <JsonRecord T>
void RunAfterRead(T& record) {
    json_detail::RunAfterRead(record);
}

// Compact JSON text, UTF-8 as is. Bytes of a string that are not valid UTF-8 are written as
// U+FFFD rather than failing the whole write.
std::string DumpCompact(const nlohmann::ordered_json& json);

template <JsonRecord T>
std::string WriteJsonText(const T& record) {
    return DumpCompact(ToJson(record));
}

// A string as a JSON string literal, exactly as DumpCompact writes it: plain ASCII is escaped
// here, anything else goes through the JSON library.
void AppendJsonString(std::string& out, std::string_view text);
// A floating-point number as DumpCompact writes it.
void AppendJsonFloating(std::string& out, double value);

namespace json_detail {

template <class T>
void AppendValue(std::string& out, const T& value);

class JsonTextWriter {
  public:
    explicit JsonTextWriter(std::string& out) : out_(out) {}

    template <class F>
    void operator()(std::string_view key, const F& field) {
        if (!first_) {
            out_ += ',';
        }
        first_ = false;
        AppendJsonString(out_, key);
        out_ += ':';
        AppendValue(out_, field);
    }

  private:
    std::string& out_;
    bool first_ = true;
};

template <std::integral T>
void AppendInteger(std::string& out, T value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

template <class T>
void AppendValue(std::string& out, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::is_enum_v<T>) {
        AppendInteger(out, static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_integral_v<T>) {
        AppendInteger(out, value);
    } else if constexpr (std::is_floating_point_v<T>) {
        AppendJsonFloating(out, static_cast<double>(value));
    } else if constexpr (std::is_same_v<T, std::string>) {
        AppendJsonString(out, value);
    } else if constexpr (IsVector<T>::value || IsStdArray<T>::value) {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) {
                out += ',';
            }
            first = false;
            AppendValue(out, element);
        }
        out += ']';
    } else if constexpr (JsonRecord<T>) {
        if constexpr (HasBeforeWrite<T>) {
            value.BeforeWrite();
        }
        out += '{';
        JsonTextWriter writer(out);
        T::Fields(value, writer);
        out += '}';
    } else {
        static_assert(kUnsupported<T>,
                      "no JSON form for this field type; maps and date-time values are kept in "
                      "memory only");
    }
}

}  // namespace json_detail

// The same text as WriteJsonText, appended to `out` without building a JSON tree first: for
// records written on a hot path (one per player action).
template <JsonRecord T>
void AppendJsonText(std::string& out, const T& record) {
    json_detail::AppendValue(out, record);
}

// Parses without keeping key order: reading looks keys up by name, and an order-keeping parse
// takes time quadratic in the number of keys of an object.
std::optional<nlohmann::json> ParseJsonText(std::string_view text, std::string& error);

// A record from a JSON text: malformed text, a top level that is not an object, or a value its
// field cannot hold gives the reason and no record.
template <JsonRecord T>
JsonReadResult<T> ReadJsonText(std::string_view text) {
    std::string error;
    const auto json = ParseJsonText(text, error);
    if (!json) {
        return JsonReadResult<T>::Fail(std::move(error));
    }
    T record{};
    try {
        FromJson(*json, record);
    } catch (const JsonRecordError& failure) {
        return JsonReadResult<T>::Fail(failure.what());
    }
    return JsonReadResult<T>::Ok(std::move(record));
}

}  // namespace pw

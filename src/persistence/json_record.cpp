#include "persistence/json_record.h"

namespace pw {

JsonRecordError::JsonRecordError(std::string reason)
    : reason_(std::move(reason)), message_(reason_) {}

void JsonRecordError::PrependKey(std::string_view key) {
    Prepend(std::string(key));
}

void JsonRecordError::PrependIndex(std::size_t index) {
    Prepend("[" + std::to_string(index) + "]");
}

void JsonRecordError::Prepend(std::string segment) {
    if (!path_.empty() && path_.front() != '[') {
        segment += '.';
    }
    path_ = segment + path_;
    message_ = "at " + path_ + ": " + reason_;
}

namespace json_detail {

namespace {

std::string WithArticle(std::string_view typeName) {
    const bool vowel = !typeName.empty() &&
                       std::string_view("aeiou").find(typeName.front()) != std::string_view::npos;
    return std::string(vowel ? "an " : "a ") + std::string(typeName);
}

}  // namespace

void ThrowMismatch(std::string_view expected, std::string_view foundType) {
    throw JsonRecordError("expected " + std::string(expected) + ", found " +
                          (foundType == "null" ? std::string("null") : WithArticle(foundType)));
}

void ThrowOutOfRange(std::string_view expected, std::string_view number) {
    throw JsonRecordError("expected " + std::string(expected) + ", found " + std::string(number));
}

void ThrowTooManyElements(std::size_t capacity, std::size_t found) {
    throw JsonRecordError("expected at most " + std::to_string(capacity) + " elements, found " +
                          std::to_string(found));
}

std::string IntegerName(bool isSigned, int bits) {
    return std::string(isSigned ? "an int" : "a uint") + std::to_string(bits) + " number";
}

std::string FloatingName(int bits) {
    return "a " + std::to_string(bits) + "-bit number";
}

}  // namespace json_detail

std::string DumpCompact(const nlohmann::ordered_json& json) {
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void AppendJsonString(std::string& out, std::string_view text) {
    // One pass without early exit, which the compiler turns into vector code.
    bool plain = true;
    std::size_t escapes = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        plain &= byte >= 0x20 && byte < 0x7F;
        escapes += static_cast<std::size_t>(c == '"' || c == '\\');
    }
    if (!plain) {
        out += DumpCompact(nlohmann::ordered_json(text));
        return;
    }
    // libstdc++ still grows geometrically past a reserve, so many appends stay linear.
    out.reserve(out.size() + text.size() + escapes + 2);
    out += '"';
    const char* run = text.data();
    const char* const end = run + text.size();
    for (const char* p = run; escapes > 0 && p < end; ++p) {
        if (*p == '"' || *p == '\\') {
            out.append(run, p);
            out += '\\';
            run = p;
            --escapes;
        }
    }
    out.append(run, end);
    out += '"';
}

void AppendJsonFloating(std::string& out, double value) {
    out += DumpCompact(nlohmann::ordered_json(value));
}

std::optional<nlohmann::json> ParseJsonText(std::string_view text, std::string& error) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& failure) {
        error = std::string("not valid JSON: ") + failure.what();
        return std::nullopt;
    }
}

}  // namespace pw

/*
 * Turns a path, method and body into a numbered, logged request, computes back-off delays and
 * decides whether a failed answer holds an error record. MakeApiCall in the header uses these on
 * each attempt, so a retry builds a new request and takes a new number.
 */
#include "online/session_api.h"

#include <cmath>

namespace pw::Online {

std::string_view MethodName(ApiMethodType method) {
    switch (method) {
        case ApiMethodType::POST:
            return "POST";
        case ApiMethodType::PUT:
            return "PUT";
        case ApiMethodType::DELETE:
            return "DELETE";
        case ApiMethodType::GET:
            break;
    }
    return "GET";
}

std::int64_t BackoffMilliseconds(int attempt) {
    // Attempt 1 gives 5000 ms, attempt 4 gives 625000 ms.
    return static_cast<std::int64_t>(std::pow(5.0, attempt) * 1000.0);
}

// A null header set becomes a new empty one, so requestHeaders can be dereferenced without a
// check.
SessionApi::SessionApi(std::string baseUrl, std::shared_ptr<RequestHeaders> customHeaders)
    : baseUrl(std::move(baseUrl)),
      requestHeaders(customHeaders ? std::move(customHeaders)
                                   : std::make_shared<RequestHeaders>()) {}

WebRequest SessionApi::CreateWebRequestWithBody(std::string_view api, ApiMethodType method,
                                                std::string body) {
    const std::int32_t n = ++currentRequest;
    WebRequest request;
    request.url = baseUrl;
    request.url += api;
    request.method = std::string(MethodName(method));
    const std::string prefix = "[Online] Request " + std::to_string(n);
    if (request.method == "GET") {
        Log::Info(prefix + " is GET");
    } else {
        // PUT sends its body too but writes no log line.
        if (request.method == "POST") {
            Log::Info(prefix + " is POST: " + body);
        } else if (request.method == "DELETE") {
            Log::Info(prefix + " is DELETE");
        }
        request.body = std::move(body);
    }
    // Copied at build time, so a header changed during a back-off reaches the next attempt.
    for (const auto& [name, value] : *requestHeaders) {
        request.headers.emplace_back(name, value);
    }
    if (requestTimeoutSeconds > 0) {
        request.timeoutSeconds = requestTimeoutSeconds;
    }
    return request;
}

std::optional<EndpointError> SessionApi::ErrorRecord(const WebResponse& response) {
    // Both are needed: a 201 answer has no error text, so its body is not read as an error record.
    if (response.error.empty() || response.text.empty()) {
        return std::nullopt;
    }
    auto parsed = ReadJsonText<EndpointError>(response.text);
    return parsed ? std::move(parsed.value) : std::nullopt;
}

void SessionApi::LogRetry(int attempt, std::int64_t waitMs) {
    Log::Warning("Server error, retrying call with exponential backoff. \nAttempt: " +
                 std::to_string(attempt) + " wait time: " + std::to_string(waitMs));
}

void SessionApi::LogFailure(const std::string& resultType, long status) {
    Log::Warning("Api call [" + resultType + "]: " + std::to_string(status));
}

}  // namespace pw::Online

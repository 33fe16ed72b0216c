#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/frame_loop.h"
#include "host/log.h"
#include "host/task.h"
#include "host/web_request.h"
#include "online/api_method_type.h"
#include "online/endpoint_error.h"
#include "online/request_awaiter.h"
#include "online/request_headers.h"
#include "online/type_name.h"
#include "persistence/json_record.h"

namespace pw::Online {

// Server errors are retried after 5^attempt seconds, up to attempt 4: five sends in all.
inline constexpr int kLastRetriedAttempt = 4;
std::int64_t BackoffMilliseconds(int attempt);

// One backend service: a base address and the header set sent with each of its requests.
class SessionApi {
  public:
    SessionApi(std::string baseUrl, std::shared_ptr<RequestHeaders> customHeaders);

    const std::string& ServerUrl() const { return baseUrl; }

    // A configured request for `api` (path and query, appended to the base address), not yet
    // sent. DELETE, PUT and POST carry the request object's JSON text; anything else is a plain
    // GET and ignores it.
    template <class TRequest>
    WebRequest CreateWebRequest(std::string_view api, ApiMethodType method,
                                const TRequest& request) {
        if (MethodName(method) == "GET") {
            return CreateWebRequestWithBody(api, method, {});
        }
        return CreateWebRequestWithBody(api, method, WriteJsonText(request));
    }
    WebRequest CreateWebRequestWithBody(std::string_view api, ApiMethodType method,
                                        std::string body);

    // One call with its retries; when it ends it has called exactly one of the callbacks once.
    template <class TRequest, class TResult>
    Task<void> MakeApiCall(std::string api, TRequest request,
                           std::function<void(std::optional<TResult>)> resultCallback,
                           std::function<void(EndpointError)> errorCallback, ApiMethodType method,
                           bool isResponseContainerlessArray, int attempt);

    std::string baseUrl;
    std::shared_ptr<RequestHeaders> requestHeaders;
    std::int32_t requestTimeoutSeconds = 15;
    std::int32_t currentRequest = 0;

  private:
    // The backend's error record, when the answer failed and its body is one.
    static std::optional<EndpointError> ErrorRecord(const WebResponse& response);
    static void LogRetry(int attempt, std::int64_t waitMs);
    static void LogFailure(const std::string& resultType, long status);
};

template <class TRequest, class TResult>
Task<void> SessionApi::MakeApiCall(std::string api, TRequest request,
                                   std::function<void(std::optional<TResult>)> resultCallback,
                                   std::function<void(EndpointError)> errorCallback,
                                   ApiMethodType method, bool isResponseContainerlessArray,
                                   int attempt) {
    for (;; ++attempt) {
        WebRequest built = CreateWebRequest(api, method, request);
        const std::string url = built.url;
        auto operation = FrameLoop::Current().web().Send(std::move(built));
        co_await RequestAwaiter(operation);
        const WebResponse& response = operation->response();
        std::optional<EndpointError> error = ErrorRecord(response);

        if (response.status == 200) {
            JsonReadResult<TResult> parsed =
                isResponseContainerlessArray
                    ? ReadJsonText<TResult>("{\"arrayContainer\":" + response.text + "}")
                    : ReadJsonText<TResult>(response.text);
            std::optional<TResult> result;
            if (parsed) {
                result = std::move(parsed.value);
                // Where the request ended up, after redirects, as the host reports it.
                if constexpr (requires { result->uri = url; }) {
                    result->uri = response.url.empty() ? url : response.url;
                }
            } else {
                Log::Error(parsed.error);
            }
            resultCallback(std::move(result));
            co_return;
        }
        if (response.status >= 500 && attempt <= kLastRetriedAttempt) {
            const std::int64_t wait = BackoffMilliseconds(attempt);
            LogRetry(attempt, wait);
            co_await RealSeconds{static_cast<double>(wait) / 1000.0};
            continue;  // the same call once more; this answer's error record is dropped
        }
        LogFailure(TypeName<TResult>(), response.status);
        if (!error) {
            Log::Warning("Failing without an error?");
            error = EndpointError{response.error, static_cast<std::int32_t>(response.status)};
        }
        errorCallback(std::move(*error));
        co_return;
    }
}

}  // namespace pw::Online

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host/log.h"
#include "host/task.h"
#include "online/api_method_type.h"
#include "online/async_response.h"
#include "online/session_api.h"

namespace pw::Online {

// One endpoint of one service, reused for every call of it. Its gate lets one call of this
// object run at a time, back-off waits included; other endpoints run side by side.
template <class TRequest, class TResult>
class AsyncRequest {
  public:
    AsyncRequest(std::string endpoint, ApiMethodType methodType,
                 bool isResponseContainerlessArray = false)
        : endpoint(std::move(endpoint)),
          methodType(methodType),
          isResponseContainerlessArray(isResponseContainerlessArray) {}
    AsyncRequest(const AsyncRequest&) = delete;
    AsyncRequest& operator=(const AsyncRequest&) = delete;

    void SetUserSession(SessionApi* session) { internalApi = session; }

    // None when no session is attached. A missing request object is sent as a default one.
    Task<std::optional<AsyncResponse<TResult>>> MakeApiCall(
        std::optional<TRequest> request = std::nullopt) {
        if (internalApi == nullptr) {
            Log::Error("No internal api set");
            co_return std::nullopt;
        }
        auto gate = co_await requestSemaphore.Lock();
        auto response = std::make_shared<AsyncResponse<TResult>>();
        // Named, not temporaries of the co_await below (g++ 12 destroys those twice).
        std::function<void(std::optional<TResult>)> onResult =
            [response](std::optional<TResult> r) { response->payload = std::move(r); };
        std::function<void(EndpointError)> onError = [response](EndpointError e) {
            response->error = std::move(e);
        };
        Task<void> call = internalApi->template MakeApiCall<TRequest, TResult>(
            endpoint, request ? std::move(*request) : TRequest{}, std::move(onResult),
            std::move(onError), methodType, isResponseContainerlessArray, 1);
        co_await call;
        co_return std::optional<AsyncResponse<TResult>>(std::move(*response));
    }

    std::string endpoint;
    ApiMethodType methodType;
    SessionApi* internalApi = nullptr;
    bool isResponseContainerlessArray;
    AsyncLock requestSemaphore;
};

}  // namespace pw::Online

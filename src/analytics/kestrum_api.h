#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analytics/event_container.h"
#include "analytics/event_object.h"
#include "analytics/event_type.h"
#include "host/date_time.h"
#include "host/log.h"
#include "host/task.h"
#include "host/web_request.h"
#include "persistence/json_record.h"

namespace pw::Kestrum {

struct EventResult {
    std::string Result;
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("Result", self.Result);
    }
};

// The event service's answer to a send; read, never acted on.
struct PostEventsResult {
    std::int32_t Total = 0;
    std::int32_t FailedTotalCount = 0;
    std::vector<EventResult> Events;
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("Total", self.Total);
        v("FailedTotalCount", self.FailedTotalCount);
        v("Events", self.Events);
    }
};

// Its presence marks a failed send.
struct EndpointError {};

// Where the event service is and how to be let in; from the build settings ("analyticsHost",
// "analyticsAppId", "analyticsApiKey"). The key is a secret and never logged.
struct ApiSettings {
    std::string host;
    std::string appId;
    std::string apiKey;
    static ApiSettings FromBuildSettings();
};

// The analytics event client: each event becomes one JSON line in a queue, sent in batches of
// at most 400 at most every 5 s; a failed batch goes back behind newer events. The queue is
// backed up to the cache file "fsoc" when the app pauses, and also as the queue grows and after
// a failed send, so a killed game loses only its last few seconds of events.
class Api {
  public:
    struct EventFileBackup {
        std::vector<std::string> e;
        template <class Self, class V>
        static void Fields(Self& self, V& v) {
            v("e", self.e);
        }
    };

    // The outcome of one send: accepted (status 200, its answer read when it could be) or not.
    struct ApiResult {
        std::optional<EndpointError> endpointError;
        std::optional<PostEventsResult> postEventsResult;
    };

    static constexpr std::size_t maxEvents = 400;
    static constexpr int requestTimeoutSeconds = 15;
    static constexpr const char* backupFileName = "fsoc";

    Api();  // from the build settings
    explicit Api(ApiSettings settings);
    ~Api();
    Api(const Api&) = delete;
    Api& operator=(const Api&) = delete;

    bool IsInitialized() const { return isInitialized; }
    void SetUserId(std::string id) { userId = std::move(id); }

    // Queues the event without the caller waiting; dropped with an error before the first
    // resume.
    template <JsonRecord T>
    void AddEvent(std::string name, EventType type, T eventDataObject);

    // Once per frame: starts a flush when one is due.
    void Update();
    void OnApplicationPause(bool paused);

    // What the client holds, for the tracking manager and tests.
    const std::vector<std::string>& queuedEvents() const { return eventCache; }
    const std::optional<std::string>& currentSessionId() const { return sessionId; }
    bool IsFlushing() const { return flushingEventsSemaphore.IsLocked(); }

    TimeSpan sessionGraceTime = TimeSpan::FromSeconds(15 * 60);
    int minUploadDelaySeconds = 5;

  private:
    template <class T>
    void Append(const std::string& name, EventType type, T& data);
    template <class T>
    Task<void> QueueEvent(std::string name, EventType type, T data);
    // The event line up to its data, and the count and backup after it is complete.
    std::string& BeginLine(const std::string& name, EventType type);
    void EndLine();
    Task<void> Flush();
    static ApiResult ReadSendResult(const WebResponse& response);
    Task<void> BackupOrRestore(bool paused);
    // The unsent events to "fsoc": those moved there at a pause, those on their way (unless
    // the pause itself writes) and the queue; none deletes the file.
    void WriteBackup(bool withInFlight);
    std::string EventsUrl() const;

    ApiSettings settings_;
    bool isInitialized = false;
    std::optional<std::string> userId;
    std::optional<std::string> sessionId;
    DateTime pauseTime = DateTime::MinValue();
    std::vector<std::string> eventCache;
    AsyncLock eventCacheSemaphore;
    AsyncLock flushingEventsSemaphore;
    DateTime nextUpload = DateTime::MinValue();
    // Lines queued since the backup was last written; a batch of them writes it again.
    std::size_t sinceBackup_ = 0;
    // Whether "fsoc" holds what this run wrote; a successful send then makes it stale.
    bool backupOnDisk_ = false;
    // Each queued line also as the JSON string the backup stores it as, made once when the
    // line is queued, so a backup only joins texts: escapedCache_[i] is eventCache[i]'s.
    std::vector<std::string> escapedCache_;
    // Lines the last pause moved to the file and no resume has read back yet (as stored).
    std::vector<std::string> parked_;
    // The batches of the running flush not yet answered, in order.
    struct Batch {
        std::vector<std::string> lines;
        std::vector<std::string> escaped;
    };
    std::deque<Batch> flight_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

template <JsonRecord T>
void Api::AddEvent(std::string name, EventType type, T eventDataObject) {
    if (!isInitialized) {
        Log::Error("Event triggered too soon");
        return;
    }
    if (!eventCacheSemaphore.IsLocked()) {
        Append(name, type, eventDataObject);  // the lock is free: no need for a coroutine
        return;
    }
    (void)QueueEvent(std::move(name), type, std::move(eventDataObject));
}

template <class T>
void Api::Append(const std::string& name, EventType type, T& data) {
    data.user_id = userId.value_or("");
    data.session_id = sessionId.value_or("");
    std::string& line = BeginLine(name, type);
    line += ",\"event_data\":";
    if constexpr (requires { data.ToJson(); }) {
        line += data.ToJson();  // a record with its own JSON form
    } else {
        AppendJsonText(line, data);
    }
    line += '}';
    EndLine();
}

template <class T>
Task<void> Api::QueueEvent(std::string name, EventType type, T data) {
    auto alive = alive_;
    auto guard = co_await eventCacheSemaphore.Lock();
    if (*alive) {
        Append(name, type, data);
    }
}

}  // namespace pw::Kestrum

/*
 * Queues analytics events as JSON lines and posts them in batches. The header's Append wraps the
 * event data between BeginLine and EndLine; Update starts Flush, which moves the queue into
 * flight_, posts it batch by batch and puts refused batches back. OnApplicationPause moves the
 * queue to the backup file and reads it back on resume. Flush and BackupOrRestore lock
 * eventCacheSemaphore before changing the queue, and eventCache and escapedCache_ must change
 * together, index for index.
 */
#include "analytics/kestrum_api.h"

#include "core/build_settings.h"
#include "core/timer_utility.h"
#include "host/frame_loop.h"
#include "host/web_request.h"
#include "online/request_awaiter.h"
#include "persistence/local_file_path_assistant.h"

namespace pw::Kestrum {

ApiSettings ApiSettings::FromBuildSettings() {
    const BuildSettings& s = BuildSettings::Current();
    // Filled by position: the three fields are strings, so reordering them in ApiSettings would
    // still compile and put the key into the URL.
    return {s.analyticsHost, s.analyticsAppId, s.analyticsApiKey};
}

Api::Api() : Api(ApiSettings::FromBuildSettings()) {}

Api::Api(ApiSettings settings) : settings_(std::move(settings)) {}

// Suspended coroutines hold their own copy of this flag, so they can still read it once the
// members are gone.
Api::~Api() {
    *alive_ = false;
}

std::string Api::EventsUrl() const {
    return settings_.host + "/live/applications/" + settings_.appId + "/events";
}

// The line is left open for Append to add event_data and the closing brace. The reference points
// into eventCache, so nothing else may be queued before EndLine, which works on the last element.
std::string& Api::BeginLine(const std::string& name, EventType type) {
    const HostPlatform& host = FrameLoop::Current().platform();
    EventContainer container;
    container.app_version = host.AppVersion();
    container.event_id = NewGuid();
    container.event_name = name;
    container.event_timestamp = TimerUtility::ConvertToTimestamp(host.DeviceUtcNow());
    container.event_type = type;
    std::string& line = eventCache.emplace_back();
    line.reserve(256);
    container.AppendHead(line);
    return line;
}

void Api::EndLine() {
    AppendJsonString(escapedCache_.emplace_back(), eventCache.back());
    if (++sinceBackup_ >= maxEvents) {
        WriteBackup(true);
    }
}

// nextUpload starts at the minimum, so the first frame after the first resume flushes. The
// IsFlushing test keeps later frames from stacking more flushes on the lock during a slow request.
void Api::Update() {
    if (!isInitialized || IsFlushing() ||
        FrameLoop::Current().platform().DeviceUtcNow() < nextUpload) {
        return;
    }
    (void)Flush();
}

Task<void> Api::Flush() {
    auto alive = alive_;
    auto flushGuard = co_await flushingEventsSemaphore.Lock();
    {
        auto cacheGuard = co_await eventCacheSemaphore.Lock();
        const auto slice = [](std::vector<std::string>& from, std::size_t begin, std::size_t end) {
            return std::vector<std::string>(std::make_move_iterator(from.begin() + begin),
                                            std::make_move_iterator(from.begin() + end));
        };
        // With 401 lines the slices are 0 to 400 and 400 to 401. Both vectors are cut at the same
        // bounds, so each line stays paired with its stored form.
        for (std::size_t i = 0; i < eventCache.size(); i += maxEvents) {
            const auto end = std::min(eventCache.size(), i + maxEvents);
            flight_.push_back({slice(eventCache, i, end), slice(escapedCache_, i, end)});
        }
        // The slices moved the strings out but left emptied elements behind, which the next flush
        // would send as blank events.
        eventCache.clear();
        escapedCache_.clear();
    }
    bool failed = false;
    // The cache lock is free again here, so events can be queued during a request. A refused batch
    // goes back to eventCache, not flight_, so each is tried once per flush and the loop ends.
    while (!flight_.empty()) {
        const std::vector<std::string>& batch = flight_.front().lines;
        // 11 characters open the body and 2 close it; each line then adds one for its comma.
        std::size_t size = 13;
        for (const auto& line : batch) {
            size += line.size() + 1;
        }
        std::string body;
        body.reserve(size);
        body += "{\"events\":[";
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (i > 0) {
                body += ',';
            }
            body += batch[i];
        }
        body += "]}";

        FrameLoop& loop = FrameLoop::Current();
        const HostPlatform& host = loop.platform();
        WebRequest request;
        request.method = "POST";
        request.url = EventsUrl();
        request.body = std::move(body);
        request.headers = {{"Content-Type", "application/json"},
                           {"Accept", "application/json"},
                           {"Version", host.AppVersion()},
                           {"Authorization", settings_.apiKey}};
        request.timeoutSeconds = requestTimeoutSeconds;
        Log::Info("[Online] Setting app id: " + host.PackageName());
        auto operation = loop.web().Send(std::move(request));
        co_await Online::RequestAwaiter(operation);
        if (!*alive) {
            co_return;
        }
        const WebResponse& response = operation->response();
        if (!ReadSendResult(response).endpointError) {
            flight_.pop_front();  // the answer's counts change nothing
            continue;
        }
        Log::Error("Api call [Kestrum.PostEventsResult]: " + std::to_string(response.status));
        auto cacheGuard = co_await eventCacheSemaphore.Lock();
        Batch& failedBatch = flight_.front();
        eventCache.insert(eventCache.end(), std::make_move_iterator(failedBatch.lines.begin()),
                          std::make_move_iterator(failedBatch.lines.end()));
        escapedCache_.insert(escapedCache_.end(),
                             std::make_move_iterator(failedBatch.escaped.begin()),
                             std::make_move_iterator(failedBatch.escaped.end()));
        flight_.pop_front();
        failed = true;
    }
    nextUpload = FrameLoop::Current().platform().DeviceUtcNow() +
                 TimeSpan::FromSeconds(minUploadDelaySeconds);
    // Unsent events are on disk after a failed send; after good ones a backup written while
    // running must not bring back what the service already has.
    if (failed || backupOnDisk_) {
        // flight_ is empty by now, so this writes the parked lines and the queue, or deletes the
        // file when there are none.
        WriteBackup(true);
    }
}

Api::ApiResult Api::ReadSendResult(const WebResponse& response) {
    ApiResult result;
    if (response.status != 200) {
        result.endpointError.emplace();
    } else if (auto answer = ReadJsonText<PostEventsResult>(response.text)) {
        result.postEventsResult = std::move(answer.value);
    }
    return result;
}

void Api::WriteBackup(bool withInFlight) {
    sinceBackup_ = 0;
    // Saving replaces the whole file, so lines parked by an earlier pause have to be written again
    // or the file would lose them.
    std::vector<const std::vector<std::string>*> parts = {&parked_};
    if (withInFlight) {
        for (const auto& batch : flight_) {
            parts.push_back(&batch.escaped);
        }
    }
    parts.push_back(&escapedCache_);
    std::size_t size = 8;
    for (const auto* part : parts) {
        for (const auto& line : *part) {
            size += line.size() + 1;
        }
    }
    // An EventFileBackup's JSON, joined from the stored forms of the lines.
    std::string text;
    text.reserve(size);
    text += "{\"e\":[";
    bool empty = true;
    for (const auto* part : parts) {
        for (const auto& line : *part) {
            if (!empty) {
                text += ',';
            }
            empty = false;
            text += line;
        }
    }
    text += "]}";
    if (empty) {
        if (backupOnDisk_) {
            LocalFilePathAssistant::DeleteFile(backupFileName, FilePath::CacheFolder);
            backupOnDisk_ = false;
        }
        return;
    }
    LocalFilePathAssistant::SaveFile(backupFileName, std::move(text), FilePath::CacheFolder);
    backupOnDisk_ = true;
}

void Api::OnApplicationPause(bool paused) {
    if (!paused && !isInitialized) {
        isInitialized = true;
    }
    const DateTime now = FrameLoop::Current().platform().DeviceUtcNow();
    if (paused) {
        // pauseTime starts at the minimum, so the first resume creates a session id. With the
        // default grace time, 14 minutes away keeps the id and 16 replaces it.
        pauseTime = now;
    } else if (now - pauseTime > sessionGraceTime) {
        sessionId = NewGuid();
    }
    (void)BackupOrRestore(paused);
}

Task<void> Api::BackupOrRestore(bool paused) {
    auto alive = alive_;
    auto cacheGuard = co_await eventCacheSemaphore.Lock();
    if (!*alive) {
        co_return;
    }
    if (paused) {
        if (!eventCache.empty()) {
            // The queue moves to the file; batches on their way settle by their answer.
            WriteBackup(false);
            // This follows the write because WriteBackup joins parked_ and escapedCache_; moving
            // the lines first would store them once from parked_ and again as emptied strings.
            parked_.insert(parked_.end(), std::make_move_iterator(escapedCache_.begin()),
                           std::make_move_iterator(escapedCache_.end()));
            eventCache.clear();
            escapedCache_.clear();
        }
        co_return;
    }
    // Restoring replaces the queue, so it needs an empty one. Otherwise the file and parked_ stay
    // as they are for a later resume.
    if (!eventCache.empty()) {
        Log::Error("No way!");
        co_return;
    }
    const auto text = LocalFilePathAssistant::LoadFile(backupFileName, FilePath::CacheFolder);
    if (!text) {
        co_return;
    }
    auto backup = ReadJsonText<EventFileBackup>(*text);
    if (!backup) {
        co_return;
    }
    eventCache = std::move(backup.value->e);
    escapedCache_.clear();
    escapedCache_.reserve(eventCache.size());
    for (const auto& line : eventCache) {
        AppendJsonString(escapedCache_.emplace_back(), line);
    }
    // The file included the parked lines, so they are in the queue now; keeping them here would
    // back them up twice.
    parked_.clear();
    sinceBackup_ = 0;
    LocalFilePathAssistant::DeleteFile(backupFileName, FilePath::CacheFolder);
    backupOnDisk_ = false;
}

}  // namespace pw::Kestrum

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
    return {s.analyticsHost, s.analyticsAppId, s.analyticsApiKey};
}

Api::Api() : Api(ApiSettings::FromBuildSettings()) {}

Api::Api(ApiSettings settings) : settings_(std::move(settings)) {}

Api::~Api() {
    *alive_ = false;
}

std::string Api::EventsUrl() const {
    return settings_.host + "/live/applications/" + settings_.appId + "/events";
}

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
    if (++sinceBackup_ >= maxEvents) {
        WriteBackup(true);
    }
}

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
        for (std::size_t i = 0; i < eventCache.size(); i += maxEvents) {
            const auto end = std::min(eventCache.size(), i + maxEvents);
            flight_.emplace_back(std::make_move_iterator(eventCache.begin() + i),
                                 std::make_move_iterator(eventCache.begin() + end));
        }
        eventCache.clear();
    }
    bool failed = false;
    while (!flight_.empty()) {
        const std::vector<std::string>& batch = flight_.front();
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
        eventCache.insert(eventCache.end(), std::make_move_iterator(flight_.front().begin()),
                          std::make_move_iterator(flight_.front().end()));
        flight_.pop_front();
        failed = true;
    }
    nextUpload = FrameLoop::Current().platform().DeviceUtcNow() +
                 TimeSpan::FromSeconds(minUploadDelaySeconds);
    // Unsent events are on disk after a failed send; after good ones a backup written while
    // running must not bring back what the service already has.
    if (failed || backupOnDisk_) {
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
    // An EventFileBackup's JSON, written from the lists where they are rather than a copy.
    std::size_t size = 0;
    for (const auto* lines : {&parked_, &eventCache}) {
        for (const auto& line : *lines) {
            size += line.size();
        }
    }
    for (const auto& batch : flight_) {
        for (const auto& line : batch) {
            size += withInFlight ? line.size() : 0;
        }
    }
    std::string text;
    text.reserve(size + size / 4 + 64);  // a line's quotes gain a backslash each
    text += "{\"e\":[";
    bool empty = true;
    const auto add = [&](const std::vector<std::string>& lines) {
        for (const auto& line : lines) {
            if (!empty) {
                text += ',';
            }
            empty = false;
            AppendJsonString(text, line);
        }
    };
    add(parked_);
    if (withInFlight) {
        for (const auto& batch : flight_) {
            add(batch);
        }
    }
    add(eventCache);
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
            parked_.insert(parked_.end(), std::make_move_iterator(eventCache.begin()),
                           std::make_move_iterator(eventCache.end()));
            eventCache.clear();
        }
        co_return;
    }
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
    parked_.clear();
    sinceBackup_ = 0;
    LocalFilePathAssistant::DeleteFile(backupFileName, FilePath::CacheFolder);
    backupOnDisk_ = false;
}

}  // namespace pw::Kestrum

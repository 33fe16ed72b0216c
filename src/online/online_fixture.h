#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <httplib.h>

#include "core/build_settings.h"
#include "core/core_fixture.h"
#include "core/global_callbacks.h"
#include "economy/csv_loading_manager.h"
#include "online/online_manager.h"
#include "persistence/save_manager.h"
#include "persistence/tracking_service.h"
#include "testing/backend_process.h"

namespace pw::testing {

// The tracking manager as the online manager sees it: the player's ids, and what it is told.
class IdentityStandIn final : public TrackingService {
  public:
    std::string id;
    std::string adId = "ad-0001";
    bool adIdRetrieved = true;
    bool mediationReady = true;
    int userEvents = 0;
    std::vector<std::pair<std::int32_t, VaultTransferType>> transfers;

    std::string userId() const override { return id; }
    std::string advertisingId() const override { return adId; }
    bool advertisingIdRetrieved() const override { return adIdRetrieved; }
    bool mediationInitialized() const override { return mediationReady; }
    void SendUserEvent() override { ++userEvents; }
    void TrackVaultToWalletTransfersEvent(std::int32_t a, VaultTransferType t) override {
        transfers.emplace_back(a, t);
    }

  private:
    Scope scope_{this};
};

// The real reference backend in its own process and the game's online services on the
// headless host.
class OnlineFixture : public CoreFixture {
  protected:
    // Whether the backend's account creation hands out new user ids.
    virtual bool AssignUserIds() const { return false; }
    // The backend's economy file (currency, credits, payout providers); its own when empty.
    virtual std::string EconomyJson() const { return {}; }
    void SetUp() override {
        CoreFixture::SetUp();
        SaveManager::isOnline = true;
        std::string economyPath;
        if (const std::string economy = EconomyJson(); !economy.empty()) {
            economyPath = (dir_->path() / "economy.json").string();
            std::ofstream(economyPath) << economy;
        }
        server_ =
            std::make_unique<BackendProcess>((dir_->path() / "server.db").string(),
                                             host().PackageName(), AssignUserIds(), economyPath);
        ASSERT_TRUE(server_->running()) << server_->error();
        BuildSettings::SetCurrent(server_->GameSettings());
        identity_ = std::make_unique<IdentityStandIn>();
    }
    void TearDown() override {
        CoreFixture::TearDown();
        identity_.reset();
        server_.reset();
        SaveManager::isOnline = true;
    }

    // A user the backend knows, and the services of the startup scene that go online.
    void StartOnline(const std::string& userId = "player-1", bool createUser = true) {
        if (createUser) {
            ASSERT_EQ(server_->CreateUser(userId, host().PackageName()), userId);
        }
        identity_->id = userId;
        StartServices();
    }
    // The startup scene's services that go online.
    void StartServices() {
        loop()
            .CreateObject("CsvLoadingManager")
            .AddComponent<CsvLoadingManager>()
            .UseConfiguration({}, {});
        loop().CreateObject("SaveManager").AddComponent<SaveManager>();
        loop().CreateObject("OnlineManager").AddComponent<OnlineManager>();
    }
    OnlineManager& online() { return *OnlineManager::instance(); }
    bool RunUntilInitialized(double seconds = 120) {
        return host().RunUntil([] { return OnlineManager::instance()->isInitialized(); }, seconds);
    }

    // A call of the user, wallet or payout service as the game makes it.
    httplib::Result Call(const std::string& method, const std::string& path,
                         const std::string& body = "") {
        httplib::Client client(server_->url());
        const BuildSettings& s = BuildSettings::Current();
        const httplib::Headers headers = {{"X-Api-Key", s.apiKey},
                                          {"X-Client-Token", s.appToken},
                                          {"X-User-Id", CurrentUserId()}};
        return method == "GET" ? client.Get(path, headers)
                               : client.Post(path, headers, body, "application/json");
    }
    nlohmann::json CallJson(const std::string& method, const std::string& path,
                            const std::string& body = "") {
        auto r = Call(method, path, body);
        return r ? nlohmann::json::parse(r->body, nullptr, false) : nlohmann::json();
    }

    static std::string CurrentUserId() { return TrackingService::Current().userId(); }

    // Offerwall playtime booked, credited to the vault and moved into the wallet, which the
    // client then reads again.
    void FundWallet(std::int32_t amount) {
        ASSERT_FALSE(
            server_->Admin("POST", "/users/" + CurrentUserId() + "/playtime", {{"amount", amount}})
                .is_null());
        ASSERT_EQ(Call("GET",
                       "/wallet/v1/aggregate/last-seen/adjoePlaytime?originalValue=true&"
                       "acknowledge=true")
                      ->status,
                  200);
        ASSERT_EQ(Call("GET", "/wallet/v1/aggregate/last-seen/acknowledge/adjoePlaytime")->status,
                  200);
        const nlohmann::json body = {{"reason", "transfer"},
                                     {"value", {{"amount", amount}, {"currency", "vouchers"}}}};
        ASSERT_EQ(Call("POST", "/wallet/v1/vault/transfer", body.dump())->status, 200);
        Task<bool> refresh = OnlineManager::instance()->OnlineSdkRawObject()->RefreshWallet();
        ASSERT_TRUE(host().RunUntil([&] { return refresh.IsCompleted(); }, 30));
    }

    std::unique_ptr<IdentityStandIn> identity_;
    std::unique_ptr<BackendProcess> server_;
};

}  // namespace pw::testing

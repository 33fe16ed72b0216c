/*
 * Defines plain structs whose Fields functions pair each member with its JSON key. A record given
 * to Kestrum::Api::AddEvent gets its user_id and session_id there, and the visitor then goes
 * through Fields to write the event data. Each Fields calls its base's version first, so inherited
 * keys lead and the struct's own follow in the listed order. The quoted key is what the service
 * receives: renaming a member alone changes nothing there, and a member missing from Fields is not
 * written.
 */
#pragma once

// The data records of the tracking manager's events; each carries the event object's ids first.

#include <cstdint>
#include <string>
#include <vector>

#include "analytics/event_object.h"
#include "persistence/wallet_service.h"

namespace pw {

// How the ad mediation SDK is named in the events and in the attribution events.
inline constexpr const char* MediationSdkCode = "MD";
inline constexpr const char* MediationSdkName = "MediationSdk";

struct RewardedAdEvent : Kestrum::EventObject {
    // Goes out as "MD" unless the caller sets another value.
    std::string ad_sdk_name = MediationSdkCode;
    std::string ad_network;
    std::string ad_placement;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        Kestrum::EventObject::Fields(self, v);
        v("ad_sdk_name", self.ad_sdk_name);
        v("ad_network", self.ad_network);
        v("ad_placement", self.ad_placement);
    }
};

// Adds no fields, so it inherits RewardedAdEvent's Fields and has the same JSON shape. The event's
// name is not part of the record; it is passed to AddEvent separately.
struct TrackAdRewardedShowEvent : RewardedAdEvent {};
struct TrackAdjoeClickEvent : RewardedAdEvent {};

struct TrackAdRewardedCancelEvent : RewardedAdEvent {
    // 64 bits, as a 32-bit count of milliseconds would overflow after about 24 days.
    std::int64_t duration = 0;  // milliseconds

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        // Calls the direct base, which in turn lists the ids. Calling EventObject::Fields here as
        // well would write them twice.
        RewardedAdEvent::Fields(self, v);
        v("duration", self.duration);
    }
};
// Derives from the cancel event to share its duration field, so code that takes a
// TrackAdRewardedCancelEvent by reference accepts this one too.
struct TrackAdRewardedFinishedEvent : TrackAdRewardedCancelEvent {};

struct TrackUserEvent : Kestrum::EventObject {
    // Plain text throughout; a value the caller does not know stays an empty string. A new one
    // needs an entry here and another in Fields.
    std::string advertiser_id, device_model, device_name, language, location, build_version,
        attribution_network, attribution_channel, attribution_campaign, attribution_source,
        attribution_placement, attribution_installId;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        Kestrum::EventObject::Fields(self, v);
        v("advertiser_id", self.advertiser_id);
        v("device_model", self.device_model);
        v("device_name", self.device_name);
        v("language", self.language);
        v("location", self.location);
        v("build_version", self.build_version);
        v("attribution_network", self.attribution_network);
        v("attribution_channel", self.attribution_channel);
        v("attribution_campaign", self.attribution_campaign);
        v("attribution_source", self.attribution_source);
        v("attribution_placement", self.attribution_placement);
        v("attribution_installId", self.attribution_installId);
    }
};

// With no Fields of its own it uses EventObject's, so its data holds the base ids and nothing
// more.
struct InterruptEvent : Kestrum::EventObject {};
struct OpenAdjoeEvent : Kestrum::EventObject {};

// Nothing here checks the three numbers against each other: they go out as the caller set them,
// and one left alone stays 0.
struct GameCurrencyEvent : Kestrum::EventObject {
    std::string currency_type;
    std::int32_t currency_value = 0;
    std::int32_t sink = 0;
    std::int32_t source = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        Kestrum::EventObject::Fields(self, v);
        v("currency_type", self.currency_type);
        v("currency_value", self.currency_value);
        v("sink", self.sink);
        v("source", self.source);
    }
};

// Here item_id is a number and value a text, the reverse of PayoutSnapshopEvent::Entry. Sharing
// one struct between them would change the JSON types of one event.
struct TrackPayoutCardEvent : Kestrum::EventObject {
    std::int32_t item_id = 0;
    std::int32_t cost = 0;
    std::string value;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        Kestrum::EventObject::Fields(self, v);
        v("item_id", self.item_id);
        v("cost", self.cost);
        v("value", self.value);
    }
};

struct TrackUserTierEvent : Kestrum::EventObject {
    std::int32_t item_id = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        Kestrum::EventObject::Fields(self, v);
        v("item_id", self.item_id);
    }
};

// Like GameCurrencyEvent but without a currency type, and with the number under the key
// wallet_amount.
struct WalletEvent : Kestrum::EventObject {
    std::int32_t wallet_amount = 0;
    std::int32_t sink = 0;
    std::int32_t source = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        Kestrum::EventObject::Fields(self, v);
        v("wallet_amount", self.wallet_amount);
        v("sink", self.sink);
        v("source", self.source);
    }
};

struct VaultEvent : Kestrum::EventObject {
    std::int32_t vault_amount = 0;
    std::int32_t vault_status = 0;
    std::int32_t amount_flow = 0;
    // An event built without setting this reports FromAdjoe, so the caller has to set it for any
    // other kind of transfer. The enum is why this header includes wallet_service.h.
    VaultTransferType transfer_type = VaultTransferType::FromAdjoe;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        Kestrum::EventObject::Fields(self, v);
        v("vault_amount", self.vault_amount);
        v("vault_status", self.vault_status);
        v("amount_flow", self.amount_flow);
        v("transfer_type", self.transfer_type);
    }
};

struct PayoutSnapshopEvent : Kestrum::EventObject {
    // Does not derive from EventObject, so the ids appear once for the event and not in each list
    // entry. Two entries give one payout_status_list array with two objects.
    struct Entry {
        std::int32_t value = 0;
        std::int32_t cost = 0;
        std::string status;
        std::string item_id;

        template <class Self, class V>
        static void Fields(Self& self, V& v) {
            v("value", self.value);
            v("cost", self.cost);
            v("status", self.status);
            v("item_id", self.item_id);
        }
    };
    std::vector<Entry> payout_status_list;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        Kestrum::EventObject::Fields(self, v);
        v("payout_status_list", self.payout_status_list);
    }
};

struct CloseAdjoeEvent : Kestrum::EventObject {
    std::string permissions_status;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        Kestrum::EventObject::Fields(self, v);
        v("permissions_status", self.permissions_status);
    }
};

struct FaceVerificationEvent : Kestrum::EventObject {
    std::int32_t counter = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        Kestrum::EventObject::Fields(self, v);
        v("counter", self.counter);
    }
};

struct TrackWheelSpinEvent : Kestrum::EventObject {
    // The key is written in this mixed case, unlike the underscored keys of most records here;
    // changing it would change what the service receives.
    std::string rewardType;
    std::int32_t amount = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        Kestrum::EventObject::Fields(self, v);
        v("rewardType", self.rewardType);
        v("amount", self.amount);
    }
};

struct TrackCoinsEvent : Kestrum::EventObject {
    std::int32_t amount = 0;
    std::string placement;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        Kestrum::EventObject::Fields(self, v);
        v("amount", self.amount);
        v("placement", self.placement);
    }
};

struct TrackScreenTime : Kestrum::EventObject {
    // Whole minutes: the caller has to convert and round before setting it.
    std::int32_t minutes = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        Kestrum::EventObject::Fields(self, v);
        v("minutes", self.minutes);
    }
};

}  // namespace pw

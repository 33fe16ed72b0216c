#pragma once

// The bodies exchanged with the game's backend. Keys are the field names, in declaration order;
// fields the backend leaves out keep their defaults.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/date_time.h"
#include "online/online_request_common.h"
#include "persistence/json_record.h"
#include "persistence/online_result_common.h"

namespace pw::Online {

struct EmptyRequest : OnlineRequestCommon {
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        OnlineRequestCommon::Fields(self, v);
    }
};

// Any body is accepted.
struct EmptyResponse : OnlineResultCommon {
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        OnlineResultCommon::Fields(self, v);
    }
};

struct AuthUserRequest : OnlineRequestCommon {
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        OnlineRequestCommon::Fields(self, v);
    }
};

struct AuthUserResponse : OnlineResultCommon {
    // Three "."-separated base64 parts; the middle one is a JSON object.
    std::string accessToken;
    std::string refreshToken;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        OnlineResultCommon::Fields(self, v);
        v("accessToken", self.accessToken);
        v("refreshToken", self.refreshToken);
    }
};

// The JSON object inside the access token; only `sub` is used.
struct TokenStructure {
    std::string exp;
    std::string sub;
    std::string accountId;
    std::string email;
    std::string registrationMethod;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("exp", self.exp);
        v("sub", self.sub);
        v("accountId", self.accountId);
        v("email", self.email);
        v("registrationMethod", self.registrationMethod);
    }
};

struct TimeResponse : OnlineResultCommon {
    std::string time;  // the server's current date-time as text

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        OnlineResultCommon::Fields(self, v);
        v("time", self.time);
    }
};

struct Balance : OnlineResultCommon {
    std::int32_t amount = 0;
    std::string currency;

    bool operator==(const Balance& o) const { return amount == o.amount && currency == o.currency; }

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        OnlineResultCommon::Fields(self, v);
        v("amount", self.amount);
        v("currency", self.currency);
    }
};

struct VaultTransferRequest : OnlineRequestCommon {
    std::string reason = "transfer";
    Balance value;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        OnlineRequestCommon::Fields(self, v);
        v("reason", self.reason);
        v("value", self.value);
    }
};

struct VaultTransferResponse : OnlineResultCommon {
    Balance vaultBalance;
    Balance walletBalance;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        OnlineResultCommon::Fields(self, v);
        v("vaultBalance", self.vaultBalance);
        v("walletBalance", self.walletBalance);
    }
};

// Groups the pending offerwall reward records.
struct PendingRewards {
    struct TimeRange {
        std::string start;
        std::string end;

        std::optional<DateTime> StartDt() const { return DateTime::ParseIso8601(start); }
        std::optional<DateTime> EndDt() const { return DateTime::ParseIso8601(end); }

        template <class Self, class V>
        static void Fields(Self& self, V& v) {
            v("start", self.start);
            v("end", self.end);
        }
    };
    struct Value {
        float amount = 0;
        std::string currency;

        template <class Self, class V>
        static void Fields(Self& self, V& v) {
            v("amount", self.amount);
            v("currency", self.currency);
        }
    };
    struct Entry : OnlineResultCommon {
        std::string type;  // must contain "adjoePlaytime"
        TimeRange timeRange;
        Value value;

        template <class Self, class V>
        static void Fields(Self& self, V& v) {
            OnlineResultCommon::Fields(self, v);
            v("type", self.type);
            v("timeRange", self.timeRange);
            v("value", self.value);
        }
    };
};

// `text` with its ASCII letters in lower case.
std::string LowerAscii(std::string text);

struct PayoutId {
    std::string type;
    std::int32_t id = 0;

    // An option of the dynamic PayPal kind.
    bool IsDynamic() const;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("type", self.type);
        v("id", self.id);
    }
};

struct PayoutValue {
    float amount = 0;
    std::string currency;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("amount", self.amount);
        v("currency", self.currency);
    }
};

struct Exchange {
    std::int32_t rate = 0;
    std::string currency;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("rate", self.rate);
        v("currency", self.currency);
    }
};

struct PayoutOption {
    PayoutId id;
    std::string name;
    std::string imagePath;
    PayoutValue payout;      // what the player receives
    std::int32_t units = 0;  // what it costs in wallet units
    Exchange exchange;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("id", self.id);
        v("name", self.name);
        v("imagePath", self.imagePath);
        v("payout", self.payout);
        v("units", self.units);
        v("exchange", self.exchange);
    }
};

struct PayoutProvider {
    std::int32_t id = 0;
    std::string name;
    std::string imagePath;
    std::string description;
    std::vector<PayoutOption> options;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("id", self.id);
        v("name", self.name);
        v("imagePath", self.imagePath);
        v("description", self.description);
        v("options", self.options);
    }
};

// A bare array on the wire, read as `arrayContainer`.
struct RetrievePayoutProvidersResult : OnlineResultCommon {
    std::vector<PayoutProvider> arrayContainer;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        OnlineResultCommon::Fields(self, v);
        v("arrayContainer", self.arrayContainer);
    }
};

struct RequestPayout : OnlineRequestCommon {
    PayoutId option;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        OnlineRequestCommon::Fields(self, v);
        v("option", self.option);
    }
};

struct RequestDynamicPayout : OnlineRequestCommon {
    PayoutId option;
    float amount = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        OnlineRequestCommon::Fields(self, v);
        v("option", self.option);
        v("amount", self.amount);
    }
};

struct PayoutStatus {
    std::string id;
    std::int32_t optionId = 0;
    std::int32_t categoryId = 0;
    std::string type;
    std::string status;
    std::string createdAt;

    // `createdAt` as a date-time, parsed on first use; the minimum while it does not parse.
    DateTime CreatedAtDateTime() const;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("id", self.id);
        v("optionId", self.optionId);
        v("categoryId", self.categoryId);
        v("type", self.type);
        v("status", self.status);
        v("createdAt", self.createdAt);
    }

  private:
    mutable std::optional<DateTime> createdAtParsed_;
};

// A bare array on the wire.
struct RetrievePayoutListResult : OnlineResultCommon {
    std::vector<PayoutStatus> arrayContainer;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        OnlineResultCommon::Fields(self, v);
        v("arrayContainer", self.arrayContainer);
    }
};

// The wallet's entries; a bare array on the wire.
struct WalletLog : OnlineResultCommon {
    struct Extra {
        std::int32_t categoryId = 0;
        std::int32_t optionId = 0;
        std::string status;
        float amount = 0;

        template <class Self, class V>
        static void Fields(Self& self, V& v) {
            v("categoryId", self.categoryId);
            v("optionId", self.optionId);
            v("status", self.status);
            v("amount", self.amount);
        }
    };
    struct Entry {
        std::string type;
        Balance value;
        Extra extra;
        std::string created_at;

        // `created_at` as a UTC date-time, parsed on first use; the minimum when it does not
        // parse.
        DateTime CreatedAt() const;

        template <class Self, class V>
        static void Fields(Self& self, V& v) {
            v("type", self.type);
            v("value", self.value);
            v("extra", self.extra);
            v("created_at", self.created_at);
        }

      private:
        mutable std::optional<DateTime> createdAtParsed_;
    };

    std::vector<Entry> arrayContainer;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        OnlineResultCommon::Fields(self, v);
        v("arrayContainer", self.arrayContainer);
    }
};

}  // namespace pw::Online

#include "monetization/face_verification_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/global_callbacks.h"
#include "host/headless/scripted_offerwall.h"
#include "monetization/adjoe_manager.h"
#include "ui/generic_popup_behavior.h"
#include "ui/popup_test_fixture.h"
#include "ui/simple_popup_behaviour.h"

namespace pw {
namespace {

struct VerificationCase {
    const char* outcome;   // the scripted SDK's answers
    bool consent;          // the player's answer when asked
    const char* callback;  // "success", "pending", "tryAgain" or "" (none)
    const char* message;   // the popup text the player is left with, "" for none
    bool asked;            // the consent popup came up
    const char* notified;  // the global notification raised last
};

class FaceVerificationTest : public testing::PopupFixture,
                             public ::testing::WithParamInterface<VerificationCase> {
  protected:
    void SetUp() override {
        PopupFixture::SetUp();
        factory_ = &CreateFactory();
        loop().CreateObject("FaceVerificationManager").AddComponent<FaceVerificationManager>();
        loop().CreateObject("AdjoeManager").AddComponent<AdjoeManager>();
        listener_.out = &notified_;
        Each(true);
    }
    void TearDown() override {
        Each(false);
        PopupFixture::TearDown();
    }
    struct Listener {
        std::vector<std::string>* out = nullptr;
        void Success() { out->push_back("success"); }
        void Pending() { out->push_back("pending"); }
        void TryAgain() { out->push_back("tryAgain"); }
        void Failure() { out->push_back("failure"); }
        void Agree() { out->push_back("agree"); }
        void Cancel() { out->push_back("cancel"); }
    };
    void Each(bool on) {
        using G = GlobalCallbacks;
        const std::pair<EmptyVoidDelegate*, void (Listener::*)()> all[] = {
            {&G::OnAdjoeVerificationSuccess, &Listener::Success},
            {&G::OnAdjoeVerificationPending, &Listener::Pending},
            {&G::OnAdjoeVerificationTryAgain, &Listener::TryAgain},
            {&G::OnAdjoeVerificationFailure, &Listener::Failure},
            {&G::OnAdjoeAgreeVerification, &Listener::Agree},
            {&G::OnAdjoeCancelVerification, &Listener::Cancel}};
        for (const auto& [delegate, method] : all) {
            if (on) {
                delegate->Register(&listener_, method);
            } else {
                delegate->Unregister(&listener_, method);
            }
        }
    }
    template <class T>
    T* Top() {
        const auto open = factory_->activePopups();
        return open.empty() ? nullptr : dynamic_cast<T*>(open.back());
    }
    PopupFactory* factory_ = nullptr;
    std::vector<std::string> notified_;
    Listener listener_;
};

TEST_P(FaceVerificationTest, EachOutcomeEndsInItsCallbackAndPopup) {
    const VerificationCase& c = GetParam();
    auto script = FaceVerificationScript::Named(c.outcome);
    ASSERT_TRUE(script.has_value());
    host().scriptedOfferwall().SetFaceVerification(*script);
    std::vector<std::string> called;
    FaceVerificationManager::instance()->StartVerification([&] { called.push_back("success"); },
                                                           [&] { called.push_back("pending"); },
                                                           [&] { called.push_back("tryAgain"); });
    host().RunFor(3);
    bool asked = false;
    if (auto* consent = Top<GenericPopupBehavior>()) {
        asked = true;
        EXPECT_EQ(consent->description->text,
                  "We need to verify your identity, in order to protect your payout.");
        Press(c.consent ? *consent->yesAction.get() : *consent->noAction.get());
        host().RunFor(3);
    }
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(called, std::string(c.callback).empty() ? std::vector<std::string>{}
                                                      : std::vector<std::string>{c.callback});
    auto* simple = Top<SimplePopupBehaviour>();
    EXPECT_EQ(simple != nullptr ? simple->description->text : "", c.message);
    ASSERT_FALSE(std::string(c.notified).empty() && !notified_.empty());
    if (!std::string(c.notified).empty()) {
        ASSERT_FALSE(notified_.empty());
        EXPECT_EQ(notified_.back(), c.notified);
    }
}

// The offerwall manager runs the SDK's side; without it the player is told, and nothing is paid.
TEST_F(FaceVerificationTest, WithoutTheOfferwallManagerTheCheckFailsWithItsMessage) {
    AdjoeManager::instance()->gameObject().Destroy();
    host().RunFrames(1);
    ASSERT_EQ(AdjoeManager::instance(), nullptr);
    std::vector<std::string> called;
    FaceVerificationManager::instance()->StartVerification([&] { called.push_back("success"); },
                                                           [&] { called.push_back("pending"); },
                                                           [&] { called.push_back("tryAgain"); });
    host().RunFor(3);
    EXPECT_TRUE(called.empty());
    auto* simple = Top<SimplePopupBehaviour>();
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(simple->description->text, "Verification failed.\n Adjoe SDK is not initialized.");
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, FaceVerificationTest,
    ::testing::Values(
        VerificationCase{"verified", true, "success", "", false, "success"},
        // Verified in this run: the caller is told to try again.
        VerificationCase{"agree", true, "tryAgain", "", true, "success"},
        VerificationCase{"already-verified", true, "tryAgain", "", true, "success"},
        VerificationCase{"agree", false, "", "", true, "cancel"},
        VerificationCase{"cancelled", true, "", "", true, "agree"},
        VerificationCase{"pending", true, "pending", "Verification pending", false, "pending"},
        VerificationCase{"review", true, "pending", "Verification pending", true, "pending"},
        VerificationCase{"max-attempts", true, "tryAgain", "Try again later", false, "tryAgain"},
        VerificationCase{"verify-max-attempts", true, "tryAgain", "Try again later", true,
                         "tryAgain"},
        VerificationCase{"not-initialized", true, "",
                         "Verification failed.\n Adjoe SDK is not initialized.", false, "failure"},
        VerificationCase{"terms", true, "",
                         "Verification failed.\n Terms of Service were not accepted.", false,
                         "failure"},
        VerificationCase{"liveness", true, "",
                         "Verification failed.\n Game is not installed from Google Play.", true,
                         "failure"},
        VerificationCase{"error", true, "", "verification error\ninner error", false, "failure"},
        VerificationCase{"verify-error", true, "", "verification error\ninner error", true,
                         "failure"}),
    [](const auto& info) {
        std::string name = std::string(info.param.outcome) + (info.param.consent ? "" : "Refused");
        std::erase(name, '-');
        return name;
    });

}  // namespace
}  // namespace pw

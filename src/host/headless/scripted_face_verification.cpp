/*
 * Turns the name of an outcome into the answers of a scripted identity check and plays them
 * through the offerwall's two verification calls. Both calls count themselves, copy the stored
 * script and answer after its delay. Starting a verification that will succeed also rewrites the
 * stored status, which links one call to the next.
 */
#include <map>

#include "host/headless/scripted_offerwall.h"
#include "host/headless/scripted_sdks.h"

namespace pw {

std::optional<FaceVerificationScript> FaceVerificationScript::Named(const std::string& outcome) {
    using S = FaceVerificationStatus;
    using R = FaceVerificationResult;
    // Each pair is the status, then the result of starting a verification. Where the status alone
    // tells the outcome, Success fills the second place.
    static const std::map<std::string, std::pair<S, R>> kNamed = {
        {"verified", {S::Verified, R::Success}},
        {"agree", {S::NotVerified, R::Success}},
        {"already-verified", {S::NotVerified, R::AlreadyVerified}},
        {"cancelled", {S::NotVerified, R::Cancelled}},
        {"pending", {S::PendingReview, R::Success}},
        {"review", {S::NotVerified, R::PendingReview}},
        {"max-attempts", {S::MaximumAttemptsReached, R::Success}},
        {"verify-max-attempts", {S::NotVerified, R::MaximumAttemptsReached}},
        {"not-initialized", {S::NotInitialized, R::Success}},
        {"terms", {S::TermsNotAccepted, R::Success}},
        {"error", {S::Error, R::Success}},
        {"liveness", {S::NotVerified, R::LivenessCheckFailed}},
        {"verify-error", {S::NotVerified, R::Error}},
    };
    auto it = kNamed.find(outcome);
    if (it == kNamed.end()) {
        return std::nullopt;
    }
    // Only the two outcomes come from the name; the error and the delay keep their defaults.
    FaceVerificationScript script;
    script.status = it->second.first;
    script.result = it->second.second;
    return script;
}

void ScriptedOfferwall::FaceVerificationStatusQuery(
    std::function<void(FaceVerificationStatus, OfferwallError)> done) {
    ++statusQueries_;
    // The copy fixes this answer, so a script set during the wait changes later calls only.
    const FaceVerificationScript script = faceVerification_;
    AfterRealSeconds(script.delaySeconds,
                     [done = std::move(done), script] { done(script.status, script.error); });
}

void ScriptedOfferwall::StartFaceVerification(
    std::function<void(FaceVerificationResult, OfferwallError)> done) {
    ++verificationsStarted_;
    const FaceVerificationScript script = faceVerification_;
    // AlreadyVerified counts as success here: after "already-verified" the next status query
    // answers Verified.
    if (script.result == FaceVerificationResult::Success ||
        script.result == FaceVerificationResult::AlreadyVerified) {
        faceVerification_.status = FaceVerificationStatus::Verified;
    }
    AfterRealSeconds(script.delaySeconds,
                     [done = std::move(done), script] { done(script.result, script.error); });
}

}  // namespace pw

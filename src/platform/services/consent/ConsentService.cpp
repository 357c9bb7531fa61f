/*
 * Holds one yes/no consent answer and steps it through update, form and reply.
 * RequestConsentInfoUpdate must succeed first, since it turns the config and the stored answer
 * into a status. The form then opens only while that status is Required, and its callback waits in
 * pending_ until Answer settles the status and releases it. Callbacks go out through post_, while
 * a form that cannot be shown is reported by a throw.
 */
#include "platform/services/consent/ConsentService.h"

#include <fstream>
#include <system_error>

namespace zintu::services::consent {

ConsentService::ConsentService(ConsentConfig config, Post post)
    : config_(std::move(config)), post_(std::move(post)) {
    if (!post_) post_ = [](std::function<void()> fn) { fn(); };
    if (!config_.file.empty()) {
        std::ifstream in(config_.file);
        std::string v;
        // Other content leaves agreed_ empty, which means the user has not answered yet.
        if (in >> v && (v == "1" || v == "0")) agreed_ = v == "1";
    }
}

void ConsentService::RequestConsentInfoUpdate(Done done) {
    post_([this, done = std::move(done)] {
        if (config_.failUpdate) {
            if (done) done(std::string("consent information could not be updated"));
            return;
        }
        updated_ = true;
        if (!config_.required) {
            status_ = ConsentStatus::NotRequired;
        } else {
            // A stored refusal also gives Obtained: what counts is that an answer exists, not
            // which one.
            status_ = agreed_ ? ConsentStatus::Obtained : ConsentStatus::Required;
        }
        if (done) done(std::nullopt);
    });
}

void ConsentService::LoadAndShowConsentFormIfRequired(Done done) {
    if (config_.throwOnForm) throw ConsentError("the consent form cannot be shown");
    if (!updated_) {
        post_([done = std::move(done)] {
            if (done) done(std::string("consent information not requested"));
        });
        return;
    }
    if (status_ != ConsentStatus::Required || formShown_) {
        post_([done = std::move(done)] {
            if (done) done(std::nullopt);
        });
        return;
    }
    formShown_ = true;
    pending_ = std::move(done);
}

void ConsentService::Answer(bool agreed) {
    if (!formShown_) return;
    formShown_ = false;
    agreed_ = agreed;
    status_ = ConsentStatus::Obtained;
    Save();
    Done done = std::move(pending_);
    pending_ = nullptr;
    post_([done = std::move(done)] {
        if (done) done(std::nullopt);
    });
}

void ConsentService::Save() const {
    if (config_.file.empty() || !agreed_) return;
    std::error_code ec;
    std::filesystem::create_directories(config_.file.parent_path(), ec);
    std::ofstream out(config_.file, std::ios::trunc);
    out << (*agreed_ ? "1" : "0");
}

}  // namespace zintu::services::consent

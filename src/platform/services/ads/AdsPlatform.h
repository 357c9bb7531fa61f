#pragma once
// The run's ad-mediation and consent services, made from the settings on first use and kept in
// the app context. Their events arrive through the context's dispatch queue.
#include <memory>

#include "platform/services/ads/AdsService.h"
#include "platform/services/consent/ConsentService.h"

namespace zintu::services::ads {

AdsService& Sdk();
// Tests and the app may install their own (before the first use).
void InstallSdk(std::unique_ptr<AdsService> sdk);

}  // namespace zintu::services::ads

namespace zintu::services::consent {

ConsentService& Consent();
void InstallConsent(std::unique_ptr<ConsentService> service);

}  // namespace zintu::services::consent

/*
 * Picks the clients and platform services the account code uses: a pointer set on OnlineServices
 * wins, otherwise the app's own client is taken once attached, and null tells the caller there is
 * none.
 */
#include "account/Services.h"

#include "platform/services/OnlineServices.h"
#include "platform/services/alert/NativeAlert.h"
#include "platform/services/browser/UrlOpener.h"

namespace zintu::account {

namespace online = services::online;

backend::IBackend* OnlineServices::backendInUse() const {
    if (backend) return backend;
    return online::Attached() ? &online::Backend() : nullptr;
}

services::rooms::RoomService* OnlineServices::roomsInUse() const {
    if (rooms) return rooms;
    return online::Attached() ? &online::Rooms() : nullptr;
}

void ShowPlatformAlert(const NativeAlert& a) {
    services::alert::AlertRequest r;
    r.title = a.title;
    r.message = a.message;
    r.positive = {a.positive, a.onPositive};
    // Without a negative text the request gets one button, and onNegative is not passed on.
    if (!a.negative.empty()) r.negative = services::alert::AlertButton{a.negative, a.onNegative};
    services::alert::Alert().Show(std::move(r));
}

bool OpenPlatformUrl(const std::string& url) {
    return services::browser::OpenURL(url);
}

}  // namespace zintu::account

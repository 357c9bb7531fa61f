/*
 * Fetches a user's picture in two steps: a graph request returns JSON holding the picture's
 * address, then a caller-supplied routine downloads it. GetFriendProfilePhoto ties the steps
 * together and repeats both once if no picture arrives. FetchWebAsset supplies a download routine
 * backed by the picture service.
 */
#include "account/FacebookHelperClass.h"

#include <nlohmann/json.hpp>

#include "platform/engine/Context.h"
#include "platform/services/social/SocialSdk.h"

namespace zintu::account {

// The bare "?g" opens the query, so each later part can start with "&" whichever options are set.
// Id "42" at 128 by 128 gives "/42/picture?g&width=128&height=128&redirect=false". The last
// parameter asks for JSON instead of a redirect to the image.
std::string FacebookHelperClass::GetPictureURL(const std::string& id, std::optional<int> width,
                                               std::optional<int> height,
                                               std::optional<std::string> type) {
    std::string path = "/" + id + "/picture" + "?g";
    if (width) path += "&width=" + std::to_string(*width);
    if (height) path += "&height=" + std::to_string(*height);
    if (type) path += "&type=" + *type;
    return path + "&redirect=false";
}

std::optional<std::string> FacebookHelperClass::DeserializePictureURLString(
    const std::string& raw) {
    // Parsing without exceptions yields a discarded value for bad JSON, which fails the object
    // test and so returns nullopt.
    auto j = nlohmann::json::parse(raw, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    auto it = j.find("data");
    if (it == j.end() || !it->is_object()) return std::nullopt;
    auto url = it->find("url");
    if (url == it->end() || !url->is_string()) return std::nullopt;
    return url->get<std::string>();
}

void FacebookHelperClass::LoadPictureAPI(const std::string& path, WebFetchHandle fetch,
                                         OnPicture callback) {
    // The reply may arrive when another context is current, so the requester's is kept and
    // restored around the handler. It must outlive the request.
    engine::AppContext* app = &engine::ctx();
    services::social::Social().API(
        path, [app, fetch, callback](const services::social::GraphResult& result) {
            engine::ContextScope use(*app);
            // A failed graph request ends here: neither `fetch` nor `callback` runs, so it
            // triggers no retry.
            if (!result.error.empty()) {
                app->log().error("picture request: " + result.error);
                return;
            }
            fetch(DeserializePictureURLString(result.rawResult), callback);
        });
}

std::function<void()> FacebookHelperClass::GetFriendProfilePhoto(const std::string& id,
                                                                 WebFetchHandle fetch,
                                                                 OnPicture callback) {
    return [id, fetch, callback] {
        if (!services::social::Social().IsInitialized()) return;
        const std::string path = GetPictureURL(id, 128, 128);
        LoadPictureAPI(path, fetch, [path, fetch, callback](std::optional<Picture> picture) {
            if (picture) {
                callback(std::move(picture));
                return;
            }
            // Once more; this answer goes to the caller whatever it is.
            LoadPictureAPI(path, fetch, callback);
        });
    };
}

FacebookHelperClass::WebFetchHandle FacebookHelperClass::FetchWebAsset() {
    return [](const std::optional<std::string>& url, OnPicture done) {
        // A missing address is answered with no picture, which GetFriendProfilePhoto treats as a
        // reason to retry.
        if (!url || url->empty()) {
            done(std::nullopt);
            return;
        }
        services::pictures::Pictures().Fetch(*url, std::move(done));
    };
}

}  // namespace zintu::account

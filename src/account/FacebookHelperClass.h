#pragma once
// Pictures of social-network users: the graph request for a user's picture address, then the
// caller's download routine for the picture. One retry when the first download gives none.
#include <functional>
#include <optional>
#include <string>

#include "platform/services/pictures/PictureLoader.h"

namespace zintu::account {

class FacebookHelperClass {
  public:
    using Picture = services::pictures::Picture;
    using OnPicture = std::function<void(std::optional<Picture>)>;
    // Downloads the address (none: no picture) and calls back with the picture or none.
    using WebFetchHandle = std::function<void(const std::optional<std::string>& url, OnPicture)>;

    // A routine for the caller to start; it does its work at once and waits for nothing.
    // Without an initialised SDK the callback never runs.
    static std::function<void()> GetFriendProfilePhoto(const std::string& id, WebFetchHandle fetch,
                                                       OnPicture callback);
    static std::string GetPictureURL(const std::string& id, std::optional<int> width = {},
                                     std::optional<int> height = {},
                                     std::optional<std::string> type = {});
    static void LoadPictureAPI(const std::string& path, WebFetchHandle fetch, OnPicture callback);
    static std::optional<std::string> DeserializePictureURLString(const std::string& raw);
    // The downloaded-picture store as a fetch routine.
    static WebFetchHandle FetchWebAsset();
};

}  // namespace zintu::account

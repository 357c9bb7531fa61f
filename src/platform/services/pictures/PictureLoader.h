#pragma once
// Pictures downloaded from the picture host (profile photos, house-ad pictures), decoded by the
// platform's decoder and shown as sprites by name: set Image::sprite to Picture::sprite. Each
// address is fetched once per run; later asks get the kept picture. A failed download, an error
// status, or a body that is broken, truncated, not a picture or over the limits is "no picture".
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Pictures.h"
#include "platform/net/Http.h"
#include "platform/services/Queue.h"

namespace zintu::services::pictures {

struct Picture {
    std::string sprite;  // the name an Image shows it by
    int width = 0;
    int height = 0;
};

using OnPicture = std::function<void(std::optional<Picture>)>;

class PictureLoader {
  public:
    virtual ~PictureLoader() = default;
    // `done` runs once, through the dispatch queue, with the picture or nothing.
    virtual void Fetch(const std::string& url, OnPicture done) = 0;
};

class WebPictureLoader : public PictureLoader {
  public:
    WebPictureLoader(engine::AppContext& app, net::HttpClient& http,
                     engine::PictureLimits limits = {});
    void Fetch(const std::string& url, OnPicture done) override;

    // Every address asked, in order.
    const std::vector<std::string>& requests() const { return requests_; }
    const engine::PictureLimits& limits() const { return limits_; }

  private:
    void Finished(const std::string& url, const net::HttpResult& r);

    engine::AppContext& app_;
    net::HttpClient& http_;
    engine::PictureLimits limits_;
    Post post_;
    std::map<std::string, Picture> kept_;
    std::map<std::string, std::vector<OnPicture>> waiting_;
    std::vector<std::string> requests_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A sprite of w x h pixels cut from the picture's lower-left corner (what seats, friend rows and
// the lobby show of a photo); nothing when the picture is unknown or smaller than that.
std::optional<Picture> CutFromLowerLeft(engine::AppContext& app, const Picture& picture, int w,
                                        int h);

// The sprite name a downloaded address is kept under.
std::string SpriteNameFor(const std::string& url);

PictureLoader& Pictures();
void InstallPictures(std::unique_ptr<PictureLoader> loader);

}  // namespace zintu::services::pictures

/*
 * Downloads pictures by address, decodes them and puts the pixels in the context's picture store,
 * from where a sprite name is enough to show them. Fetch answers from kept_ when it can, joins the
 * line in waiting_ when the address is already on its way, and otherwise sends one request whose
 * result comes back to Finished. Only successes are kept, so an address that failed is requested
 * again by the next Fetch.
 */
#include "platform/services/pictures/PictureLoader.h"

#include <algorithm>

#include "platform/crypto/Crypto.h"
#include "platform/engine/Context.h"
#include "platform/services/WebClient.h"

namespace zintu::services::pictures {

std::string SpriteNameFor(const std::string& url) {
    // 20 hex digits keep 80 bits of the hash. The name depends on the address alone, so the same
    // address gives the same sprite.
    return "web_" + crypto::toHex(crypto::sha256(url)).substr(0, 20);
}

std::optional<Picture> CutFromLowerLeft(engine::AppContext& app, const Picture& picture, int w,
                                        int h) {
    auto& store = app.get<engine::PictureStore>();
    const engine::PictureData* src = store.find(picture.sprite);
    // The size check also keeps top from going negative and every copied row inside the source.
    if (!src || w <= 0 || h <= 0 || src->width < w || src->height < h) return std::nullopt;
    Picture out{picture.sprite + "_" + std::to_string(w) + "x" + std::to_string(h), w, h};
    // The size is part of the name, so "web_x" cut to 50 by 50 becomes "web_x_50x50" and is cut
    // only once.
    if (store.has(out.sprite)) return out;
    engine::PictureData cut;
    cut.width = w;
    cut.height = h;
    cut.rgba.resize(std::size_t(w) * h * 4);
    // Rows run top to bottom: the lower-left corner is the last h rows, first w columns.
    const int top = src->height - h;
    // For a 100 x 80 picture cut to 50 x 50, top is 30: row 0 starts at byte 30 * 100 * 4 = 12000
    // and copies 200 bytes.
    for (int y = 0; y < h; ++y)
        std::copy_n(src->rgba.data() + (std::size_t(top + y) * src->width) * 4, std::size_t(w) * 4,
                    cut.rgba.data() + std::size_t(y) * w * 4);
    store.put(app, out.sprite, std::move(cut));
    return out;
}

WebPictureLoader::WebPictureLoader(engine::AppContext& app, net::HttpClient& http,
                                   engine::PictureLimits limits)
    : app_(app), http_(http), limits_(limits), post_(QueueOf(app)) {}

void WebPictureLoader::Fetch(const std::string& url, OnPicture done) {
    requests_.push_back(url);
    if (auto it = kept_.find(url); it != kept_.end()) {
        // Posted even though the answer is known, so `done` never runs inside Fetch.
        post_([done = std::move(done), pic = it->second] {
            if (done) done(pic);
        });
        return;
    }
    auto& line = waiting_[url];
    line.push_back(std::move(done));
    if (line.size() > 1) return;  // already on its way
    net::HttpRequest req;
    req.url = url;
    req.maxBodyBytes = limits_.maxBytes;
    // alive_ dies with the loader, so a result that comes later is dropped before `this` is
    // touched.
    std::weak_ptr<bool> alive = alive_;
    http_.send(std::move(req), [this, alive, url](const net::HttpResult& r) {
        if (alive.lock()) Finished(url, r);
    });
}

void WebPictureLoader::Finished(const std::string& url, const net::HttpResult& r) {
    std::optional<Picture> out;
    const auto& store = app_.get<engine::PictureStore>();
    if (r.ok() && store.decoder()) {
        try {
            if (auto data = store.decoder()->decode(r.body, limits_)) {
                Picture pic{SpriteNameFor(url), data->width, data->height};
                app_.get<engine::PictureStore>().put(app_, pic.sprite, std::move(*data));
                kept_[url] = pic;
                out = pic;
            }
        } catch (const std::exception&) {
            out.reset();  // an allocation that failed on a hostile size is no picture too
        }
    }
    if (!out) app_.log().warning("picture download gave no picture");
    // The line leaves the map before the callbacks run: one that calls Fetch again for a failed
    // address starts a new request instead of growing the list being walked.
    auto line = std::move(waiting_[url]);
    waiting_.erase(url);
    for (auto& done : line)
        if (done) done(out);
}

namespace {
struct PicturesSlot {
    std::unique_ptr<PictureLoader> loader;
};
}  // namespace

PictureLoader& Pictures() {
    auto& app = engine::ctx();
    auto& slot = app.get<PicturesSlot>();
    // The settings are read when the loader is built; later changes to them do not reach it.
    if (!slot.loader) {
        engine::PictureLimits limits;
        const auto& s = app.settings();
        limits.maxBytes = std::size_t(s.getInt("pictures.max_bytes", int(limits.maxBytes)));
        limits.maxWidth = s.getInt("pictures.max_width", limits.maxWidth);
        limits.maxHeight = s.getInt("pictures.max_height", limits.maxHeight);
        slot.loader = std::make_unique<WebPictureLoader>(app, WebClient(app), limits);
    }
    return *slot.loader;
}

void InstallPictures(std::unique_ptr<PictureLoader> loader) {
    // This destroys the loader held before, and with it what earlier Pictures() references point
    // to. A null pointer makes the next Pictures() build the default again.
    engine::ctx().get<PicturesSlot>().loader = std::move(loader);
}

}  // namespace zintu::services::pictures

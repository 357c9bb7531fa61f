/*
 * Stores pictures by name with their sprite sizes, and bumps the generation and tree version on
 * each put so dependents can notice.
 */
#include "platform/engine/Pictures.h"

#include "platform/engine/Context.h"

namespace zintu::engine {

void PictureStore::put(AppContext& app, const std::string& name, PictureData picture) {
    app.sprites().set(name, Vec2(float(picture.width), float(picture.height)));
    pictures_[name] = std::move(picture);
    ++generation_;
    app.bumpTreeVersion();
}

// The pointer survives puts of other names: unordered_map rehashing leaves elements in place.
const PictureData* PictureStore::find(const std::string& name) const {
    auto it = pictures_.find(name);
    return it == pictures_.end() ? nullptr : &it->second;
}

}  // namespace zintu::engine

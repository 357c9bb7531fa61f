/*
 * Builds an app's engine parts in dependency order, tears them down in a chosen order, and holds
 * the process-wide current-context pointer. Both constructor and destructor make their own context
 * current while they run, so code they call can use ctx(). Preferences and secure storage are
 * created on first use, under a profile directory that is looked up once.
 */
#include "platform/engine/Context.h"

#include <random>
#include <stdexcept>

#include "platform/engine/Lifecycle.h"
#include "platform/engine/Paths.h"

namespace zintu::engine {

namespace {
AppContext* g_current = nullptr;

std::uint32_t seedFrom(std::uint32_t s) {
    if (s != 0) return s;
    std::random_device rd;
    return rd();
}
}  // namespace

AppContext* currentContext() {
    return g_current;
}
void setCurrentContext(AppContext* c) {
    g_current = c;
}

AppContext& ctx() {
    if (!g_current) throw std::logic_error("no current AppContext");
    return *g_current;
}

AppContext::AppContext() : AppContext(Options{}) {}

AppContext::AppContext(Options options)
    : options_(std::move(options)),
      random_(seedFrom(options_.seed)),
      scheduler_(clock_),
      lifecycle_(std::make_unique<Lifecycle>(*this)) {
    ContextScope use(*this);
    // Echo is set before the settings load, since loading is handed this log.
    log_.setEcho(options_.echoLog);
    dataDir_ = options_.dataDir.empty() ? userDataDir() : options_.dataDir;
    settings_.load(dataDir_, &log_);
    if (options_.fixedWallClock) {
        CivilTime c;
        c.year = 2026;
        c.month = 1;
        c.day = 1;
        c.hour = 12;
        wall_.setFixed(fromCivil(c));
    }
    scenes_ = std::make_unique<SceneManager>(*this);
    engine_ = std::make_unique<Engine>(*this);
}

AppContext::~AppContext() {
    ContextScope use(*this);
    // Game state first (it may hold nodes), then the trees, then the engine parts.
    resetAllSlots();
    if (scenes_) scenes_->destroyAll();
    tweens_.killAll(false);
    scheduler_.clear();
    // Reset here rather than left to member destruction, which runs after the scope has already
    // restored the previous context.
    engine_.reset();
    scenes_.reset();
}

void AppContext::resetAllSlots() {
    // Newest first, as they were made on top of each other.
    std::vector<std::pair<std::uint64_t, std::type_index>> order;
    // The map has no order of its own, and erasing while iterating it would invalidate the
    // iterator, so the keys are copied out first.
    for (auto& [k, v] : slots_) order.push_back({v.order, k});
    std::sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (auto& [o, k] : order) slots_.erase(k);
}

const std::filesystem::path& AppContext::profileDir() {
    if (profileDir_.empty()) profileDir_ = engine::profileDir(dataDir_, options_.profile);
    return profileDir_;
}

Prefs& AppContext::prefs() {
    if (!prefs_) prefs_ = std::make_unique<Prefs>(profileDir());
    return *prefs_;
}

SecureStorage& AppContext::secure() {
    if (!secure_) secure_ = std::make_unique<SecureStorage>(profileDir());
    return *secure_;
}

}  // namespace zintu::engine

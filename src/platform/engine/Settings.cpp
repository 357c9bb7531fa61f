/*
 * Holds one JSON tree of settings: the constructor fills it from the embedded asset, load lays the
 * user's file over it and set changes single values in memory. The typed getters find their value
 * through lookup, convert it where the stored type allows and otherwise return the caller's
 * default. The later change wins, so call load before set, or the user's file can overwrite the
 * value that was set.
 */
#include "platform/engine/Settings.h"

#include <fstream>
#include <sstream>

#include "platform/assets/Assets.h"
#include "platform/engine/Log.h"

namespace zintu::engine {

namespace {
// Objects merge key by key; anything else, arrays included, is replaced whole. Laying
// {"a":{"x":5}} over {"a":{"x":1,"y":2}} gives x 5 and keeps y 2.
void mergeInto(nlohmann::json& base, const nlohmann::json& over) {
    if (!base.is_object() || !over.is_object()) {
        base = over;
        return;
    }
    for (auto it = over.begin(); it != over.end(); ++it) {
        if (base.contains(it.key()) && base[it.key()].is_object() && it.value().is_object())
            mergeInto(base[it.key()], it.value());
        else
            base[it.key()] = it.value();
    }
}
}  // namespace

Settings::Settings() {
    data_ = nlohmann::json::object();
    // With no usable asset the tree stays an empty object and the getters return their defaults.
    if (auto bytes = zintu::assets::find("settings.json")) {
        auto parsed = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
        if (!parsed.is_discarded() && parsed.is_object()) data_ = std::move(parsed);
    }
}

void Settings::load(const std::filesystem::path& userDataDir, Log* log) {
    auto file = userDataDir / "settings.json";
    std::error_code ec;
    // The error_code overload does not throw: a path that cannot be checked counts as absent.
    if (!std::filesystem::exists(file, ec)) return;
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    auto parsed = nlohmann::json::parse(ss.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        if (log) log->warning("settings: " + file.string() + " is not a JSON object; ignored");
        return;
    }
    mergeInto(data_, parsed);
}

const nlohmann::json* Settings::lookup(const std::string& key) const {
    // A whole dotted key first ("a.b" as one name), then the path a -> b.
    if (data_.is_object()) {
        auto it = data_.find(key);
        if (it != data_.end()) return &*it;
    }
    const nlohmann::json* cur = &data_;
    std::size_t start = 0;
    while (true) {
        // "server.port" finds server first, then port inside it; a missing part or a parent that
        // is not an object ends the search.
        std::size_t dot = key.find('.', start);
        std::string part =
            key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!cur->is_object()) return nullptr;
        auto it = cur->find(part);
        if (it == cur->end()) return nullptr;
        cur = &*it;
        if (dot == std::string::npos) return cur;
        start = dot + 1;
    }
}

bool Settings::has(const std::string& key) const {
    return lookup(key) != nullptr;
}

std::string Settings::getString(const std::string& key, const std::string& def) const {
    auto* v = lookup(key);
    if (!v) return def;
    if (v->is_string()) return v->get<std::string>();
    // Numbers and booleans become text, so 8080 and "8080" read the same.
    if (v->is_number_integer()) return std::to_string(v->get<long long>());
    if (v->is_boolean()) return v->get<bool>() ? "true" : "false";
    if (v->is_number()) return v->dump();
    return def;
}

int Settings::getInt(const std::string& key, int def) const {
    auto* v = lookup(key);
    if (!v) return def;
    if (v->is_number_integer()) return v->get<int>();
    // The fraction is cut toward zero: 2.9 gives 2.
    if (v->is_number()) return static_cast<int>(v->get<double>());
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    if (v->is_string()) {
        try {
            std::size_t used = 0;
            // stoi stops at the first character it cannot use, so used must cover the whole text:
            // "12px" gives the default, not 12. Text out of range throws and ends at the default
            // too.
            int r = std::stoi(v->get<std::string>(), &used);
            if (used == v->get<std::string>().size()) return r;
        } catch (...) {
        }
    }
    return def;
}

double Settings::getDouble(const std::string& key, double def) const {
    auto* v = lookup(key);
    if (!v) return def;
    if (v->is_number()) return v->get<double>();
    return def;
}

bool Settings::getBool(const std::string& key, bool def) const {
    auto* v = lookup(key);
    if (!v) return def;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0;
    if (v->is_string()) {
        auto s = v->get<std::string>();
        if (s == "true" || s == "1") return true;
        if (s == "false" || s == "0") return false;
    }
    return def;
}

std::string Settings::getSecret(const std::string& key, const std::string& def, Log& log) const {
    std::string v = getString(key, def);
    log.addSecret(v);
    return v;
}

void Settings::set(const std::string& key, nlohmann::json value) {
    nlohmann::json* cur = &data_;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = key.find('.', start);
        std::string part =
            key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // A value in the way is replaced by an object: setting "a.b" while a is 3 drops the 3.
        if (!cur->is_object()) *cur = nlohmann::json::object();
        if (dot == std::string::npos) {
            (*cur)[part] = std::move(value);
            return;
        }
        cur = &(*cur)[part];
        start = dot + 1;
    }
}

}  // namespace zintu::engine

#pragma once
// Files under assets/ are compiled into the binary; nothing is read from disk at run time.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zintu::assets {
// The bytes of assets/<path>, e.g. find("texts/online_tr.txt").
std::optional<std::string_view> find(std::string_view path);
// Every embedded path starting with prefix, sorted.
std::vector<std::string> list(std::string_view prefix);
}  // namespace zintu::assets

#pragma once
// One language's texts of a scene: key -> text, keeping the order in which entries were added
// (reverse lookups walk that order, so phrase keys are found before the labels that repeat them).
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zintu {

class TextTableError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TextTable {
  public:
    using Entry = std::pair<std::string, std::string>;

    // Throws TextTableError when the key is already present.
    void add(std::string key, std::string text);
    // nullptr when the key is absent.
    const std::string* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // Strict lookup: throws TextTableError for an absent key.
    const std::string& at(std::string_view key) const;
    // The first key (in insertion order) whose text equals `text` exactly.
    std::optional<std::string> keyByValue(std::string_view text) const;

    const std::vector<Entry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // The embedded table format: one "key<TAB>text" entry per line; "\n", "\t" and "\\" are
    // escapes in both key and text; blank lines and lines starting with '#' are skipped.
    // Throws TextTableError on a line without a tab, a bad escape or a repeated key.
    static TextTable parse(std::string_view data);
    // Parses the embedded asset at `path` (e.g. "texts/online_tr.txt").
    static TextTable fromAsset(std::string_view path);

  private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace zintu

/*
 * Reads a scene's texts from an embedded asset: `fromAsset` fetches the data, `parse` splits it
 * into lines and unescapes both halves, and `add` stores each pair. Entries sit in a vector that
 * keeps their order, with a map from key to vector index for fast lookup.
 */
#include "shared/TextTable.h"

#include "platform/assets/Assets.h"

namespace zintu {

namespace {

std::string unescape(std::string_view s, std::size_t lineNo) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out.push_back(s[i]);
            continue;
        }
        if (i + 1 >= s.size()) {
            throw TextTableError("dangling escape on line " + std::to_string(lineNo));
        }
        // Steps past the backslash and reads the escaped character, so the loop goes on after the
        // pair.
        switch (s[++i]) {
            case 'n':
                out.push_back('\n');
                break;
            case 't':
                out.push_back('\t');
                break;
            case '\\':
                out.push_back('\\');
                break;
            default:
                throw TextTableError("unknown escape on line " + std::to_string(lineNo));
        }
    }
    return out;
}

}  // namespace

void TextTable::add(std::string key, std::string text) {
    if (index_.count(key)) throw TextTableError("duplicate text key: " + key);
    // Copies the key and records the coming index before the next line moves the key away.
    index_.emplace(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(text));
}

const std::string* TextTable::find(std::string_view key) const {
    auto it = index_.find(std::string(key));
    // The pointer leads into the vector, so a later `add` may invalidate it.
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

const std::string& TextTable::at(std::string_view key) const {
    if (const std::string* t = find(key)) return *t;
    throw TextTableError("no text for key: " + std::string(key));
}

std::optional<std::string> TextTable::keyByValue(std::string_view text) const {
    for (const auto& [key, value] : entries_) {
        if (value == text) return key;
    }
    return std::nullopt;
}

TextTable TextTable::parse(std::string_view data) {
    TextTable table;
    std::size_t lineNo = 0;
    while (!data.empty()) {
        ++lineNo;
        const std::size_t end = data.find('\n');
        std::string_view line = data.substr(0, end);
        data = end == std::string_view::npos ? std::string_view{} : data.substr(end + 1);
        // Accepts files with CRLF line ends; without this the text would keep a trailing carriage
        // return.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        // Splits at the first tab, so further raw tabs belong to the text. A line of spaces alone
        // is not blank and fails here for lack of a tab.
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            throw TextTableError("text line " + std::to_string(lineNo) + " has no tab");
        }
        table.add(unescape(line.substr(0, tab), lineNo), unescape(line.substr(tab + 1), lineNo));
    }
    return table;
}

TextTable TextTable::fromAsset(std::string_view path) {
    const auto data = assets::find(path);
    if (!data) throw TextTableError("missing text table: " + std::string(path));
    return parse(*data);
}

}  // namespace zintu

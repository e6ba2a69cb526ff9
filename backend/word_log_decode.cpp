/*
 * Turns the text of a posted word log into typed records in one pass over the parsed JSON. The
 * outer object is read first, then its word list, then each record, and each level hands a refusal
 * up as an empty optional. A bad record costs the whole list but not the log: the ids and language
 * are still returned, with no words.
 */
#include "word_log_decode.h"

#include "json_scan.h"

#include <cmath>
#include <cstdint>
#include <string_view>

namespace backend {

namespace {

// The longest word a record may carry, in bytes.
constexpr std::size_t kMaxWordBytes = 256;
// Bounds of a record's whole numbers, either side of zero.
constexpr std::int64_t kMaxRecordNumber = 1'000'000;

using simdjson::dom::element;

// Both bounds are exclusive: 999999 passes, 1000000 is refused. What passes fits an int, so the
// cast below loses nothing.
bool wholeNumber(element v, int& out) {
    std::int64_t n = 0;
    // A fraction is not one; a number above the signed 64-bit range is far outside the bounds.
    if (v.get_int64().get(n) != simdjson::SUCCESS || n <= -kMaxRecordNumber || n >= kMaxRecordNumber) return false;
    out = static_cast<int>(n);
    return true;
}

std::optional<words::LoggedWord> record(element e) {
    simdjson::dom::object o;
    if (e.get_object().get(o) != simdjson::SUCCESS) return std::nullopt;
    // The last member of a name counts, as in a parsed tree.
    element kelime, accepted, cheated, combo, ts, raw, pts;
    // One flag per expected name. An element that was never assigned must not be read, so the
    // flags are checked before any value is.
    bool seen[7] = {};
    for (const auto [name, value] : o) {
        const std::string_view n = name;
        int slot = -1;
        if (n == "kelime") { kelime = value; slot = 0; }
        else if (n == "accepted") { accepted = value; slot = 1; }
        else if (n == "cheated") { cheated = value; slot = 2; }
        else if (n == "combo_val") { combo = value; slot = 3; }
        else if (n == "relative_ts") { ts = value; slot = 4; }
        else if (n == "raw_pts") { raw = value; slot = 5; }
        else if (n == "pts") { pts = value; slot = 6; }
        if (slot >= 0) seen[slot] = true;
    }
    for (const bool s : seen) {
        if (!s) return std::nullopt;
    }
    words::LoggedWord w;
    std::string_view word;
    // The limit counts UTF-8 bytes, not letters: "ÇİĞDEMLER" has 9 letters but takes 12 bytes.
    if (kelime.get_string().get(word) != simdjson::SUCCESS || word.size() > kMaxWordBytes) return std::nullopt;
    if (accepted.get_bool().get(w.accepted) != simdjson::SUCCESS) return std::nullopt;
    if (cheated.get_bool().get(w.cheated) != simdjson::SUCCESS) return std::nullopt;
    if (!wholeNumber(combo, w.comboVal) || !wholeNumber(ts, w.relativeTs) || !wholeNumber(raw, w.rawPts)) return std::nullopt;
    // Unlike the three numbers above, the points may have a fraction, such as 52.5, and have no
    // bound except being finite.
    if (pts.get_double().get(w.pts) != simdjson::SUCCESS || !std::isfinite(w.pts)) return std::nullopt;
    w.kelime.assign(word);
    return w;
}

std::optional<std::vector<words::LoggedWord>> records(element list) {
    simdjson::dom::array a;
    // The size is checked before the reserve, so an overlong list allocates nothing. An empty list
    // passes and gives an empty vector, not none.
    if (list.get_array().get(a) != simdjson::SUCCESS || a.size() > words::kMaxLoggedWords) return std::nullopt;
    std::vector<words::LoggedWord> out;
    out.reserve(a.size());
    for (const element e : a) {
        auto w = record(e);
        if (!w) return std::nullopt;
        out.push_back(std::move(*w));
    }
    return out;
}

}  // namespace

std::optional<DecodedWordLog> decodeWordLog(std::string& data) {
    json_scan::pad(data);
    simdjson::dom::object log;
    if (json_scan::parse(data).get_object().get(log) != simdjson::SUCCESS) return std::nullopt;
    DecodedWordLog out;
    bool listed = false;
    element list;
    for (const auto [name, value] : log) {
        const std::string_view n = name;
        std::string* text = n == "user_id" ? &out.userId : n == "game_id" ? &out.gameId : n == "lang" ? &out.lang : nullptr;
        if (text != nullptr) {
            std::string_view v;
            // A repeated name overwrites the earlier value, and a last one that isn't a string
            // clears it.
            if (value.get_string().get(v) == simdjson::SUCCESS) text->assign(v);
            else text->clear();
        } else if (n == "words") {
            list = value;
            listed = true;
        }
    }
    // Decoded after the loop, so that with "words" repeated only the last list is read.
    if (listed) out.words = records(list);
    return out;
}

}  // namespace backend

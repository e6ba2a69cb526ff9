// The word log a client posts, decoded straight into its records: no JSON tree, one
// allocation for the records (and one for a word too long to be kept in place).
#pragma once

#include "words/log_replay.h"

#include <optional>
#include <string>
#include <vector>

namespace backend {

struct DecodedWordLog {
    // "" when absent or not a string.
    std::string userId;
    std::string gameId;
    std::string lang;
    // None when "words" is not a list of the client's records.
    std::optional<std::vector<words::LoggedWord>> words;
};

// None when data is not a JSON object. data gets room after its bytes for the parser.
[[nodiscard]] std::optional<DecodedWordLog> decodeWordLog(std::string& data);

}  // namespace backend

// The word log: one record per submitted word and the log of one game, written as JSON
// with the members in declaration order (the word-log message relies on that order).
#pragma once

#include "platform/json_record.h"

#include <string>
#include <vector>

struct WordInfo {
    std::string kelime;
    bool accepted = false;
    bool cheated = false;
    int combo_val = 1;
    int relative_ts = 0;
    int raw_pts = 0;
    float pts = 0;
    bool operator==(const WordInfo&) const = default;
};
QOR_JSON_RECORD(WordInfo, kelime, accepted, cheated, combo_val, relative_ts, raw_pts, pts)

struct WordInfoList {
    std::string user_id;
    std::string game_id;
    int app_version = 0;
    std::string lang;
    int dic_version = 0;
    std::vector<WordInfo> words;
    bool operator==(const WordInfoList&) const = default;
};
QOR_JSON_RECORD(WordInfoList, user_id, game_id, app_version, lang, dic_version, words)
